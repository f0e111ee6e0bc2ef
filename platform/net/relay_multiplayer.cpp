/*
 * Keeps one world's multiplayer session in step with the relay. Calls from the game become wire
 * messages for the transport, while transport events are posted to the main thread, collected in
 * inbox_ and taken through Drain, Handle and HandleMessage, which update the state and tell the
 * listeners. state_ follows the connection and in_room_ the seat, so in_room_ stays true while a
 * lost link is being taken back. Requests made without a connection wait for the welcome. Closing
 * is finished by a kClosed event, posted locally when the transport has nothing open.
 */
#include "platform/net/relay_multiplayer.h"

#include <algorithm>

namespace net {
namespace {

// Each player owns one networked object per room, numbered from here.
constexpr std::uint32_t kFirstObject = 1;

// Waits between two attempts to get a lost link back: quick at first, then
// every two seconds until the rejoin window closes.
double RetryDelay(int attempt) { return attempt == 0 ? 0.0 : std::min(2.0, 0.25 * (1 << std::min(attempt - 1, 4))); }

// Whether the others can receive the call as the relay delivers it (stamped
// with its sender, whose uid may take the longest identifier): every string,
// list and number within the wire's limits, the whole within one message.
bool Deliverable(const wire::Rpc& rpc) {
  thread_local std::vector<std::uint8_t> bytes;
  // Encoding with a sender uid of the greatest length tests the worst case, so the answer does not
  // depend on how long the real uid is. The encoded bytes are scratch; only success counts.
  static const std::string kLongestUid(wire::kMaxIdentifierBytes, 'u');
  return !rpc.method.empty() && wire::Encode(wire::RpcEvent{0, kLongestUid, rpc}, bytes);
}

}  // namespace

RelayMultiplayer::RelayMultiplayer(engine::World& world, std::unique_ptr<RelayTransport> transport)
    : world_(world), transport_(std::move(transport)) {
  // The sink only posts and leaves the members alone, since it may run on the transport's network
  // thread. The posted work checks the weak pointer on the main thread before it touches this
  // object, so an event that outlives the client is dropped.
  std::weak_ptr<bool> alive = alive_;
  auto* main_thread = &world_.MainThread();
  transport_->SetSink([this, alive, main_thread](TransportEvent event) {
    main_thread->Post([this, alive, event = std::move(event)]() mutable {
      if (alive.lock()) Queue(std::move(event));
    });
  });
}

RelayMultiplayer::~RelayMultiplayer() {
  // Expires the weak pointers first, so work already waiting on the main thread does nothing when
  // it runs later.
  alive_.reset();
  transport_.reset();  // ends the network thread before the members go
}

void RelayMultiplayer::PostToSelf(std::function<void()> work) {
  std::weak_ptr<bool> alive = alive_;
  world_.MainThread().Post([alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void RelayMultiplayer::ConnectUsingSettings() {
  if (state_ == State::kConnected) {
    // Announced again, in the queued pass like every notification.
    PostToSelf([this, uid = uid_] { Queue(TransportEvent{TransportEvent::kMessage, wire::Welcome{uid}, {}}); });
    return;
  }
  if (state_ == State::kClosing) {
    open_after_close_ = true;  // the transport opens again once the old connection has closed
    return;
  }
  // While reconnecting, TickReconnect decides when to open; a second Open from here would cut
  // across its attempts.
  if (state_ == State::kConnecting || reconnecting_) return;
  state_ = State::kConnecting;
  transport_->Open(version_);
}

void RelayMultiplayer::Disconnect() {
  waiting_requests_.clear();
  open_after_close_ = false;
  // The transport has no connection that could report a close, so one is posted. Setting kClosing
  // first makes Handle treat it as our own close and not start reconnecting.
  if (reconnecting_ && state_ == State::kDisconnected) {
    // Between two attempts nothing is open: the room ends here.
    reconnecting_ = false;
    state_ = State::kClosing;
    return PostClosed();
  }
  reconnecting_ = false;
  if (state_ == State::kDisconnected || state_ == State::kClosing) return;
  state_ = State::kClosing;
  transport_->Close();
}

void RelayMultiplayer::PostClosed() {
  PostToSelf([this] { Queue(TransportEvent{TransportEvent::kClosed, {}, "closed"}); });
}

void RelayMultiplayer::Request(wire::Message request) {
  if (state_ == State::kConnected) return transport_->Send(request);
  // In kConnecting, or between two reconnect attempts, queueing is enough: the next welcome sends
  // the waiting requests in the order they were made.
  waiting_requests_.push_back(std::move(request));
  if (state_ == State::kClosing) {
    open_after_close_ = true;
  } else if (state_ == State::kDisconnected && !reconnecting_) {
    state_ = State::kConnecting;
    transport_->Open(version_);
  }
}

void RelayMultiplayer::JoinRandomRoom() { Request(wire::JoinRandom{}); }
void RelayMultiplayer::CreateRoom(const std::string& name, const RoomOptions& options) {
  Request(wire::CreateRoom{name, options});
}
void RelayMultiplayer::JoinRoom(const std::string& name) { Request(wire::JoinRoom{name}); }
void RelayMultiplayer::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  Request(wire::JoinOrCreate{name, options});
}

void RelayMultiplayer::LeaveRoom() {
  // Leaving while the link is being taken back gives the seat up: the room
  // and the connection end together.
  if (reconnecting_) return Disconnect();
  // in_room_ stays true until the relay's Left message arrives and ForgetRoom clears it.
  if (state_ == State::kConnected && in_room_) transport_->Send(wire::LeaveRoom{});
}

void RelayMultiplayer::RegisterTemplate(engine::Template tmpl) {
  // The name is copied out before the template is moved. Registering a name again replaces the
  // earlier template for later spawns.
  std::string name = tmpl.name;
  templates_[name] = std::move(tmpl);
}

engine::Obj RelayMultiplayer::Instantiate(const std::string& template_name, engine::Vec3 position,
                                          engine::Quat rotation) {
  auto tmpl = templates_.find(template_name);
  if (!in_room_ || tmpl == templates_.end()) {
    world_.GetLog().Warning("Cannot instantiate \"" + template_name + "\": " +
                            (in_room_ ? "no such networked template" : "not in a room"));
    return {};
  }
  engine::Obj object = world_.Spawn(tmpl->second, position, rotation);
  auto identity = object.GetComponent<NetworkIdentity>();
  if (!identity) identity = object.AddComponent<NetworkIdentity>();
  // Each actor numbers its objects from its own block: actor 3's first object in a room gets 3 *
  // kObjectsPerActor + 1. The counter restarts on joining a room but not on a rejoin, where the
  // earlier objects keep their ids.
  std::uint32_t id = actor_ * wire::kObjectsPerActor + next_object_++;
  identity->Bind(id, actor_, true);
  own_[id] = object;
  transport_->Send(wire::Instantiate{id, template_name, {position.x, position.y, position.z},
                                     {rotation.x, rotation.y, rotation.z, rotation.w}});
  return object;
}

void RelayMultiplayer::Rpc(const NetworkIdentity& object, const std::string& method, RpcTarget target,
                           std::vector<RpcArg> args) {
  wire::Rpc rpc{object.NetworkId(), target == RpcTarget::kAll ? wire::Target::kAll : wire::Target::kOthers, method,
                std::move(args)};
  // Checked before the local run, so a call the others could not receive is not run here either.
  if (!Deliverable(rpc)) {
    world_.GetLog().Warning("RPC \"" + method.substr(0, wire::kMaxMethodBytes) +
                            "\" not sent: too large or not a finite number");
    return;
  }
  if (target == RpcTarget::kAll) {
    // For kAll the local handlers run at once, before anything is sent, and even outside a room. A
    // call that no local handler takes is logged but still goes out.
    if (object.Receive(method, rpc.args, RpcSender{actor_, uid_}) != NetworkIdentity::Dispatch::kHandled)
      world_.GetLog().Warning("RPC \"" + method + "\" not run here: no handler takes these arguments");
  }
  if (state_ != State::kConnected || !in_room_) return;
  transport_->Send(rpc);
}

void RelayMultiplayer::SendTransform(const NetworkIdentity& object, engine::Vec3 position, engine::Quat rotation) {
  if (state_ != State::kConnected || !in_room_ || !object.IsMine()) return;
  // One counter serves all own objects and is not reset between rooms. A receiver compares the
  // numbers per object, so gaps do no harm as long as they keep rising.
  transport_->Send(wire::Transform{object.NetworkId(), ++state_sequence_, {position.x, position.y, position.z},
                                   {rotation.x, rotation.y, rotation.z, rotation.w}});
}

void RelayMultiplayer::SetRecording(bool on) {
  recording_ = on;
  // Switching off leaves the posted tick to notice and stop. Switching on again before it runs
  // carries on with that same tick, so two never run side by side.
  if (!on || voice_tick_posted_) return;
  voice_tick_posted_ = true;
  voice_sent_until_ = -1;
  std::weak_ptr<bool> alive = alive_;
  world_.MainThread().Post([this, alive] {
    if (alive.lock()) TickVoice();
  });
}

void RelayMultiplayer::TickVoice() {
  if (!recording_) {
    voice_tick_posted_ = false;
    return;
  }
  const double now = world_.GetTime().real_time;
  // More than five frames behind, after a stall or at the start value of -1, the backlog is
  // skipped and sending resumes one frame back, so listeners do not get a burst of old sound.
  if (voice_sent_until_ < now - 5 * kVoiceFrameSeconds) voice_sent_until_ = now - kVoiceFrameSeconds;
  // A voice frame travels under the id of one of the player's own objects, so nothing can be sent
  // before the first is instantiated.
  if (state_ == State::kConnected && in_room_ && !own_.empty()) {
    if (!encoder_) encoder_ = std::make_unique<VoiceEncoder>();
    // Sends whole frames only and keeps the remainder. With 20 ms frames, now at 10.00 and 9.95
    // sent, frames up to 9.97 and 9.99 go out and the last 10 ms wait for the next tick. A failed
    // read still uses up its time slot.
    for (; voice_sent_until_ + kVoiceFrameSeconds <= now; voice_sent_until_ += kVoiceFrameSeconds) {
      if (!capture_->Read(voice_frame_)) continue;
      auto packet = encoder_->Encode(voice_frame_);
      if (!packet.empty()) transport_->Send(wire::Voice{own_.begin()->first, ++voice_sequence_, std::move(packet)});
    }
  } else {
    // Time outside a room counts as sent, so that joining does not release sound captured earlier.
    voice_sent_until_ = now;
  }
  // Posted from the queued pass, it runs again in the next frame's.
  std::weak_ptr<bool> alive = alive_;
  world_.MainThread().Post([this, alive] {
    if (alive.lock()) TickVoice();
  });
}

void RelayMultiplayer::PlayVoice(const wire::VoiceEvent& voice) {
  auto it = remote_.find(voice.voice.object_id);
  if (it == remote_.end() || !it->second) return;
  auto speaker = it->second.GetComponentInChildren<VoiceSpeaker>();
  if (!speaker || !speaker->IsRunning()) return;  // a muted speaker decodes nothing
  // Each sender has a decoder of its own, which also holds the last sequence number played from
  // that sender.
  auto& decoder = decoders_[voice.sender];
  if (!decoder) decoder = std::make_unique<VoiceDecoder>();
  if (voice.voice.sequence <= decoder->last_sequence) return;  // a late frame: the newer one has played
  decoder->last_sequence = voice.voice.sequence;
  auto samples = decoder->Decode(voice.voice.frame);
  speaker->Play(samples);
}
bool RelayMultiplayer::IsRecording() const { return recording_; }

engine::Connection RelayMultiplayer::AddListener(MultiplayerListener* listener) {
  // Disconnecting only clears the shared flag; the entry itself is removed here or at the next
  // Notify. The listener is not owned and must stay alive while its flag is set.
  std::erase_if(listeners_, [](const Registration& r) { return !*r.connected; });
  auto connected = std::make_shared<std::atomic<bool>>(true);
  listeners_.push_back({listener, connected});
  return engine::Connection(connected);
}

template <class F>
void RelayMultiplayer::Notify(F&& f) {
  // A listener may add listeners or disconnect any while it runs: each is
  // asked whether it is still connected right before its call.
  std::erase_if(listeners_, [](const Registration& r) { return !*r.connected; });
  // Iterates over a copy because a listener that adds another may reallocate listeners_. The one
  // added hears from the next notification on.
  auto listeners = listeners_;
  for (auto& r : listeners)
    if (*r.connected) world_.SafeCall(nullptr, "network", [&] { f(*r.listener); });
}

void RelayMultiplayer::Queue(TransportEvent event) {
  inbox_.push_back(std::move(event));
  Drain();
}

void RelayMultiplayer::Drain() {
  while (!inbox_.empty()) {
    // Checked again before each event: if a handler asks for a new scene, the events behind it
    // wait for that scene.
    if (world_.GetScenes().LoadPending()) {
      // Held until the new scene exists; queued work posted now runs next frame.
      if (!drain_posted_) {
        drain_posted_ = true;
        std::weak_ptr<bool> alive = alive_;
        world_.MainThread().Post([this, alive] {
          if (!alive.lock()) return;
          drain_posted_ = false;
          Drain();
        });
      }
      return;
    }
    if (auto* joined = std::get_if<wire::Joined>(&inbox_.front().message)) {
      // The cached instantiations come right behind "joined": wait for all of them.
      // (A state or voice frame on the unordered channels may come between.)
      std::size_t ready = 0;
      // With 3 cached objects and an inbox of joined, instantiated, voice, instantiated, ready is
      // 2 and the pass ends. No retry is posted, since the next event to arrive calls Drain again
      // through Queue.
      for (std::size_t i = 1; i < inbox_.size(); ++i) {
        ready += std::holds_alternative<wire::Instantiated>(inbox_[i].message);
        if (inbox_[i].type == TransportEvent::kClosed) ready = joined->cached_objects;  // nothing more will come
      }
      if (ready < joined->cached_objects) return;
    }
    TransportEvent event = std::move(inbox_.front());
    inbox_.pop_front();
    Handle(event);
  }
}

void RelayMultiplayer::Handle(TransportEvent& event) {
  if (event.type == TransportEvent::kMessage) return HandleMessage(event.message);
  bool ours = state_ == State::kClosing;
  state_ = State::kDisconnected;
  rejoin_sent_ = false;
  // Only a loss we did not ask for, while in a room and with a rejoin window from the relay, leads
  // to reconnecting. in_room_ stays set throughout, so an attempt that is lost in turn comes back
  // here too.
  if (!ours && event.lost && in_room_ && rejoin_window_ms_ > 0) return LinkLost();
  // A rejoin given up has stored its own reason, which goes before that of the close; the exchange
  // empties it for the next one.
  std::string reason = give_up_reason_.empty() ? event.reason : std::exchange(give_up_reason_, {});
  bool reopen = ours && open_after_close_;
  open_after_close_ = false;
  // Dropped before the listeners run, so that requests they make in reply to the close are kept.
  if (!reopen) waiting_requests_.clear();
  ReportClosed(reason);
  // A request made while the old connection was closing goes out on a new one.
  if (state_ == State::kDisconnected && (reopen || !waiting_requests_.empty())) {
    state_ = State::kConnecting;
    transport_->Open(version_);
  }
}

void RelayMultiplayer::ReportClosed(const std::string& reason) {
  // ForgetRoom clears in_room_, so it is saved first to decide whether OnLeftRoom is due.
  bool was_in_room = in_room_;
  reconnecting_ = false;
  ForgetRoom();
  world_.GetLog().Info("Disconnected from the relay: " + reason);
  if (was_in_room) Notify([](MultiplayerListener& l) { l.OnLeftRoom(); });
  Notify([&reason](MultiplayerListener& l) { l.OnDisconnected(reason); });
}

void RelayMultiplayer::LinkLost() {
  const double now = world_.GetTime().real_time;
  if (!reconnecting_) {
    reconnecting_ = true;
    attempts_ = 0;
    // Set on the first loss only; failed attempts do not extend it. A window of 10000 ms and a
    // loss at 50.0 give a deadline of 60.0.
    reconnect_deadline_ = now + rejoin_window_ms_ / 1000.0;
    world_.GetLog().Info("Lost the relay link in room \"" + room_name_ + "\": reconnecting");
    Notify([](MultiplayerListener& l) { l.OnReconnecting(); });
  }
  // The waits run 0, 0.25, 0.5, 1 and 2 seconds, then stay at 2, counted from the moment each
  // attempt failed.
  next_attempt_ = now + RetryDelay(attempts_++);
  if (!reconnect_tick_posted_) {
    reconnect_tick_posted_ = true;
    PostToSelf([this] { TickReconnect(); });
  }
}

void RelayMultiplayer::TickReconnect() {
  reconnect_tick_posted_ = false;
  if (!reconnecting_) return;
  const double now = world_.GetTime().real_time;
  // Tested in every state, so the window also ends an attempt still connecting or a rejoin still
  // waiting for its answer.
  if (now >= reconnect_deadline_) return GiveUpRejoin("the relay stopped answering; the rejoin window has passed");
  if (state_ == State::kDisconnected && now >= next_attempt_) {
    state_ = State::kConnecting;
    transport_->Open(version_);
  }
  // Posted from the queued pass, it runs again in the next frame's.
  reconnect_tick_posted_ = true;
  PostToSelf([this] { TickReconnect(); });
}

void RelayMultiplayer::GiveUpRejoin(std::string reason) {
  world_.GetLog().Info("Could not rejoin room \"" + room_name_ + "\": " + reason);
  reconnecting_ = false;
  give_up_reason_ = std::move(reason);
  // As in Disconnect, the close is posted when nothing is open. Either way Handle sees kClosing
  // and reports the end with the stored reason.
  if (state_ == State::kDisconnected) {
    state_ = State::kClosing;
    return PostClosed();
  }
  state_ = State::kClosing;
  transport_->Close();
}

void RelayMultiplayer::FinishRejoin() {
  for (auto it = remote_.begin(); it != remote_.end();) {
    // Taken before DestroyRemote erases the current entry, which would invalidate it. If copies 1,
    // 2 and 3 were kept and the relay listed 1 and 3, object 2 is destroyed here.
    auto next = std::next(it);
    if (std::find(rejoin_seen_.begin(), rejoin_seen_.end(), it->first) == rejoin_seen_.end()) DestroyRemote(it->first);
    it = next;
  }
  rejoin_seen_.clear();
  reconnecting_ = false;
  world_.GetLog().Info("Rejoined room \"" + room_name_ + "\"");
  Notify([](MultiplayerListener& l) { l.OnReconnected(); });
}

void RelayMultiplayer::HandleMessage(wire::Message& message) {
  std::visit(
      [this](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, wire::Welcome>) {
          if (state_ == State::kClosing) return;  // a welcome overtaken by our own close
          if (state_ != State::kConnected) {
            state_ = State::kConnected;
            uid_ = m.uid;
            rejoin_window_ms_ = m.rejoin_window_ms;
            if (reconnecting_) {
              // The seat first; requests made meanwhile follow it.
              rejoin_sent_ = true;
              transport_->Send(wire::Rejoin{room_name_});
            }
            auto requests = std::move(waiting_requests_);
            // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
            waiting_requests_.clear();
            for (auto& r : requests) transport_->Send(r);
            if (reconnecting_) return;  // the game hears OnReconnected once the seat is back
          }
          Notify([](MultiplayerListener& l) { l.OnConnectedToMaster(); });
        } else if constexpr (std::is_same_v<M, wire::Refused>) {
          // Only logged; state_ changes when the close event arrives.
          world_.GetLog().Warning("The relay refused the connection: " + m.message);
        } else if constexpr (std::is_same_v<M, wire::Joined>) {
          // in_room_, actor_ and next_object_ are left as they were, so own objects keep valid ids
          // and new ones do not reuse a number.
          if (rejoin_sent_) {
            // The seat is back with the same actor; the others' objects follow.
            rejoin_sent_ = false;
            rejoin_seen_.clear();
            rejoin_objects_left_ = m.cached_objects;
            // With no objects to follow, no Instantiated message would come to finish the rejoin.
            if (rejoin_objects_left_ == 0) FinishRejoin();
            return;
          }
          // The room fields are set before the notification, so a listener can already instantiate
          // objects from OnJoinedRoom.
          in_room_ = true;
          actor_ = m.actor;
          room_name_ = m.room;
          next_object_ = kFirstObject;
          Notify([](MultiplayerListener& l) { l.OnJoinedRoom(); });
        } else if constexpr (std::is_same_v<M, wire::OperationFailed>) {
          int code = static_cast<int>(m.code);
          switch (m.operation) {
            case wire::Operation::kRejoin:
              rejoin_sent_ = false;
              return GiveUpRejoin(m.message);
            case wire::Operation::kJoinRandom:
              return Notify([&](MultiplayerListener& l) { l.OnJoinRandomFailed(code, m.message); });
            case wire::Operation::kJoinRoom:
              return Notify([&](MultiplayerListener& l) { l.OnJoinRoomFailed(code, m.message); });
            case wire::Operation::kCreateRoom:
              return Notify([&](MultiplayerListener& l) { l.OnCreateRoomFailed(code, m.message); });
          }
        } else if constexpr (std::is_same_v<M, wire::Instantiated>) {
          if (rejoin_objects_left_ > 0) {
            // A copy kept through the drop stays the same object.
            rejoin_seen_.push_back(m.object.object_id);
            if (!remote_.contains(m.object.object_id)) SpawnRemote(m);
            // Counts down even when the template is unknown and nothing was spawned; otherwise the
            // rejoin would not finish.
            if (--rejoin_objects_left_ == 0) FinishRejoin();
            return;
          }
          SpawnRemote(m);
        } else if constexpr (std::is_same_v<M, wire::Destroyed>) {
          DestroyRemote(m.object_id);
        } else if constexpr (std::is_same_v<M, wire::RpcEvent>) {
          engine::Obj object = FindObject(m.rpc.object_id);
          auto identity = object ? object.template GetComponent<NetworkIdentity>() : engine::Ref<NetworkIdentity>();
          if (!identity) {
            world_.GetLog().Warning("RPC \"" + m.rpc.method + "\" dropped: no such object");
            return;
          }
          // Listeners hear OnRpcReceived only after a handler has taken the call; the other
          // outcomes are logged and end here.
          switch (identity->Receive(m.rpc.method, m.rpc.args, RpcSender{m.sender, m.sender_uid})) {
            case NetworkIdentity::Dispatch::kHandled: break;
            case NetworkIdentity::Dispatch::kUnknownMethod:
              world_.GetLog().Warning("RPC \"" + m.rpc.method + "\" dropped: unknown method");
              return;
            case NetworkIdentity::Dispatch::kWrongArguments:
              world_.GetLog().Warning("RPC \"" + m.rpc.method + "\" dropped: wrong argument types");
              return;
          }
          Notify([&](MultiplayerListener& l) { l.OnRpcReceived(object, m.rpc.method); });
        } else if constexpr (std::is_same_v<M, wire::TransformEvent>) {
          auto it = remote_.find(m.state.object_id);
          if (it == remote_.end() || !it->second) return;
          auto identity = it->second.template GetComponent<NetworkIdentity>();
          // If state 8 has been applied, a late 7 or a repeated 8 is ignored. Only remote copies
          // are looked up, so own objects are not moved by the relay.
          if (!identity || m.state.sequence <= identity->last_state) return;  // latest wins
          identity->last_state = m.state.sequence;
          const auto& p = m.state.position;
          const auto& q = m.state.rotation;
          it->second.SetPosition({p.x, p.y, p.z});
          it->second.SetRotation(engine::Quat{q.x, q.y, q.z, q.w});
        } else if constexpr (std::is_same_v<M, wire::VoiceEvent>) {
          PlayVoice(m);
        } else if constexpr (std::is_same_v<M, wire::Left>) {
          ForgetRoom();
          Notify([](MultiplayerListener& l) { l.OnLeftRoom(); });
        } else if constexpr (std::is_same_v<M, wire::PlayerSuspended>) {
          Notify([&m](MultiplayerListener& l) { l.OnPlayerSuspended(m.actor); });
        } else if constexpr (std::is_same_v<M, wire::PlayerResumed>) {
          Notify([&m](MultiplayerListener& l) { l.OnPlayerResumed(m.actor); });
        }
        // PlayerJoined and PlayerLeft change nothing here.
      },
      message);
}

engine::Obj RelayMultiplayer::FindObject(std::uint32_t object_id) const {
  if (auto it = remote_.find(object_id); it != remote_.end()) return it->second;
  if (auto it = own_.find(object_id); it != own_.end()) return it->second;
  return {};
}

void RelayMultiplayer::SpawnRemote(const wire::Instantiated& created) {
  auto tmpl = templates_.find(created.object.template_name);
  // The id stays out of remote_, so later transforms for this object are ignored and its RPCs are
  // logged as having no such object.
  if (tmpl == templates_.end()) {
    world_.GetLog().Warning("Remote object \"" + created.object.template_name + "\" not spawned: no such template");
    return;
  }
  const auto& p = created.object.position;
  const auto& q = created.object.rotation;
  engine::Obj object = world_.Spawn(tmpl->second, {p.x, p.y, p.z}, engine::Quat{q.x, q.y, q.z, q.w});
  auto identity = object.GetComponent<NetworkIdentity>();
  if (!identity) identity = object.AddComponent<NetworkIdentity>();
  identity->Bind(created.object.object_id, created.owner, false);
  // Entered before the notification, so the copy can be found by its id from then on.
  remote_[created.object.object_id] = object;
  Notify([&object](MultiplayerListener& l) { l.OnRemoteObjectCreated(object); });
}

void RelayMultiplayer::DestroyRemote(std::uint32_t object_id) {
  auto it = remote_.find(object_id);
  if (it == remote_.end()) return;
  engine::Obj object = it->second;
  // The entry goes first and the local handle keeps the object within reach, so listeners are told
  // before it is destroyed. The check afterwards covers an object that is already gone by then.
  remote_.erase(it);
  Notify([&object](MultiplayerListener& l) { l.OnRemoteObjectDestroyed(object); });
  if (object) object.Destroy();
}

void RelayMultiplayer::ForgetRoom() {
  in_room_ = false;
  rejoin_objects_left_ = 0;
  rejoin_seen_.clear();
  // Sequence numbers are remembered per sender, so decoders kept into the next room could reject
  // frames from another player with the same actor number.
  decoders_.clear();
  actor_ = 0;
  while (!remote_.empty()) DestroyRemote(remote_.begin()->first);
  // Own objects are only forgotten, not destroyed: they stay in the world, unlike the remote
  // copies above.
  own_.clear();
}

}  // namespace net
