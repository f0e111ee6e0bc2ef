/*
 * Runs one online race on this device and fills the screen around it. MatchStart leads through two
 * timed waits to MatchStarting, the flag that lets OnFrame move the map markers and notice a
 * vanished opponent. Wins, losses and departures all end in ShowResult, which keeps the first
 * result and takes the player out of the room through the matchmaking object. The racers' cards
 * are filled separately by document reads that finish later on the main thread, a photo needing a
 * second read after the user record. The mute switch lives in the settings, and OnFrame brings the
 * microphone and its button into line with it.
 */
#include "game/online/OnlineOpritions.h"

#include <algorithm>
#include <cmath>

#include "game/online/Anemy.h"
#include "game/online/Emojes.h"
#include "game/online/Me.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/online/PlayerRPC.h"
#include "game/online/race_rules.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"
#include "game/shell/ui_access.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"
#include "platform/input/joystick.h"
#include "platform/media/png_codec.h"
#include "platform/net/multiplayer.h"
#include "platform/net/voice.h"

namespace {

constexpr const char* kRecorderKey = "Recorder";  // 1: the microphone is muted
constexpr int kPhotoSide = 100;
constexpr int kLargestPhotoSide = 1024;  // photos from other players larger than this are not decoded
// The marker's local y runs from -121.9 at z 0 to 121.9 at the full course length, so a boat
// halfway along sits at 0.
constexpr float kMapLow = -121.9f, kMapSpan = 243.8f;
constexpr float kBarWidth = 9.5404f, kBarHeight = 26.0f, kBarMost = 27.292f;
// The canvas the interface is laid out on (portrait pixels).
constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;

using ui_access::SetText;
using ui_access::ShowTexture;

// Entry `index` of `list`; none for an index outside it.
std::shared_ptr<engine::Sprite> Entry(const std::vector<std::shared_ptr<engine::Sprite>>& list, int index) {
  // Country and Avatar numbers come straight from stored records, so callers rely on a null result
  // here rather than checking the range themselves.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)];
}

// The gender icon of a record: 'M' the male icon, 'F' the female one, else none.
std::shared_ptr<engine::Sprite> GenderIcon(const std::vector<std::shared_ptr<engine::Sprite>>& genders, int gender) {
  // The order of the genders list matters: entry 0 is the female icon and entry 1 the male one.
  if (gender == 'M') return Entry(genders, 1);
  if (gender == 'F') return Entry(genders, 0);
  return nullptr;
}

// Where a world point shows on the canvas, seen by `camera`; none behind it.
std::optional<engine::Vec2> CanvasPoint(const engine::Camera& camera, engine::Vec3 point) {
  engine::Obj eye = camera.Object();
  const engine::Quat q = eye.Rotation();
  const engine::Vec3 d = point - eye.Position();
  // The camera's own right, up and forward axes in world space; the dot products with d below give
  // the point's position relative to the camera without building a matrix.
  const engine::Vec3 x = q * engine::Vec3{1, 0, 0}, y = q * engine::Vec3{0, 1, 0}, z = q * engine::Vec3{0, 0, 1};
  const float depth = engine::Dot(d, z);
  // Depth is a divisor below, so points behind the camera and those almost level with it are both
  // turned away.
  if (depth <= 0.01f) return std::nullopt;
  // The clamp keeps the tangent away from 0 and 180 degrees, where the scale would blow up or
  // collapse. At 90 degrees fx is 1.
  const float fx = 1.0f / std::tan(std::clamp(camera.horizontal_fov, 1.0f, 179.0f) * engine::kDegToRad / 2);
  // The field of view is horizontal, so the vertical scale follows from the canvas shape: with fx
  // 1, fy is 1080 / 1920 = 0.5625.
  const float fy = fx * kCanvasWidth / kCanvasHeight;
  const float ndc_x = fx * engine::Dot(d, x) / depth, ndc_y = fy * engine::Dot(d, y) / depth;
  // Maps -1..1 to canvas pixels, with y turned over because the canvas counts down from the top.
  // With fx 1, a point 10 ahead, 5 right and 5 up has ndc 0.5 and 0.28125, which lands at x 810, y
  // 690.
  return engine::Vec2{(ndc_x + 1) / 2 * kCanvasWidth, (1 - ndc_y) / 2 * kCanvasHeight};
}

}  // namespace

