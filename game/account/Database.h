#pragma once
// The main menu's profile controller: keeps the working copy of the signed-in
// player's record, loads it from the document store on a schedule, shows the
// name and currencies, stores the flows' changes of it, and carries the short-ID assignment,
// the profile photo and the gift-card redemption.
//
// Its methods live in several files by topic: Database.cpp (the load, the
// display, the writes), Database_uid.cpp, Database_photo.cpp, Database_gifts.cpp.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/shell/ProfileRoundTrip.h"
#include "game/account/gift_cards.h"
#include "game/account/menu_links.h"
#include "game/shell/ProfileKeeper.h"
#include "game/shell/records.h"
#include "game/shell/shaped_text.h"
#include "platform/engine/engine.h"

class opritions;
class ErrorsMasseges;
class VorkanAuth;
class FullCharacterSkinning;

class Database : public AdRewardProfile {
 public:
  // --- the working copy ---
  // UpdateInfo, _conn, ShowError and error_box_massege: see ProfileKeeper.
  ImageUser UpdateImageUser;                // the loaded photo record
  User _user;                               // the record prepared at sign-up
  ImageUser _user_profile_image;            // the photo prepared at sign-up
  std::shared_ptr<engine::Texture> ImageData = std::make_shared<engine::Texture>(100, 100, 3);
  std::optional<std::vector<std::uint8_t>> imagedata;  // the last loaded photo bytes
  bool CheckifUID = false;  // a short-ID assignment was started by this controller
  std::optional<GiftID> Gift;  // the gift card last read
  GiftCardTable gift_cards;    // the card IDs the game grants (settings)
  int fish_reward = 100;       // fish granted by a rewarded ad (settings)
  int dimound_reward = 2;      // diamonds granted by a rewarded ad (settings)

  // --- references set in the scene ---
  engine::Ref<VorkanAuth> TAuth;                  // its MainName label shows the player's name
  engine::Ref<opritions> op;                      // the run manager (store settling)
  engine::Ref<ProfileViewer> Profile;             // the profile viewer
  engine::Ref<FullCharacterSkinning> fullCharacter;
  engine::Ref<InvitationPopup> Invite;            // the invitation popup
  engine::Obj Fish, Dimound;                      // labels of the two currencies
  engine::Obj Profile_Image;                      // the menu's picture (Image or RawImage)
  std::vector<std::shared_ptr<engine::Sprite>> Avatars;
  engine::Obj Notification;                       // pending friend requests badge
  engine::Obj shop, bag, masseges;                // menu buttons
  engine::Ref<RewardedAds> rewarded_ads;         // the second ad network's rewarded ads
  engine::Obj GiftCode;                           // input field of the gift code
  engine::Obj FinalGiftCode;                      // label: the shaped preview of the code
  std::vector<engine::Obj> GiftsCards;            // the card pictures
  engine::Obj GiftsWindow;                        // the redemption window
  engine::Obj _SendFR_ID, _SendFR_Loading, _SendFR_Send;  // friend-request form

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  // --- the profile round trip of the own profile ---
  // Starts a load of the own profile.
  void LoadData() override;
  // Performs the read (event-handler signature; both arguments ignored).
  void LoadData2(void* sender = nullptr, void* args = nullptr);
  // Applies `change` to the working copy and stores it in User/<PlayerID>
  // (unguarded); a new load follows.
  void SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done = {}) override;
  // Stores the profile prepared at sign-up, replacing any earlier one; a new load follows.
  void CreateProfile(const User& profile);
  // Writes another player's record whole, on the version read afresh (guarded); a new own load follows.
  void SaveDataFriend(const User& _set_user, const std::string& _set_id);
  // Opens the profile viewer with the own record.
  void ShowInfoInProfile(bool _set);
  // Rewarded-ad rewards: fish_reward fish / dimound_reward diamonds into the
  // named working copy, written back; "uncaskdop" while no named profile is loaded.
  void AddFish() override;
  void AddDimounds() override;

  // --- friend requests (Database_friends.cpp) ---
  // The send button: looks up the typed short ID and sends that player a request.
  void SendFriendRequst();
  // An accepted request's second half: puts the own ID into the requester's
  // Friends (read afresh, guarded, failures tried again). The profile
  // controller carries it, so it ends whatever happens to the request entry.
  void AddMeToFriendsOf(const std::string& requester_id);

  // --- short player IDs (Database_uid.cpp) ---
  // Assigns a short ID: draws, checks, registers under UIDs/ and stores it in
  // the profile, as one flow that ends stored or failed (with a log line).
  void CreatNewUID();
  enum class ShortIdState { NotStarted, Assigning, Stored, Failed };
  // How this controller's assignment stands.
  ShortIdState ShortIdStatus() const { return short_id_state_; }
  // The short ID registered to this player by this controller, if any.
  const std::string& RegisteredShortId() const { return short_id_; }

  // --- profile photo (Database_photo.cpp) ---
  void SaveProfileImage();
  void UpdateProfile();
  void LoadImageProfile();

  // --- gift cards (Database_gifts.cpp) ---
  void CheckGift();
  void GetGift(void* sender = nullptr, void* args = nullptr);
  void GiftGiver(const std::string& _set);
  void CountnueToGiftGiver() override;
  // The code key of a typed gift code: lower case, then shaped.
  static std::string GiftCodeKey(const std::string& code);
  // Refreshes FinalGiftCode from GiftCode (every frame).
  void RefreshGiftPreview();

 private:
  // What a completed own-profile load sets up in the menu.
  void OnProfileLoaded();
  // The menu's picture shows avatar number `index` (left as it is when out of range).
  void ShowAvatar(int index);
  // The name label and both currency labels.
  void ShowNameAndCurrencies(const std::string& name, const std::string& fish, const std::string& diamonds);
  // A rewarded ad's reward into the named working copy, stored.
  void GrantReward(ProfileRoundTrip::Change reward);
  // Shows the error box with `key` (guarded: a box the scene did not set is skipped).
  void RaiseError(const std::string& key);

  // --- friend requests (Database_friends.cpp) ---
  // Writes the own player ID into the requests of the player `_set_id`.
  void AddFriend(const std::string& _set_id);
  // The short-ID look-up of SendFriendRequst ended.
  void OnFriendIdLookedUp(const std::string& typed, const tasks::Task<std::optional<std::string>>& read);
  // Puts the send form back: the button usable, no loading sign, the field empty.
  void ResetSendForm();

  // --- the short-ID flow (Database_uid.cpp) ---
  void StartUidAttempt(int attempt);
  void OnUidChecked(int attempt, const std::string& candidate, const tasks::Task<std::optional<std::string>>& read);
  void OnUidRegistered(int attempt, const std::string& candidate, const tasks::Task<tasks::Unit>& write);
  // Stores the registered short ID in the profile (the flow's last step).
  void StoreShortId();
  void ShortIdFailed(const std::string& why);

  ProfileRoundTrip own_profile_{*this, UpdateInfo};  // the round trip of User/<PlayerID>
  ShortIdState short_id_state_ = ShortIdState::NotStarted;
  std::string short_id_;  // registered under UIDs/ to this player by this controller
  ShapedText gift_preview_;                          // the typed gift code as last shaped
};
