/*
 * Keeps the menu in step with the signed-in player's stored record. OnCreate hooks the load
 * callback before OnFirstFrame starts the loads; a finished load runs OnProfileLoaded, which
 * repairs gaps in the working copy UpdateInfo and sets up the widgets that depend on it, while
 * OnFrame repaints name and currencies from that same copy. Changes travel as functions applied to
 * a record, and a new load follows the write, so the display follows the store.
 */
#include "game/account/Database.h"

#include <charconv>

#include "game/account/VorkanAuth.h"
#include "game/shell/ui_access.h"
#include "game/run/opritions.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"
#include "platform/engine/world.h"
#include "game/appearance/FullCharacterSkinning.h"

namespace {

constexpr double kFirstRepeatDelay = 1.0;  // s of game time after the first load
constexpr double kRepeatInterval = 7.0;    // s of game time between scheduled loads

// The decimal integer of `text`, absent for any other text.
std::optional<int> DecimalOf(const std::string& text) {
  int value = 0;
  // "12" gives 12; an empty text, " 12", "12a" and a number too large for int give nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void Database::OnCreate() {
  own_profile_.on_loaded = [this] { OnProfileLoaded(); };
}

void Database::OnFirstFrame() {
  // The loaded flag lives in SignInInfo, not here, so a controller that starts after a completed
  // load schedules nothing.
  if (!SignInInfo::IsPlayerSignIn || SignInInfo::IsDataLoaded) return;
  LoadData();
  // With the direct call above, loads fall at about 0, 1, 8 and 15 s, and so on.
  InvokeRepeating([this] { LoadData(); }, kFirstRepeatDelay, kRepeatInterval);
}

void Database::OnFrame() {
  // Runs ahead of the early returns below, so the gift preview stays current without a connection
  // or a record.
  engine::Guarded([this] { RefreshGiftPreview(); });
  if (!_conn) {
    UpdateInfo.reset();
    UpdateImageUser = ImageUser{};
    ShowNameAndCurrencies("", "0", "0");
    return;
  }
  if (!UpdateInfo) return;
  if (!UpdateInfo->Name.empty()) {
    ShowNameAndCurrencies(UpdateInfo->Name, std::to_string(UpdateInfo->Fish), std::to_string(UpdateInfo->Diamond));
  } else {
    // OnProfileLoaded sets this flag even for a record without a name; the next frame takes it
    // back here.
    SignInInfo::IsDataLoaded = false;
    ShowNameAndCurrencies("", "0", "0");
  }
}

void Database::ShowNameAndCurrencies(const std::string& name, const std::string& fish, const std::string& diamonds) {
  if (VorkanAuth* auth = TAuth.Get()) ui_access::SetText(auth->MainName, name);
  ui_access::SetText(Fish, fish);
  ui_access::SetText(Dimound, diamonds);
}

void Database::LoadData() { own_profile_.Load(); }

void Database::LoadData2(void*, void*) { own_profile_.Read(); }

void Database::OnProfileLoaded() {
  // Each step stands on its own: a reference the scene did not set skips
  // that step only.
  if (ShowError) engine::Guarded([this] { op->BuyOpration(); });
  engine::Guarded([this] { fullCharacter->ReloadSkin(); });
  ui_access::SetInteractable(masseges, true);
  // Set before the record is tested, so a player with nothing stored also counts as loaded.
  SignInInfo::IsDataLoaded = true;
  if (!UpdateInfo) return;  // nothing stored for this player

  ui_access::SetShown(Notification, !UpdateInfo->FriendsRequsts.empty());

  // Any letter other than F, an unset one included, gives 0.
  const bool female = UpdateInfo->Gender == u'F';
  SignInInfo::Gender = female ? 1 : 0;
  GetLog().Info(female ? "My gender is f" : "My gender is m");

  if (UpdateInfo->uID.empty() && !RegisteredShortId().empty()) {
    // The short ID this controller registered: a read that started before
    // its write brings the older copy, which gets it back; a profile whose
    // write failed gets it stored again.
    if (ShortIdStatus() == ShortIdState::Stored) UpdateInfo->uID = RegisteredShortId();
    else engine::Guarded([this] { CreatNewUID(); });
  } else if (!CheckifUID && UpdateInfo->uID.empty()) {
    GetLog().Warning("uID Isn't Exist! Call CreatNewUID");
    engine::Guarded([this] { CreatNewUID(); });
  }
  // Everything below dereferences UpdateInfo, so it is tested again after the short-ID calls.
  if (!UpdateInfo) return;

  if (!UpdateInfo->IsThereAvatar) {
    GetLog().Warning("No IsThereAvatar!");
    // The change tests the record it is handed, not the copy tested above, so an avatar stored in
    // between is not overwritten with 0.
    SaveData([](User& record) {
      if (record.IsThereAvatar) return false;  // fixed meanwhile
      record.IsThereAvatar = true;
      record.Avatar = 0;
      return true;
    });
  }

  if (opritions* run = op.Get()) {
    for (const std::string& entry : UpdateInfo->Purchases) {
      // An entry that is not a decimal integer marks nothing.
      if (auto number = DecimalOf(entry)) run->BuyIsDone(*number);
    }
  }

  ShowAvatar(UpdateInfo->Avatar);

  if (!UpdateInfo->InvitePlayers.ID.empty()) {
    engine::Guarded([this] {
      InvitationPopup& invite = *Invite;
      // Filled in before Show, so the popup has its data when it appears. Each load that still
      // finds an invitation shows it again.
      invite.ID = UpdateInfo->InvitePlayers.ID;
      invite.InviteTime = UpdateInfo->InvitePlayers.InviteTime;
      invite.Object().Show();
    });
  }
  GetLog().Info("Data Is Loaded!");
}

void Database::ShowAvatar(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= Avatars.size()) return;
  ui_access::ShowPicture(Profile_Image, Avatars[static_cast<std::size_t>(index)]);
}