void OnlineOpritions::OnCreate() {
  // Both photo textures must exist before any card is loaded, because the photo loaders
  // dereference them when decoding.
  _me_texture = std::make_shared<engine::Texture>(kPhotoSide, kPhotoSide, 3);
  _anemy_texture = std::make_shared<engine::Texture>(kPhotoSide, kPhotoSide, 3);
  if (engine::Obj m = GetWorld().Find("Muiltyplayer")) _muiltyplayer = m.GetComponent<MuiltyplayerMode>();
  // Falls back to the live instance when the named object is not found or lacks the component.
  // Both can fail, so later uses test _muiltyplayer first.
  if (!_muiltyplayer) _muiltyplayer = MuiltyplayerMode::playerInstance;
  PlayerSet::MuiltyPlayerStart = true;
  multiplayer_ = GetWorld().GetServices().Get<net::Multiplayer>();
  GetLog().Info("Recorder = " + std::to_string(GetWorld().GetSettings().GetInt(kRecorderKey)));
  // A player who muted in an earlier race starts this one muted, from its first frame.
  _me_recorder_boolean = GetWorld().GetSettings().GetInt(kRecorderKey) == 1;
  // Runs after a load, including the reload that follows a save, and this is where the diamond
  // text gets refreshed. UpdateInfo is the copy the rest of the class reads; own_copy_ belongs to
  // the round trip.
  round_trip_.on_loaded = [this] {
    UpdateInfo = *own_copy_;
    SetText(DimoundText, std::to_string(UpdateInfo.Diamond));
  };
}

void OnlineOpritions::OnFirstFrame() { LoadData(); }

void OnlineOpritions::LoadData() { round_trip_.Load(); }

void OnlineOpritions::SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done) {
  // The change needs a record to work on, so an empty working copy is filled from the last one
  // shown.
  if (!own_copy_) own_copy_ = UpdateInfo;
  round_trip_.Apply(std::move(change), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Reload,
                    std::move(done));
  // Takes over whatever Apply has left in the working copy by the time it returns, so that checks
  // on UpdateInfo, such as the one in ReviveCharacter, need not wait for the reload.
  if (own_copy_) UpdateInfo = *own_copy_;
}

