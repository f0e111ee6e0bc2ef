#pragma once
// The multiplayer client of one world over a relay transport. Everything the
// transport reports is queued to the world's main thread and handled there
// in order; room events wait while a scene load is pending, and a "joined"
// waits for the cached instantiations that follow it, so that the joiner
// sees them in the same pass, right after it.
//
// A link lost while in a room is taken back on its own: the client reopens
// with back-off and rejoins its seat within the relay's rejoin window,
// keeping its own objects and the remote copies (OnReconnecting, then
// OnReconnected); past the window it leaves and disconnects as on any loss.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/multiplayer.h"
#include "platform/net/relay_transport.h"
#include "platform/net/voice.h"

namespace net {

class RelayMultiplayer final : public Multiplayer {
 public:
  RelayMultiplayer(engine::World& world, std::unique_ptr<RelayTransport> transport);
  ~RelayMultiplayer() override;

  void SetGameVersion(std::string version) override { version_ = std::move(version); }
  void ConnectUsingSettings() override;
  void Disconnect() override;
  bool IsConnected() const override { return state_ == State::kConnected; }
  bool InRoom() const override { return in_room_; }
  std::uint32_t LocalActor() const override { return actor_; }

  void JoinRandomRoom() override;
  void CreateRoom(const std::string& name, const RoomOptions& options) override;
  void JoinRoom(const std::string& name) override;
  void JoinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
  void LeaveRoom() override;

  void RegisterTemplate(engine::Template tmpl) override;
  engine::Obj Instantiate(const std::string& template_name, engine::Vec3 position, engine::Quat rotation) override;
  void Rpc(const NetworkIdentity& object, const std::string& method, RpcTarget target,
           std::vector<RpcArg> args) override;
  void SendTransform(const NetworkIdentity& object, engine::Vec3 position, engine::Quat rotation) override;

  void SetRecording(bool on) override;
  bool IsRecording() const override;

  engine::Connection AddListener(MultiplayerListener* listener) override;
  TransportTraffic Traffic() const override { return transport_->Traffic(); }

  // The recorder's capture device (a tone until one is set).
  void SetVoiceCapture(std::unique_ptr<VoiceCapture> capture) { capture_ = std::move(capture); }

 private:
  enum class State { kDisconnected, kConnecting, kConnected, kClosing };
  // Sends a room request now, or connects and sends it once welcomed.
  void Request(wire::Message request);
  void Queue(TransportEvent event);
  void Drain();
  void Handle(TransportEvent& event);
  void HandleMessage(wire::Message& message);
  // A remote copy or an own object by network id; empty when none.
  engine::Obj FindObject(std::uint32_t object_id) const;
  void SpawnRemote(const wire::Instantiated& created);
  void DestroyRemote(std::uint32_t object_id);
  void ForgetRoom();
  // The link dropped while in a room: starts or goes on reconnecting.
  void LinkLost();
  // Runs each frame while reconnecting: the next attempt when due, the end
  // of the window.
  void TickReconnect();
  // The rejoin's answer and the others' objects have all arrived.
  void FinishRejoin();
  // Ends a rejoin that cannot succeed: closes, then reports as a lost link.
  void GiveUpRejoin(std::string reason);
  // Ends the room and the connection: OnLeftRoom (when in one), OnDisconnected.
  void ReportClosed(const std::string& reason);
  // Queues a close of our own for the next pass (nothing was open).
  void PostClosed();
  void PostToSelf(std::function<void()> work);
  template <class F>
  void Notify(F&& f);
  // Runs once per frame in the queued pass while recording: sends the 20 ms
  // frames captured since the last run.
  void TickVoice();
  void PlayVoice(const wire::VoiceEvent& voice);

  engine::World& world_;
  std::unique_ptr<RelayTransport> transport_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string version_ = "1";
  State state_ = State::kDisconnected;
  std::string uid_;
  bool in_room_ = false;
  std::uint32_t actor_ = 0;
  std::uint32_t next_object_ = 1;
  std::uint32_t state_sequence_ = 0;  // running number of the transform states sent
  std::vector<wire::Message> waiting_requests_;
  bool open_after_close_ = false;  // a request came while the last connection was closing
  // The rejoin after a lost link.
  std::string room_name_;
  std::uint32_t rejoin_window_ms_ = 0;  // from the relay's welcome
  bool reconnecting_ = false;
  bool reconnect_tick_posted_ = false;
  bool rejoin_sent_ = false;
  std::string give_up_reason_;  // reported by the close that ends a failed rejoin
  int attempts_ = 0;
  double next_attempt_ = 0, reconnect_deadline_ = 0;  // world real time
  std::size_t rejoin_objects_left_ = 0;
  std::vector<std::uint32_t> rejoin_seen_;  // remote copies the relay still has
  std::deque<TransportEvent> inbox_;
  bool drain_posted_ = false;
  std::map<std::string, engine::Template, std::less<>> templates_;
  std::map<std::uint32_t, engine::Obj> remote_;  // remote copies by network id
  std::map<std::uint32_t, engine::Obj> own_;     // this player's objects by network id
  struct Registration {
    MultiplayerListener* listener;
    std::shared_ptr<std::atomic<bool>> connected;
  };
  std::vector<Registration> listeners_;
  bool recording_ = false;
  bool voice_tick_posted_ = false;
  std::unique_ptr<VoiceCapture> capture_ = std::make_unique<ToneCapture>();
  std::unique_ptr<VoiceEncoder> encoder_;
  std::vector<float> voice_frame_ = std::vector<float>(kVoiceFrameSamples);  // the frame being captured
  std::map<std::uint32_t, std::unique_ptr<VoiceDecoder>> decoders_;  // by sender
  std::uint32_t voice_sequence_ = 0;
  double voice_sent_until_ = -1;  // real time up to which captured frames went out
};

}  // namespace net