void Database::SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done) {
  own_profile_.Apply(std::move(change), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Reload,
                     std::move(done));
}

void Database::CreateProfile(const User& profile) {
  // The load follows a failed write too, after the warning.
  own_profile_.Create(profile, [this](const std::string& error) {
    if (!error.empty()) GetLog().Warning("The new profile was not stored: " + error);
    LoadData();
  });
}

void Database::SaveDataFriend(const User& _set_user, const std::string& _set_id) {
  own_profile_.ChangeRecord(
      _set_id,
      [_set_user](User& record) {
        // The record is captured by value, so the change does not depend on the caller's object
        // still existing when it runs.
        record = _set_user;
        return true;
      },
      ProfileRoundTrip::Guard::Guarded, [this](const std::string&) { LoadData(); });
}

void Database::ShowInfoInProfile(bool _set) {
  GetLog().Info("Show Profile");
  // Without a loaded record the viewer gets a default User instead of failing.
  engine::Guarded(
      [&] { Profile->ShowProfile(UpdateInfo.value_or(User{}), UpdateImageUser.ImageUserBytes, _set); });
}

void Database::AddFish() {
  // The amount is fixed when the reward arrives and added to whatever the record then holds: 250
  // fish and a reward of 100 make 350.
  GrantReward([fish = fish_reward](User& record) {
    record.Fish += fish;
    return true;
  });
}

void Database::AddDimounds() {
  GrantReward([diamonds = dimound_reward](User& record) {
    record.Diamond += diamonds;
    return true;
  });
}

void Database::GrantReward(ProfileRoundTrip::Change reward) {
  // OnFrame drops UpdateInfo when the connection goes, so a reward arriving after that ends in the
  // error box.
  if (UpdateInfo && !UpdateInfo->Name.empty()) {
    SaveData(std::move(reward), [this](const std::string& error) {
      if (!error.empty()) GetLog().Warning("The ad's reward was not stored: " + error);
    });
    return;
  }
  RaiseError("uncaskdop");  // a reward arrived while no named profile is loaded
}

void Database::RaiseError(const std::string& key) {
  engine::Guarded([&] {
    error_box_massege.Object().Show();
    error_box_massege->ShowError(key);
  });
}