void OnlineOpritions::OnFrame() {
  // The microphone follows the stored switch, one frame late.
  if (multiplayer_ && multiplayer_->IsRecording() == _me_recorder_boolean) multiplayer_->SetRecording(!_me_recorder_boolean);
  if (_me_phi_recorder) _me_phi_recorder.SetShown(_me_recorder_boolean);
  // Read after the microphone was set above, which is where the one-frame delay comes from. The
  // setting is the authority: a change to the flag alone would be overwritten here.
  _me_recorder_boolean = GetWorld().GetSettings().GetInt(kRecorderKey) == 1;
  // The button's face changes with the switch (set once per change, not every frame).
  if (face_muted_ != _me_recorder_boolean) {
    // face_muted_ starts empty and so differs from both states, which makes the first frame set
    // the picture too.
    face_muted_ = _me_recorder_boolean;
    ui_access::ShowPicture(_me_recorder_cover, _me_recorder_boolean ? _me_white_black_recorder_cover : _me_red_recorder_cover);
  }

  const int mode = GetWorld().GetSettings().GetInt(setting_keys::kMode);
  // Mode 1 steers with the buttons, so it is left out: writing here would replace the direction
  // given through SetDir on every frame.
  if (Me* me = LocalRacer(); me && (mode == 0 || mode == 2)) {
    // A stick that is missing or not running adds 0, so the sum is simply the value of the one in
    // use.
    const float dynamic = DJ && DJ->IsRunning() ? DJ->Direction().x : 0;
    const float fixed = FJ && FJ->IsRunning() ? FJ->Direction().x : 0;
    Diraction = dynamic + fixed;
    me->Direction = Diraction;
  }

  if (MatchStarting) {
    // Both markers wait until both racers exist; if either is gone, the two stay where they were
    // last placed.
    if (_me_player && _anemy_player) {
      auto place = [](engine::Obj marker, float z) {
        if (!marker) return;
        const engine::Vec3 p = marker.LocalPosition();
        marker.SetLocalPosition({p.x, kMapLow + z / race::kCourseLength * kMapSpan, p.z});
      };
      place(Me_Point, _me_player.Position().z);
      place(Anemy_Point, _anemy_player.Position().z);
    }
    // The opponent's racer is gone (it left the room, or its seat was given
    // up) while this player is still in the room: a room this player lost
    // takes the copy with it, and that is no win.
    const bool still_in_room = multiplayer_ && multiplayer_->InRoom();
    // A missing opponent counts as gone only while neither finish flag is set and this player is
    // not leaving. The test can hold again on later frames; ShowResult then keeps the result it
    // already has.
    if (!EndLine && !_anemy_player && !AnemyRichTheEndline && !leaveroom && still_in_room)
      ShowResult(RaceResult::kGone);
  }

  const float level = std::clamp(_anemy_voice_range, 0.0f, 1.0f);
  // Keeps the loudest level of the race for VoiceLevelMax, measured after clamping so it stays
  // within 0 to 1.
  voice_level_max_ = std::max(voice_level_max_, level);
  if (_anemy_audio_range)
    if (auto bar = _anemy_audio_range.GetComponent<engine::Widget>()) {
      bar->width = kBarWidth;
      // The bar grows in proportion to the level: 0.5 gives a height of 13, and full level gives
      // 26.
      bar->height = std::clamp(kBarHeight * level, 0.0f, kBarMost);
    }
}

// First half of the countdown: a pause, then the timer display appears and the second routine
// waits for it to run out.
engine::Routine OnlineOpritions::_starting_match() {
  co_await engine::Wait(race::kCountdownPause);
  if (MatchTimer) MatchTimer->Object().Show();
  StartRoutine(_start_match());
}

engine::Routine OnlineOpritions::_start_match() {
  co_await engine::Wait(race::kCountdownTimer);
  // From here on OnFrame tracks the race and AcceptOpponentFinish can accept a claim, so this must
  // not be set before the countdown is over.
  MatchStarting = true;
  // The start time is taken once. A second pass through the countdown keeps the first one, so
  // RaceSeconds never jumps back.
  if (match_started_at_ < 0) {
    match_started_at_ = GetTime().time;
    GetLog().Info("race: started");
  }
  if (Me* me = LocalRacer()) me->StartRice();
  ShowSteering(GetWorld().GetSettings().GetInt(setting_keys::kMode));
}

// Shows the controls of one steering mode and puts the others away: 0 is the dynamic stick, 1 the
// left/right buttons, 2 the fixed stick. Another value leaves the controls as they are. Missing
// sticks or buttons are skipped.
void OnlineOpritions::ShowSteering(int mode) {
  auto shown = [](auto& stick, bool on) {
    if (stick) stick->Object().SetShown(on);
  };
  switch (mode) {
    case 0:
      if (RLJ) RLJ->SetBool("Set", false);
      shown(FJ, false);
      shown(DJ, true);
      break;
    case 1:
      if (RLJ) RLJ->SetBool("Set", true);
      shown(FJ, false);
      shown(DJ, false);
      break;
    case 2:
      if (RLJ) RLJ->SetBool("Set", false);
      shown(FJ, true);
      shown(DJ, false);
      break;
    default:
      break;
  }
}

