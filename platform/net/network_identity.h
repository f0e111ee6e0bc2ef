#pragma once
// The network identity of a networked object: its id in the room, its owner,
// and the RPC methods it answers, each registered with its argument types.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/net/protocol.h"

namespace net {

using RpcArg = wire::Arg;

// What a received RPC knows of its sender: the relay stamps it.
struct RpcSender {
  std::uint32_t actor = 0;
  std::string uid;
};

class NetworkIdentity : public engine::Component {
 public:
  std::uint32_t NetworkId() const { return id_; }
  std::uint32_t Owner() const { return owner_; }
  bool IsMine() const { return mine_; }
  // Set by the multiplayer client when it spawns or binds the object.
  void Bind(std::uint32_t id, std::uint32_t owner, bool mine) {
    id_ = id;
    owner_ = owner;
    mine_ = mine;
  }

  // Answers `method` with `handler`, whose parameters after the sender are the
  // RPC's arguments: int, float or std::string (none for an RPC without arguments).
  template <class... Args>
  void OnRpc(const std::string& method, std::type_identity_t<std::function<void(const RpcSender&, Args...)>> handler) {
    handlers_[method] = [handler = std::move(handler)](const RpcSender& sender, const std::vector<RpcArg>& args) {
      return Call<Args...>(handler, sender, args, std::index_sequence_for<Args...>{});
    };
  }

  enum class Dispatch { kHandled, kUnknownMethod, kWrongArguments };
  // Runs the handler of `method` with `args`.
  Dispatch Receive(const std::string& method, const std::vector<RpcArg>& args, const RpcSender& sender) const {
    auto it = handlers_.find(method);
    if (it == handlers_.end()) return Dispatch::kUnknownMethod;
    return it->second(sender, args) ? Dispatch::kHandled : Dispatch::kWrongArguments;
  }

  // The latest transform state applied (states with older numbers are ignored).
  std::uint32_t last_state = 0;

 private:
  template <class T>
  using Wire = std::conditional_t<std::is_same_v<T, int>, std::int32_t, T>;

  template <class... Args, std::size_t... I>
  static bool Call(const std::function<void(const RpcSender&, Args...)>& handler, const RpcSender& sender,
                   const std::vector<RpcArg>& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(Args)) return false;
    if (!(std::holds_alternative<Wire<std::decay_t<Args>>>(args[I]) && ...)) return false;
    handler(sender, std::get<Wire<std::decay_t<Args>>>(args[I])...);
    return true;
  }

  std::uint32_t id_ = 0, owner_ = 0;
  bool mine_ = false;
  std::map<std::string, std::function<bool(const RpcSender&, const std::vector<RpcArg>&)>, std::less<>> handlers_;
};

}  // namespace net
