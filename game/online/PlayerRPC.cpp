/*
 * Carries the race messages of one racer between the two devices. The public methods pack their
 * arguments and pass them through Send to the multiplayer service; OnCreate ties each message name
 * to a private handler, which checks the content and then acts on the match controller, the
 * opponent's copy or the local racer. Messages can flow only after OnCreate has found the network
 * identity. OnFrame shares the emoji cool-down with Emoji, which starts it.
 */
#include "game/online/PlayerRPC.h"

#include <cmath>

#include "game/appearance/Character1_Skinning.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/online/Anemy.h"
#include "game/online/ClothX.h"
#include "game/online/Emojes.h"
#include "game/online/Me.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/race_rules.h"
#include "platform/engine/world.h"
#include "platform/net/multiplayer.h"

VORKAN_JSON_INSTANTIATE(ClothX);

namespace {

constexpr int kNoItem = 401;  // an accessory category with nothing worn

// With 12 items, 0 to 11 fit while 12 and -1 do not; 401 then fits only where wearing nothing is
// allowed.
bool IndexFits(int index, std::size_t count, bool none_allowed) {
  return (none_allowed && index == kNoItem) || (index >= 0 && static_cast<std::size_t>(index) < count);
}

}  // namespace

void PlayerRPC::OnCreate() {
  engine::Obj self = Object();
  netView = self.GetComponent<net::NetworkIdentity>();
  if (auto look = self.GetComponentInChildren<FullCharacterSkinning>()) look->IsMuiltPlayers = true;
  if (engine::Obj op = GetWorld().Find("Online Op")) OnlineUser = op.GetComponent<OnlineOpritions>();
  // Without an identity no handler is registered, and Send gives up on the same missing reference.
  if (!netView) return;
  using S = const net::RpcSender&;
  // The names and argument types here must match those the sending methods pass to Send, so change
  // both sides together.
  netView->OnRpc<std::string>("DubegTest", [this](S s, std::string json) { DubegTest(s, json); });
  netView->OnRpc<std::string>("SetAnemyInfo", [this](S s, std::string id) { SetAnemyInfo(s, id); });
  netView->OnRpc<>("resend", [this](S s) { resend(s); });
  netView->OnRpc<int>("Harp", [this](S s, int mode) { Harp(s, mode); });
  netView->OnRpc<>("revive", [this](S s) { revive(s); });
  netView->OnRpc<>("AnemyWin", [this](S s) { AnemyWin(s); });
  netView->OnRpc<float>("SetZpos", [this](S s, float z) { SetZpos(s, z); });
  netView->OnRpc<>("SetAnemyRichTheEndline", [this](S s) { SetAnemyRichTheEndline(s); });
  netView->OnRpc<int>("ShowEmojiInAnemy", [this](S s, int put) { ShowEmojiInAnemy(s, put); });
}

void PlayerRPC::OnFrame() {
  if (CanSendEmoji) return;
  SwtichTimer -= static_cast<float>(GetTime().DeltaTime());
  // Emoji sets the timer to 4 and it ends below 0.1, so the next emoji is possible after about 3.9
  // seconds.
  if (SwtichTimer < 0.1f) CanSendEmoji = true;
}

void PlayerRPC::Send(const std::string& method, bool to_all, std::vector<net::RpcArg> args) {
  auto* service = GetWorld().GetServices().Get<net::Multiplayer>();
  // With no multiplayer service or identity the message is dropped without a log line.
  if (!service || !netView) return;
  service->Rpc(*netView, method, to_all ? net::RpcTarget::kAll : net::RpcTarget::kOthers, std::move(args));
}

void PlayerRPC::SendMyInfo(std::string _ID, int _Gender, int _Cloth, int _HeadCloth, int _Boat, int _Mostoch,
                           int _Rosaries, int _Glass) {
  GetLog().Info("Sending Info");
  // The values are matched to the record's fields by position, so their order must follow the
  // declaration of ClothX.
  const ClothX look{_ID, _Gender, _Cloth, _HeadCloth, _Boat, _Mostoch, _Rosaries, _Glass};
  // Going to everyone lets this device dress its own racer through the same checked handler as the
  // other one.
  Send("DubegTest", true, {json::Write(look)});
  Send("SetAnemyInfo", false, {_ID});
}

void PlayerRPC::CallResend() { Send("resend", false); }
void PlayerRPC::SendHarp(int _set) { Send("Harp", false, {static_cast<std::int32_t>(_set)}); }
void PlayerRPC::Rivive() { Send("revive", false); }
void PlayerRPC::Anemy_Win() { Send("AnemyWin", false); }
void PlayerRPC::SendZ(float _set) { Send("SetZpos", false, {_set}); }
void PlayerRPC::AnemyRichTheEndline() { Send("SetAnemyRichTheEndline", false); }

void PlayerRPC::Emoji(int _put) {
  if (!CanSendEmoji) return;
  // A missing bubble skips only the local display; the face is still sent and the cool-down still
  // starts.
  if (OnlineUser && OnlineUser->MeEmoji) {
    OnlineUser->MeEmoji->PUT = _put;
    OnlineUser->MeEmoji->Object().Show();
  }
  Send("ShowEmojiInAnemy", false, {static_cast<std::int32_t>(_put)});
  CanSendEmoji = false;
  SwtichTimer = 4;
}