void OnlineOpritions::MatchStart() { StartRoutine(_starting_match()); }

double OnlineOpritions::RaceSeconds() const {
  // A negative start time means the countdown has not ended.
  return match_started_at_ < 0 ? 0 : GetTime().time - match_started_at_;
}

bool OnlineOpritions::AcceptOpponentFinish() {
  std::string why;
  // The shortest time in which the finish can be reached, as if the boat held top speed all the
  // way from z 0.
  const double least = race::kFinishZ / race::kTopSpeed;
  // The order of the tests matters: the boat's existence is settled before its position is read.
  // The first test that fails gives the logged reason, and an empty reason means the claim is
  // accepted. A boat seen up to kFinishReach short of the line still passes.
  if (!MatchStarting) why = "the race has not started";
  else if (RaceSeconds() < least)
    why = "after " + std::to_string(RaceSeconds()) + " s, sooner than the course can be done";
  else if (!_anemy_player) why = "its boat is gone";
  else if (_anemy_player.Position().z < race::kFinishZ - race::kFinishReach)
    why = "its boat was last seen at z " + std::to_string(_anemy_player.Position().z);
  if (why.empty()) return true;
  GetLog().Warning("Refused the opponent's finish: " + why);
  return false;
}

void OnlineOpritions::ImWin() {
  // Once the player has chosen to leave, a win arriving late is ignored.
  if (leaveroom) return;
  ShowResult(RaceResult::kWin);
}

void OnlineOpritions::ImLose() { ShowResult(RaceResult::kLose); }

void OnlineOpritions::ShowResult(RaceResult result) {
  // An opponent that went away is shown on the win panel; kGone has no panel of its own.
  engine::Obj panel = result == RaceResult::kLose ? Lose : Win;
  if (panel && !panel.IsShown()) panel.Show();
  // Everything below happens once per race. The panel above is handled before this test, so a
  // later call can still show a panel but cannot change the result or disconnect again.
  if (result_ != RaceResult::kNone) return;  // the first result decides
  result_ = result;
  if (Me* me = LocalRacer()) me->Mode = 3;
  // A win or a loss always leaves the room when the matchmaking object exists. After kGone that
  // happens only if it is still connected and the own racer is present.
  if (_muiltyplayer && (result != RaceResult::kGone || (_muiltyplayer->Connected && _me_player)))
    _muiltyplayer->Disconnection();
}

bool OnlineOpritions::TakeResultCount() {
  // Asking spends the count, so call this only at the point where the result is really being
  // counted.
  if (result_counted_) return false;
  result_counted_ = true;
  return true;
}

Me* OnlineOpritions::LocalRacer() {
  if (!_me_player) return nullptr;
  // The cached component is kept while it still sits on the current racer object. The result can
  // be null even when the racer exists, so callers test it.
  if (!me_racer_ || me_racer_->Object() != _me_player) me_racer_ = _me_player.GetComponent<Me>();
  return me_racer_.Get();
}

void OnlineOpritions::SetDir(float _set) {
  // Lasts only in steering mode 1; in modes 0 and 2 the next frame writes the stick's value over
  // it.
  if (Me* me = LocalRacer()) me->Direction = _set;
}

void OnlineOpritions::ReviveCharacter() {
  if (UpdateInfo.Diamond < 3) return;
  GetLog().Info("Revive Character");
  if (Me* me = LocalRacer()) me->ReviveCharacter();
  SaveData(
      [](User& record) {
        if (record.Diamond < 3) return false;  // spent elsewhere meanwhile
        record.Diamond -= 2;
        return true;
      },
      [this](const std::string& error) {
        if (!error.empty()) GetLog().Warning("The revive was not paid: " + error);
      });
}

void OnlineOpritions::ShowOnlineSettings() {
  showOnlineSettings = !showOnlineSettings;
  if (OnlineSettingsButton) OnlineSettingsButton->SetBool("Set", showOnlineSettings);
}

