#pragma once
// The message endpoint of a racer object: sends the race messages of its
// racer and answers the ones that arrive for it. A message sent by a racer's
// owner is answered by the opponent's copy of that racer on the other device;
// one sent from a copy ("resend") by the owner's live racer.
//
// The other device is not trusted: every handler checks what it is told
// (the sender the relay verified, the ranges of modes, positions and items)
// and drops what does not fit.

#include <string>

#include "platform/engine/engine.h"
#include "platform/net/network_identity.h"

class Anemy;
class Character1_Skinning;
class Me;
class OnlineOpritions;
struct ClothX;

class PlayerRPC : public engine::Component {
 public:
  engine::Ref<OnlineOpritions> OnlineUser;        // the match controller "Online Op"
  engine::Ref<Character1_Skinning> CharacterSkin;  // the racer's body
  engine::Ref<engine::AudioSource> HarpTake;       // the opponent took a harpoon
  engine::Ref<engine::AudioSource> HitTake;        // the opponent was hit
  engine::Ref<Anemy> _Anemy;                       // the opponent-copy component of this object
  engine::Ref<Me> _Me;                             // the local-racer component of this object
  std::string _IDUser;                             // the owner's user id, from "DubegTest"

  // Takes the identity, marks the look an online racer's, finds the match
  // controller and answers the race messages.
  void OnCreate() override;
  // The emoji cool-down runs down.
  void OnFrame() override;

  // "DubegTest" with the look to everyone (this device too), then "SetAnemyInfo".
  void SendMyInfo(std::string _ID, int _Gender, int _Cloth, int _HeadCloth, int _Boat, int _Mostoch, int _Rosaries,
                  int _Glass);
  void CallResend();
  void SendHarp(int _set);
  void Rivive();
  void Anemy_Win();
  void SendZ(float _set);
  void AnemyRichTheEndline();
  // Shows the own bubble and sends the face, unless the last one is too recent.
  void Emoji(int _put);

  bool CanSendEmojiNow() const { return CanSendEmoji; }

 private:
  void Send(const std::string& method, bool to_all, std::vector<net::RpcArg> args = {});
  // The handlers of the messages, by name.
  void DubegTest(const net::RpcSender& sender, const std::string& json);
  void SetAnemyInfo(const net::RpcSender& sender, const std::string& id);
  void resend(const net::RpcSender& sender);
  void Harp(const net::RpcSender& sender, int mode);
  void revive(const net::RpcSender& sender);
  void AnemyWin(const net::RpcSender& sender);
  void SetZpos(const net::RpcSender& sender, float z);
  void SetAnemyRichTheEndline(const net::RpcSender& sender);
  void ShowEmojiInAnemy(const net::RpcSender& sender, int put);
  // True when the look's indices all name items of the body (or none).
  bool FitsTheBody(const ClothX& look) const;
  void Dropped(const std::string& method, const std::string& why);

  bool CanSendEmoji = true;
  float SwtichTimer = 4;
  engine::Ref<net::NetworkIdentity> netView;
  double resend_answered_at_ = -1e9;  // game time of the last "resend" answered
  std::string card_read_for_;         // the id whose card the last "SetAnemyInfo" read
};
