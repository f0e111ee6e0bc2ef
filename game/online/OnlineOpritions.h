#pragma once
// The match controller of the race scene ("Online Op"): once matchmaking has
// put the player in a room and the racers exist, it runs the race around
// them: the countdown, the steering controls, the progress map, the rules
// that end the race, the result panels, the paid revive, the settings panel,
// the microphone and the opponent's voice level, the emoji, the two racers'
// cards, and the ways back to the menu.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/profile_viewer.h"
#include "game/shell/records.h"
#include "platform/engine/engine.h"

class Emojes;
class Me;
class MuiltyplayerMode;
class PlayerRPC;
namespace net {
class Multiplayer;
}  // namespace net
namespace input {
class DynamicJoystick;
class FixedJoystick;
}  // namespace input

// How the race ended on this device.
enum class RaceResult { kNone, kWin, kLose, kGone };

class OnlineOpritions : public engine::Component {
 public:
  // --- the match ---
  engine::Ref<engine::Animator> MapInfo, MeInfo, AnemyInfo, LookingForAdviseray;
  engine::Obj Me_Point, Anemy_Point;  // the two markers of the progress map
  engine::Obj Win, Lose;              // the result panels
  bool MatchStarting = false;
  engine::Ref<engine::Animator> MatchTimer;  // the countdown display
  engine::Obj CameraReserve;
  engine::Ref<MuiltyplayerMode> _muiltyplayer;
  engine::Obj DimoundText, FishText;
  int FishColect = 0;
  engine::Ref<input::DynamicJoystick> DJ;
  engine::Ref<input::FixedJoystick> FJ;
  engine::Ref<engine::Animator> RLJ;  // the left/right buttons
  engine::Ref<engine::Animator> ReviveButton;
  engine::Obj Timer_Fill;
  engine::Obj _me_player, _anemy_player;
  engine::Ref<PlayerRPC> _me_RPC;
  engine::Ref<engine::Animator> OnlineSettingsButton;
  bool AnemyRichTheEndline = false;
  bool EndLine = false;
  User UpdateInfo;
  float Diraction = 0;

  // --- voice and emoji ---
  bool _me_recorder_boolean = false;  // muted, as stored on the previous frame
  engine::Obj _me_phi_recorder, _me_recorder_cover;
  std::shared_ptr<engine::Sprite> _me_red_recorder_cover, _me_white_black_recorder_cover;
  float _anemy_voice_range = 0;
  engine::Obj _anemy_audio_range;
  bool _anemy_mute = true;  // the opponent is audible
  engine::Obj _anemy_phi;
  engine::Ref<Emojes> MeEmoji, AnemyEmoji;

  // --- the racers' cards ---
  engine::Obj MeInfoName, MeInfoPhoto, AnemyInfoName, AnemyInfoPhoto;
  std::vector<std::shared_ptr<engine::Sprite>> _genders, _flags, _avatars;
  engine::Obj _me_lebal, _anemy_lebal;
  engine::Obj _me, _anemy;
  std::vector<engine::Obj> _me_names, _anemy_names;
  engine::Obj _me_personal_image, _anemy_personal_image;
  std::vector<engine::Obj> _me_images, _anemy_images;
  engine::Obj _me_gender, _anemy_gender, _me_flag, _anemy_flag;
  User _me_user, _anemy_user;
  ImageUser _me_image_user, _anemy_image_user;
  engine::Ref<ProfileViewer> profile;  // the profile viewer panel

  // --- beyond the race itself ---
  engine::Obj AnemyStatus;     // "reconnecting…" on the opponent's card while its link is down
  engine::Obj MeStatus;        // the same on the own card while this device's link is down
  engine::Obj MatchProblem;    // why the race cannot go on, with the way back to the menu

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

  void MatchStart();
  engine::Routine _starting_match();
  void ImWin();
  void ImLose();
  void SetDir(float _set);
  void ReviveCharacter();
  void ShowOnlineSettings();
  void DisconnectionAndLeave();
  void Cancel();
  void BackToHome();
  void LeaveMatch();
  void LeaveRoomNow();
  void LoadData();
  // Applies `change` to the own record and stores it; a new load follows.
  void SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done = {});

  // Cards.
  void LoadMyData(const std::string& ID);
  void LoadAnemyData(const std::string& ID);
  void PutDataInsideView();
  void UpdateProfile(const std::string& ID);
  void LoadMyImageProfile();
  void UpdateAnemyPhotoProfile(const std::string& ID);
  void LoadAnemyImageProfile();
  void ShowInfoProfile(int _who);

  // Voice and emoji.
  void SetRecorder();
  void MuteAnemy();
  void SendEmoji(int _put);

  // The opponent says it finished ("AnemyWin", "SetAnemyRichTheEndline"):
  // believed only while the race runs and when it could be true; a refused
  // claim is logged and the race goes on.
  bool AcceptOpponentFinish();
  // The one count of this race: true for the first result panel shown, false after.
  bool TakeResultCount();
  // The opponent's link is down (its seat is kept) or back.
  void SetOpponentReconnecting(bool reconnecting);
  void SetOwnReconnecting(bool reconnecting);
  // Shows why the race cannot go on, with the way back to the menu.
  void ShowProblem(const std::string& key, const std::string& message);

  // What the race came to, for the bots and the result line.
  RaceResult Result() const { return result_; }
  double RaceSeconds() const;  // game time since the countdown ended (0 before)
  const std::string& ProblemKey() const { return problem_key_; }
  float VoiceLevelMax() const { return voice_level_max_; }

 private:
  engine::Routine _start_match();
  void ShowResult(RaceResult result);
  void ShowSteering(int mode);
  void ShowCard(const User& user, engine::Obj name, engine::Obj flag, engine::Obj gender, const std::vector<engine::Obj>& names);
  void ShowPicture(const std::shared_ptr<engine::Texture>& texture, engine::Obj card, engine::Obj personal,
                   const std::vector<engine::Obj>& more);
  // Reads `path` and hands the text to `done` on the main thread; a failed read is dropped.
  void ReadDocument(const std::string& path, std::function<void(const std::string&)> done);
  void PlaceLabel(engine::Obj label, engine::Obj racer);
  // The local racer's `Me`, looked up again only when the racer object changes.
  Me* LocalRacer();
  // Decodes a racer's photo (size-capped) into `texture`; false, logged as `whose` photo, when it cannot be shown.
  bool DecodePhoto(const std::vector<std::uint8_t>& bytes, engine::Texture& texture, const std::string& whose);

  bool showOnlineSettings = false;
  bool leaveroom = false;
  std::optional<std::vector<std::uint8_t>> data___1, data___2;
  std::shared_ptr<engine::Texture> _me_texture, _anemy_texture;
  std::optional<User> own_copy_ = User{};  // the round trip's working copy
  ProfileRoundTrip round_trip_{*this, own_copy_};
  RaceResult result_ = RaceResult::kNone;
  bool result_counted_ = false;
  double match_started_at_ = -1;
  std::string anemy_card_id_;  // the id whose card was last asked for
  std::string problem_key_;
  float voice_level_max_ = 0;
  engine::Ref<engine::Camera> label_camera_;  // the camera the floating names are placed for
  engine::Ref<Me> me_racer_;
  net::Multiplayer* multiplayer_ = nullptr;  // the world's multiplayer service, taken on creation
  std::optional<bool> face_muted_;            // the microphone button's face shows this state
};