void OnlineOpritions::DisconnectionAndLeave() {
  // Leaving a running race counts as a loss. The flag set afterwards keeps a later ImWin, or the
  // opponent's disappearance, from adding a win.
  ImLose();
  leaveroom = true;
}

void OnlineOpritions::Cancel() {
  // Set before the connection is closed, so that an opponent's racer vanishing on the way out is
  // not taken for a win.
  leaveroom = true;
  if (_muiltyplayer) _muiltyplayer->CancelConnection();
  else LeaveRoomNow();
}

void OnlineOpritions::BackToHome() {
  if (_muiltyplayer) _muiltyplayer->CancelConnection();
  else LeaveRoomNow();
}

// Leaves the room and the service as the other ways out do, then the menu.
void OnlineOpritions::LeaveMatch() {
  // Must come before LeaveRoomNow, which destroys the object this call is made on.
  if (_muiltyplayer) _muiltyplayer->Disconnection();
  LeaveRoomNow();
}

void OnlineOpritions::LeaveRoomNow() {
  // The matchmaking object survives scene loads, so it has to be destroyed explicitly or it would
  // follow the player into the menu.
  if (_muiltyplayer) _muiltyplayer->Object().Destroy();
  // Undoes what OnCreate set, so the menu does not start with the online flag still on.
  PlayerSet::MuiltyPlayerStart = false;
  GetWorld().GetScenes().Load(kSinglePlayerScene);
  if (_me_lebal) _me_lebal.Hide();
}

namespace {
void ShowReconnecting(engine::Obj status, bool reconnecting) {
  if (!status) return;
  SetText(status, reconnecting ? "reconnecting\u2026" : "");
  status.SetShown(reconnecting);
}
}  // namespace

void OnlineOpritions::SetOpponentReconnecting(bool reconnecting) { ShowReconnecting(AnemyStatus, reconnecting); }
void OnlineOpritions::SetOwnReconnecting(bool reconnecting) { ShowReconnecting(MeStatus, reconnecting); }

void OnlineOpritions::ShowProblem(const std::string& key, const std::string& message) {
  // Stored before the panel is looked for, so ProblemKey reports the cause even in a scene without
  // one.
  problem_key_ = key;
  if (!MatchProblem) return;
  SetText(MatchProblem.Child("Message"), message);
  MatchProblem.Show();
}

// --- the racers' cards ---

void OnlineOpritions::ReadDocument(const std::string& path, std::function<void(const std::string&)> done) {
  engine::Guarded([&] {
    auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
    // Without a store, done is never called, just as after a failed read. Callers therefore cannot
    // use it as a sign that the request has ended.
    if (!store) return;
    // The continuation is sent to the main thread because the callbacks change widgets and this
    // object's fields.
    store->Root().Child(path).Read().ContinueOn(
        GetWorld().MainThread(),
        Keep([done = std::move(done)](const tasks::Task<std::optional<std::string>>& read) {
          if (!read.IsCompletedSuccessfully() || !read.Result()) return;  // dropped: the card stays as it was
          done(*read.Result());
        }));
  });
}

void OnlineOpritions::ShowCard(const User& user, engine::Obj name, engine::Obj flag, engine::Obj gender,
                               const std::vector<engine::Obj>& names) {
  SetText(name, user.Name);
  ui_access::ShowPicture(flag, Entry(_flags, user.Country));
  ui_access::ShowPicture(gender, GenderIcon(_genders, user.Gender));
  // The further name labels are optional: the own card passes them in, while LoadAnemyData fills
  // the opponent's itself.
  for (engine::Obj o : names) SetText(o, user.Name);
}

void OnlineOpritions::ShowPicture(const std::shared_ptr<engine::Texture>& texture, engine::Obj card,
                                  engine::Obj personal, const std::vector<engine::Obj>& more) {
  // No texture means the pictures already on show stay.
  if (!texture) return;
  ShowTexture(card, texture);
  ShowTexture(personal, texture);
  for (engine::Obj o : more) ShowTexture(o, texture);
}

