#pragma once
// The multiplayer service as the game sees it: connect, rooms, networked
// objects, RPCs and voice, and the notifications it answers with. Every
// notification runs on the main thread in the frame's queued-work pass,
// never inside the call that caused it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/scenes.h"
#include "platform/net/network_identity.h"
#include "platform/net/protocol.h"
#include "platform/net/relay_transport.h"

namespace net {

using RoomOptions = wire::RoomOptions;
enum class RpcTarget { kAll, kOthers };

// The notifications. AddListener's Connection ends a registration; a
// component keeps it (`Keep(multiplayer.AddListener(this))`) so that its
// listener ends with it.
class MultiplayerListener {
 public:
  virtual ~MultiplayerListener() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnDisconnected(const std::string& /*reason*/) {}
  virtual void OnRemoteObjectCreated(engine::Obj /*object*/) {}
  virtual void OnRemoteObjectDestroyed(engine::Obj /*object*/) {}
  virtual void OnRpcReceived(engine::Obj /*object*/, const std::string& /*method*/) {}
  // Another player of the room lost its link; the relay keeps its seat and
  // objects for a while (the rejoin window). Resumed when it is back; when the
  // window closes it leaves as any player does (its objects are destroyed).
  virtual void OnPlayerSuspended(std::uint32_t /*actor*/) {}
  virtual void OnPlayerResumed(std::uint32_t /*actor*/) {}
  // This client lost its link while in a room and is trying to get its seat
  // back (OnReconnecting), or has it back with the same objects (OnReconnected).
  virtual void OnReconnecting() {}
  virtual void OnReconnected() {}
};

class Multiplayer {
 public:
  virtual ~Multiplayer() = default;

  // The version sent with the next connect; players of different versions never meet.
  virtual void SetGameVersion(std::string version) = 0;
  // Connects with the stored settings; while connected, announces
  // "connected to master" again.
  virtual void ConnectUsingSettings() = 0;
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  virtual bool InRoom() const = 0;
  // This player's actor number in the room (0 outside one).
  virtual std::uint32_t LocalActor() const = 0;

  // Room requests; while disconnected each connects first.
  virtual void JoinRandomRoom() = 0;
  // An empty name lets the relay pick one.
  virtual void CreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual void JoinRoom(const std::string& name) = 0;
  // Joins the named room, or creates it when there is none, in one step.
  virtual void JoinOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
  // Leaves the room; what this player queued goes out first.
  virtual void LeaveRoom() = 0;

  // The templates that Instantiate and remote instantiations spawn, by name.
  virtual void RegisterTemplate(engine::Template tmpl) = 0;
  // Spawns `template_name` here at once, owned by this player, and on the
  // other devices in the room. Empty outside a room or for an unknown template.
  virtual engine::Obj Instantiate(const std::string& template_name, engine::Vec3 position, engine::Quat rotation) = 0;
  // Calls `method` on the object: for All it runs here first, before this returns.
  virtual void Rpc(const NetworkIdentity& object, const std::string& method, RpcTarget target,
                   std::vector<RpcArg> args = {}) = 0;

  // Sends the owner's transform state of the object (the transform
  // synchronizer calls it); the other devices keep only newer states.
  virtual void SendTransform(const NetworkIdentity& object, engine::Vec3 position, engine::Quat rotation) = 0;

  // Voice: the local recorder sends while recording; each remote object's
  // speaker plays what arrives while it is on.
  virtual void SetRecording(bool on) = 0;
  virtual bool IsRecording() const = 0;

  // The bytes this client sent to the relay and took from it so far.
  virtual TransportTraffic Traffic() const { return {}; }

  // Registers `listener` until the returned connection is disconnected.
  [[nodiscard]] virtual engine::Connection AddListener(MultiplayerListener* listener) = 0;
};

}  // namespace net