void PlayerRPC::Dropped(const std::string& method, const std::string& why) {
  GetLog().Warning("RPC \"" + method + "\" dropped: " + why);
}

bool PlayerRPC::FitsTheBody(const ClothX& look) const {
  // A missing body counts as a misfit, which is what lets DubegTest dereference CharacterSkin
  // after this check.
  const Character1_Skinning* body = CharacterSkin.Get();
  if (!body) return false;
  return (look.Gender == 0 || look.Gender == 1) && IndexFits(look.Cloth, body->Tex_cloth.size(), false) &&
         IndexFits(look.HeadCloth, body->HeadCloth_.size(), true) &&
         IndexFits(look.Mostoch, body->Mostoch_.size(), true) &&
         IndexFits(look.Rosaries, body->Rosaries.size(), true) && IndexFits(look.Glass, body->Glass.size(), true);
}

void PlayerRPC::DubegTest(const net::RpcSender& sender, const std::string& json) {
  // Whose racer this is, the relay vouches for; the record only dresses it.
  _IDUser = sender.uid;
  std::optional<ClothX> look = json::ReadOrNone<ClothX>(json);
  if (!look) return Dropped("DubegTest", "not an appearance record");
  if (look->Id != sender.uid) return Dropped("DubegTest", "it names another player than its sender");
  GetLog().Info("Set All Items Using RPC");
  // The check precedes the first assignment, so a refused look leaves the body's current items
  // untouched.
  if (!FitsTheBody(*look)) return Dropped("DubegTest", "an item outside the lists");
  Character1_Skinning& body = *CharacterSkin;
  body._Gender = look->Gender;
  body._Cloth = look->Cloth;
  body._HeadCloth = look->HeadCloth;
  body._Boat = look->Boat;
  body._Mostoch = look->Mostoch;
  body._Rosaries = look->Rosaries;
  body._Glass = look->Glass;
  // Called once all the indices are in place, so the body is never rebuilt from a mix of old and
  // new items.
  body.SetItems();
}

void PlayerRPC::SetAnemyInfo(const net::RpcSender& sender, const std::string& id) {
  // The card shows the player the relay vouches for, whatever the message names.
  if (id != sender.uid) Dropped("SetAnemyInfo", "it names another player than its sender");
  if (!OnlineUser || sender.uid.empty()) return;
  // A repeated announcement of the same player reads nothing again.
  if (sender.uid != card_read_for_) {
    card_read_for_ = sender.uid;
    OnlineUser->LoadAnemyData(sender.uid);
  }
  OnlineUser->PutDataInsideView();
  GetLog().Info("Hey This Info For You!");
}

void PlayerRPC::resend(const net::RpcSender&) {
  const double now = GetTime().time;
  // With an interval of 1 second, a request answered at 10.0 makes one at 10.5 go unanswered,
  // while one at 11.0 passes. The initial -1e9 lets the first request through.
  if (now - resend_answered_at_ < race::kResendInterval) return;  // answered lately
  resend_answered_at_ = now;
  if (_Me && _Me->Enabled()) _Me->resend();
}

void PlayerRPC::Harp(const net::RpcSender&, int mode) {
  // The mode is checked before it reaches the opponent's copy. Modes 2 and 1 add an effect or a
  // sound; 0 and 3 only switch the mode.
  if (mode < 0 || mode > 3) return Dropped("Harp", "mode " + std::to_string(mode) + " is no racer mode");
  if (!_Anemy) return;
  _Anemy->SetMode(mode);
  if (mode == 2) {
    if (_Anemy->BoostEffect) _Anemy->BoostEffect->Restart(GetTime().time);
    if (HarpTake) HarpTake->Play();
  } else if (mode == 1) {
    if (HitTake) HitTake->Play();
  }
}

void PlayerRPC::revive(const net::RpcSender&) {
  if (_Anemy) _Anemy->Revive();
}

void PlayerRPC::AnemyWin(const net::RpcSender&) {
  // The match controller decides whether the finish is believed; a refusal leaves both the result
  // and the opponent's mode as they were.
  if (!OnlineUser || !OnlineUser->AcceptOpponentFinish()) return;
  OnlineUser->ImLose();
  if (_Anemy) _Anemy->SetMode(3);
}

void PlayerRPC::SetZpos(const net::RpcSender&, float z) {
  // NaN compares false with both bounds and would pass the range test, hence the separate finite
  // check. Positions from -10 to 422.88 are accepted.
  if (!std::isfinite(z) || z < race::kLowestZ || z > race::kHighestZ)
    return Dropped("SetZpos", "a position off the course");
  const engine::Vec3 p = Object().Position();
  // Only z comes from the message; x and y stay as this device has them.
  Object().SetPosition({p.x, p.y, z});
}

void PlayerRPC::SetAnemyRichTheEndline(const net::RpcSender&) {
  if (OnlineUser && OnlineUser->AcceptOpponentFinish()) OnlineUser->AnemyRichTheEndline = true;
}

void PlayerRPC::ShowEmojiInAnemy(const net::RpcSender&, int put) {
  if (!OnlineUser || !OnlineUser->AnemyEmoji) return;
  OnlineUser->AnemyEmoji->PUT = put;  // a face outside the list shows the empty bubble
  OnlineUser->AnemyEmoji->Object().Show();
}