void OnlineOpritions::LoadMyData(const std::string& ID) {
  if (ID.empty()) return;
  ReadDocument("User/" + ID, [this](const std::string& text) {
    // Text that cannot be parsed becomes a default record, so the card is overwritten with default
    // values rather than kept.
    _me_user = json::ReadOrNone<User>(text).value_or(User{});
    if (_me_lebal) _me_lebal.Show();
    SetText(MeInfoName, _me_user.Name);
    ShowCard(_me_user, _me, _me_flag, _me_gender, _me_names);
    // A chosen avatar is an index into the built-in pictures and needs no further read. Otherwise
    // the photo is in a document of its own and is fetched in a second step.
    if (_me_user.IsThereAvatar) {
      if (auto avatar = Entry(_avatars, _me_user.Avatar))
        ShowPicture(avatar->texture, MeInfoPhoto, _me_personal_image, _me_images);
    } else {
      UpdateProfile(_me_user.ID);
    }
  });
}

void OnlineOpritions::UpdateProfile(const std::string& ID) {
  if (ID.empty()) return;
  ReadDocument("ProfileImage/" + ID, [this](const std::string& text) {
    _me_image_user = json::ReadOrNone<ImageUser>(text).value_or(ImageUser{});
    data___1 = _me_image_user.ImageUserBytes;
    LoadMyImageProfile();
  });
}

bool OnlineOpritions::DecodePhoto(const std::vector<std::uint8_t>& bytes, engine::Texture& texture,
                                  const std::string& whose) {
  std::string why;
  // The side limit goes to the decoder itself, so an oversized photo is refused there and comes
  // back as a failure with its reason.
  auto decoded = media::DecodePng(bytes, &why, kLargestPhotoSide);
  if (!decoded) {
    GetLog().Warning("The " + whose + " photo cannot be shown: " + why);
    return false;
  }
  // Replaces the contents of the existing texture object, so the shared pointer held by the caller
  // stays the same. A failed decode returns earlier and leaves the old picture untouched.
  texture = std::move(*decoded);
  return true;
}

void OnlineOpritions::LoadMyImageProfile() {
  // Stops at the first obstacle: no bytes, empty bytes, then a failed decode. The order keeps the
  // optional from being dereferenced while empty.
  if (!data___1 || data___1->empty() || !DecodePhoto(*data___1, *_me_texture, "own")) return;
  ShowPicture(_me_texture, MeInfoPhoto, _me_personal_image, _me_images);
  GetLog().Info("Image Loaded!");
}

void OnlineOpritions::LoadAnemyData(const std::string& ID) {
  if (ID.empty()) return;
  // Remembered before the read starts so that its answer can be matched. If A is asked for and
  // then B, a late answer for A no longer equals this id and is dropped.
  anemy_card_id_ = ID;
  ReadDocument("User/" + ID, [this, ID](const std::string& text) {
    if (ID != anemy_card_id_) return;  // an older request
    _anemy_user = json::ReadOrNone<User>(text).value_or(User{});
    PutDataInsideView();
    for (engine::Obj o : _anemy_names) SetText(o, _anemy_user.Name);
    GetLog().Info("Anemy Data Loaded");
    // A record without a name leaves the floating label as it was, so no blank label appears over
    // the boat.
    if (!_anemy_user.Name.empty() && _anemy_lebal) _anemy_lebal.Show();
    if (!_anemy_user.IsThereAvatar) {
      UpdateAnemyPhotoProfile(_anemy_user.ID);
      return;
    }
    if (auto avatar = Entry(_avatars, _anemy_user.Avatar))
      ShowPicture(avatar->texture, AnemyInfoPhoto, _anemy_personal_image, _anemy_images);
  });
}

void OnlineOpritions::PutDataInsideView() {
  SetText(AnemyInfoName, _anemy_user.Name);
  ShowCard(_anemy_user, _anemy, _anemy_flag, _anemy_gender, {});
}

void OnlineOpritions::UpdateAnemyPhotoProfile(const std::string& ID) {
  GetLog().Info("Update Anemy Photo Profile!");
  if (ID.empty()) return;
  ReadDocument("ProfileImage/" + ID, [this](const std::string& text) {
    _anemy_image_user = json::ReadOrNone<ImageUser>(text).value_or(ImageUser{});
    data___2 = _anemy_image_user.ImageUserBytes;
    LoadAnemyImageProfile();
  });
}

void OnlineOpritions::LoadAnemyImageProfile() {
  if (!data___2 || data___2->empty() || !DecodePhoto(*data___2, *_anemy_texture, "opponent's")) return;
  ShowPicture(_anemy_texture, AnemyInfoPhoto, _anemy_personal_image, _anemy_images);
  GetLog().Info("Image Anemy Loaded!");
}

void OnlineOpritions::ShowInfoProfile(int _who) {
  // 0 is the own profile and 1 the opponent's; other numbers open nothing.
  if (!profile || (_who != 0 && _who != 1)) return;
  profile->Object().Show();
  if (_who == 1) profile->ShowProfile(_anemy_user, _anemy_image_user.ImageUserBytes, false);
  else profile->ShowProfile(_me_user, _me_image_user.ImageUserBytes, true);
}

void OnlineOpritions::OnPhysicsStep() {
  PlaceLabel(_me_lebal, _me_player);
  if (_anemy_player) PlaceLabel(_anemy_lebal, _anemy_player);
}

void OnlineOpritions::PlaceLabel(engine::Obj label, engine::Obj racer) {
  if (!label || !racer) return;
  // The camera that draws the scene, looked up again only when it stops drawing.
  if (!label_camera_ || !label_camera_->IsRunning()) label_camera_ = GetWorld().FindComponent<engine::Camera>();
  engine::Camera* camera = label_camera_.Get();
  if (!camera) return;
  const engine::Vec3 p = racer.Position();
  // The label sits 1.5 units above the racer's position. When that point is behind the camera it
  // is not moved and keeps its last place.
  if (auto at = CanvasPoint(*camera, {p.x, p.y + 1.5f, p.z})) label.SetPosition({at->x, at->y, 0});
}

// --- voice and emoji ---

void OnlineOpritions::SetRecorder() {
  _me_recorder_boolean = !_me_recorder_boolean;
  // Must be stored together with the flag, because OnFrame reads the setting back and would
  // otherwise undo the switch on the next frame. 1 means muted.
  GetWorld().GetSettings().SetInt(kRecorderKey, _me_recorder_boolean ? 1 : 0);
  if (_me_phi_recorder) _me_phi_recorder.SetShown(_me_recorder_boolean);
  // Recording is the opposite of muted. Setting it here spares the wait for the next frame.
  if (multiplayer_) multiplayer_->SetRecording(!_me_recorder_boolean);
  GetLog().Info("Recorder = " + std::to_string(_me_recorder_boolean ? 1 : 0));
}

void OnlineOpritions::MuteAnemy() {
  // True means audible here, so the first call turns it false, disables the speaker and shows the
  // _anemy_phi mark.
  _anemy_mute = !_anemy_mute;
  if (_anemy_player)
    if (auto copy = _anemy_player.GetComponent<Anemy>(); copy && copy->MySpeaker) copy->MySpeaker->SetEnabled(_anemy_mute);
  if (_anemy_phi) _anemy_phi.SetShown(!_anemy_mute);
}

void OnlineOpritions::SendEmoji(int _put) {
  // Fetched anew on each call so that a replaced racer object is followed.
  if (_me_player) _me_RPC = _me_player.GetComponent<PlayerRPC>();
  if (_me_RPC) _me_RPC->Emoji(_put);
}
