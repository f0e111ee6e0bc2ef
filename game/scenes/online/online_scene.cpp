// The race scene "MuiltyplayerMode": the course, the waiting camera, the
// run's HUD (counters and steering controls), the match controller "Online
// Op" and every widget it drives.

#include <string>

#include "game/online/CourseWindow.h"
#include "game/online/DatabaseOnline.h"
#include "game/online/Emojes.h"
#include "game/online/OnlineOpritions.h"
#include "game/scenes/profile_viewer_panel.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/scenes.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/countdown_label.h"
#include "game/shell/shown_while.h"
#include "game/social/WinOrLose.h"
#include "platform/input/hold_button.h"
#include "platform/input/joystick.h"

namespace scenes {

using engine::Obj;
using engine::World;

namespace {

const engine::Color kCard{0.08f, 0.12f, 0.18f, 0.85f};
const engine::Color kBright{1, 1, 1, 1};

// `target` shows while the animator's bool `parameter` is true (or false, with `while_true` false).
engine::Ref<engine::Animator> ShownByBool(Obj holder, Obj target, const char* parameter, bool while_true = true) {
  // The animator and the shown_while component sit on `holder`, not on the target, so hiding the
  // target does not hide what has to bring it back. Callers therefore pass two different objects.
  auto animator = ui::Animated(holder);
  holder.AddComponent<shown_while>([&](shown_while& s) {
    s.animator = animator;
    s.target = target;
    // The name is copied into a string that the lambda owns, so it does not depend on the caller's
    // pointer. With `while_true` false, a bool that is false compares equal and the target shows.
    std::string name = parameter;
    s.shown = [name, while_true](const engine::Animator& a) { return a.GetBool(name) == while_true; };
  });
  return animator;
}

Obj Label(World& world, Obj parent, const char* name, const std::string& text, engine::Vec2 at, int size,
          float width = 400) {
  // The box is 1.6 times the text size high, so size 30 gets 48 units and size 140 gets 224.
  Obj o = ui::Text(world, parent, name, text, at, size, width, size * 1.6f);
  o.Require<engine::Label>().color = kBright;
  return o;
}

Obj Photo(World& world, Obj parent, const char* name, engine::Vec2 at, float side) {
  Obj o = world.CreateObject(name, parent);
  o.SetPosition({at.x, at.y, 0});
  o.AddComponent<engine::Widget>([&](engine::Widget& w) {
    w.width = side;
    w.height = side;
    // The photo takes no taps of its own, so a tap on it can reach the card beneath, which opens
    // the profile viewer.
    w.raycast_target = false;
  });
  o.AddComponent<engine::RawImage>([](engine::RawImage& r) { r.color = {1, 1, 1, 1}; });
  return o;
}

// One racer's card: picture, name, flag and gender icon; returns the card.
struct Card {
  Obj root, name, photo, flag, gender;
};
// Everything is placed relative to the card's centre `x`. With 270 the 500 wide card spans 20 to
// 520 and its photo is centred at 100; with 810 it spans 560 to 1060, so the two cards do not
// touch.
Card RacerCard(World& world, Obj parent, const char* name, float x) {
  Card c;
  c.root = ui::Panel(world, parent, name, {x, 300}, 500, 170, kCard, false);
  c.photo = Photo(world, c.root, "Photo", {x - 170, 300}, 130);
  c.name = Label(world, c.root, "Name", "", {x + 60, 270}, 36, 300);
  c.flag = ui::Panel(world, c.root, "Flag", {x + 20, 335}, 60, 40, kBright, false);
  c.gender = ui::Panel(world, c.root, "Gender", {x + 100, 335}, 40, 40, kBright, false);
  return c;
}

// A bubble of the six faces.
engine::Ref<Emojes> Bubble(World& world, Obj parent, const char* name, engine::Vec2 at) {
  // The order is shared with the emoji buttons in BuildOnlineScene, which send the index of a
  // face. Both lists must change together, or a player would see a different face from the one
  // sent.
  static const char* kFaces[scenes::online::kEmojiFaces] = {":)", ":D", ":(", ":O", "<3", ";)"};
  Obj bubble = ui::Panel(world, parent, name, at, 140, 110, {1, 1, 1, 0.95f}, false);
  std::vector<Obj> faces;
  for (int i = 0; i < scenes::online::kEmojiFaces; ++i) {
    // The faces lie on top of one another at the bubble's centre, so all start hidden and a face's
    // place in the list is its number.
    Obj face = ui::Text(world, bubble, "Face" + std::to_string(i), kFaces[i], at, 56, 140, 110);
    face.Require<engine::Label>().align = engine::TextAlign::Centered;
    face.Hide();
    faces.push_back(face);
  }
  auto emojes = bubble.AddComponent<Emojes>([&](Emojes& e) { e.EmojesFaces = faces; });
  bubble.Hide();
  return emojes;
}

// A sprite of one colour.
std::shared_ptr<engine::Sprite> Plain(const std::string& name, engine::Color color) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = name;
  sprite->color = color;
  return sprite;
}

// Index 0 is female and index 1 is male. The controller gets the list in this order, while the
// profile viewer is given the two the other way round.
std::vector<std::shared_ptr<engine::Sprite>> GenderSprites() {
  return {Plain("Female", {0.93f, 0.45f, 0.62f, 1}), Plain("Male", {0.3f, 0.55f, 0.95f, 1})};
}

Obj ResultPanel(World& world, Obj parent, const char* name, const std::string& title, engine::Ref<OnlineOpritions> op,
                bool win) {
  // Both results use the same place and layout; `win` tells the WinOrLose component which of them
  // it belongs to. The panel is hidden after its parts are in place, and its button leads back
  // through the controller.
  Obj panel = ui::Panel(world, parent, name, {540, 900}, 900, 560, kCard);
  Label(world, panel, "Title", title, {540, 800}, 72, 800).Require<engine::Label>().align = engine::TextAlign::Centered;
  ui::Button(world, panel, scenes::online::kMenuButton, "Menu", {540, 1040}, [op] { op->BackToHome(); }, 420, 130);
  panel.AddComponent<WinOrLose>([&](WinOrLose& w) {
    w.Win = win;
    w.OP = op;
  });
  panel.Hide();
  return panel;
}

}  // namespace

// Builds the course, cameras and HUD first, then the controller, and then each widget group,
// storing the handles in the controller as it goes. Listeners capture `op` by value, so they stay
// usable after this function returns.
void BuildOnlineScene(World& world) {
  namespace names = scenes::online;
  auto course = names::BuildRaceCourse(world);

  // The camera the player sees while the room fills; the racer brings its own.
  Obj waiting = world.CreateObject("Main Camera");
  waiting.SetPosition({0, 2.6f, -5.5f});
  waiting.SetRotation(engine::Quat::Euler(16, 0, 0));
  waiting.AddComponent<engine::Camera>();
  // The reserve has the same position and tilt as the waiting camera, so changing from one to the
  // other does not move the view. It starts hidden and is handed to the controller; keep the two
  // poses equal.
  Obj reserve = world.CreateObject("CameraReserve");
  reserve.SetPosition({0, 2.6f, -5.5f});
  reserve.SetRotation(engine::Quat::Euler(16, 0, 0));
  reserve.AddComponent<engine::Camera>();
  reserve.Hide();

  Obj canvas = ui::Canvas(world);
  run::RunHud hud = run::BuildRunHud(world, canvas);
  // The HUD is the one built for the ordinary run, so its Start button has to be put away: the
  // player does not start the race by hand.
  hud.start_button.Hide();
  Obj root = world.CreateObject(names::kRaceHud, canvas);

  Obj op_object = world.CreateObject("Online Op");
  world.CreateObject("DatabaseOnline").AddComponent<DatabaseOnline>();
  auto op = op_object.AddComponent<OnlineOpritions>();
  // The course is built before the controller exists, so it learns of it here and not while being
  // built.
  course->Op = op;
  op->CameraReserve = reserve;
  op->FishText = hud.fish_text;
  op->DimoundText = hud.diamond_text;
  op->DJ = hud.dynamic_joystick.GetComponent<input::DynamicJoystick>();
  op->FJ = hud.fixed_joystick.GetComponent<input::FixedJoystick>();
  op->RLJ = ShownByBool(root, hud.arrows, "Set");
  // Pressing right calls SetDir(1) and pressing left SetDir(-1), while releasing calls SetDir(0).
  // The steering thus depends on both the press and the release being wired.
  for (auto [button, dir] : {std::pair{hud.right_button, 1.0f}, std::pair{hud.left_button, -1.0f}}) {
    auto& hold = button.Require<input::HoldButton>();
    hold.on_press.AddListener([op, dir = dir] { op->SetDir(dir); });
    hold.on_release.AddListener([op] { op->SetDir(0); });
  }

  // The cards, the looking-for-an-opponent panel and the progress map.
  Card me = RacerCard(world, root, "MeInfo", 270);
  Card anemy = RacerCard(world, root, "AnemyInfo", 810);
  // Each panel gets a holder object of its own because they all use the bool name "Set". On a
  // shared animator one change would switch all of them together.
  op->MeInfo = ShownByBool(world.CreateObject("MeInfoSet", root), me.root, "Set");
  op->AnemyInfo = ShownByBool(world.CreateObject("AnemyInfoSet", root), anemy.root, "Set");
  me.root.Hide();
  anemy.root.Hide();
  op->MeInfoName = me.name;
  op->MeInfoPhoto = me.photo;
  op->_me_flag = me.flag;
  op->_me_gender = me.gender;
  op->AnemyInfoName = anemy.name;
  op->AnemyInfoPhoto = anemy.photo;
  op->_anemy_flag = anemy.flag;
  op->_anemy_gender = anemy.gender;
  op->AnemyStatus = Label(world, anemy.root, "AnemyStatus", "", {810, 410}, 30, 480);
  op->AnemyStatus.Hide();
  op->MeStatus = Label(world, me.root, "MeStatus", "", {270, 410}, 30, 480);
  op->MeStatus.Hide();
  op->_genders = GenderSprites();
  op->_flags = CountryFlags();
  op->_avatars = AvatarPictures();

  Obj looking = ui::Panel(world, root, "LookingForAdviseray", {540, 900}, 900, 220, kCard, false);
  Label(world, looking, "Text", "Looking for an opponent...", {540, 900}, 44, 860).Require<engine::Label>().align =
      engine::TextAlign::Centered;
  looking.Hide();
  // The condition is turned round here: the panel shows while "Set" is false, so the controller
  // has to set the bool to true to take it away.
  op->LookingForAdviseray = ShownByBool(world.CreateObject("LookingSet", root), looking, "Set", false);

  Obj map = ui::Panel(world, root, "Map", {1030, 960}, 16, 244, {1, 1, 1, 0.4f}, false);
  map.SetRotation(engine::Quat::Euler(0, 0, 180));  // the start at the bottom, the finish at the top
  op->Me_Point = ui::Panel(world, map, "MePoint", {1030, 960}, 34, 34, {0.95f, 0.75f, 0.2f, 1}, false);
  op->Anemy_Point = ui::Panel(world, map, "AnemyPoint", {1030, 960}, 26, 26, {0.9f, 0.3f, 0.3f, 1}, false);
  // Half of the map's 244 units is 122, so -121.9 puts a marker just inside one end. The half turn
  // above brings that end to the bottom, and progress is a move towards +121.9.
  op->Me_Point.SetLocalPosition({0, -121.9f, 0});
  op->Anemy_Point.SetLocalPosition({0, -121.9f, 0});
  op->MapInfo = ShownByBool(world.CreateObject("MapSet", root), map, "Set");
  map.Hide();

  // The floating names over the boats.
  op->_me_lebal = ui::Panel(world, root, "MeLabel", {540, 1000}, 260, 56, {0, 0, 0, 0.45f}, false);
  op->_me = Label(world, op->_me_lebal, "Name", "", {540, 1000}, 30, 260);
  op->_me.Require<engine::Label>().align = engine::TextAlign::Centered;
  op->_me_lebal.Hide();
  op->_anemy_lebal = ui::Panel(world, root, "AnemyLabel", {540, 1000}, 260, 56, {0, 0, 0, 0.45f}, false);
  op->_anemy = Label(world, op->_anemy_lebal, "Name", "", {540, 1000}, 30, 260);
  op->_anemy.Require<engine::Label>().align = engine::TextAlign::Centered;
  op->_anemy_lebal.Hide();

  // The countdown.
  Obj timer = Label(world, root, "MatchTimer", "3", {540, 700}, 140, 400);
  timer.Require<engine::Label>().align = engine::TextAlign::Centered;
  timer.AddComponent<countdown_label>();
  // Here the animator sits on the label itself, beside countdown_label, and not on a separate
  // holder as with the panels switched by "Set".
  op->MatchTimer = ui::Animated(timer);
  timer.Hide();

  // The paid revive and the knock-out bar.
  Obj revive = ui::Button(world, root, names::kReviveButton, "Revive: 2 diamonds", {540, 1250}, [op] { op->ReviveCharacter(); },
                          560, 130);
  Obj revive_holder = world.CreateObject("ReviveSet", root);
  op->ReviveButton = ui::Animated(revive_holder);
  // Wired by hand because ShownByBool tests a bool, while this button depends on the integer
  // "time_end" and shows when it is exactly 1.
  revive_holder.AddComponent<shown_while>([&](shown_while& s) {
    s.animator = op->ReviveButton;
    s.target = revive;
    s.shown = [](const engine::Animator& a) { return a.GetInt("time_end") == 1; };
  });
  revive.Hide();
  // The knock-out bar runs down under the revive button while it is offered.
  op->Timer_Fill = ui::Panel(world, revive, "Timer_Fill", {540, 1345}, 560, 22, {0.95f, 0.3f, 0.25f, 1}, false);

  // Voice: the microphone switch and its muted mark, the opponent's level bar and its silencer.
  Obj recorder = ui::Button(world, root, names::kRecorderButton, "Mic", {90, 1180}, [op] { op->SetRecorder(); }, 130, 130);
  op->_me_recorder_cover = recorder;
  op->_me_red_recorder_cover = Plain("MicLive", {0.9f, 0.25f, 0.2f, 1});
  op->_me_white_black_recorder_cover = Plain("MicMuted", {0.85f, 0.85f, 0.85f, 1});
  // The stroke across the microphone is left visible, whereas the one across the opponent's voice
  // button is hidden below. The race thus opens looking muted on this side and audible on the
  // other, which the controller's starting state must match.
  op->_me_phi_recorder = ui::Panel(world, recorder, "Muted", {90, 1180}, 110, 12, {0, 0, 0, 1}, false);
  op->_me_phi_recorder.SetRotation(engine::Quat::Euler(0, 0, 45));
  Obj mute = ui::Button(world, root, names::kMuteButton, "Voice", {990, 460}, [op] { op->MuteAnemy(); }, 150, 90);
  op->_anemy_phi = ui::Panel(world, mute, "Silenced", {990, 460}, 120, 10, {0, 0, 0, 1}, false);
  op->_anemy_phi.Hide();
  // The height starts at 0, so the bar is invisible until the controller gives it a level.
  op->_anemy_audio_range = ui::Panel(world, root, "AnemyVoiceLevel", {1070, 300}, 9.5404f, 0, {0.3f, 0.9f, 0.4f, 1}, false);

  // Emoji: the buttons and a bubble under each card.
  for (int i = 0; i < names::kEmojiFaces; ++i) {
    static const char* kFaces[names::kEmojiFaces] = {":)", ":D", ":(", ":O", "<3", ";)"};
    // Six buttons 120 wide and 150 apart leave gaps of 30. The centres run from 165 to 915 and the
    // row from 105 to 975, which centres it on the 1080 wide screen.
    ui::Button(world, root, "Emoji" + std::to_string(i), kFaces[i], {static_cast<float>(165 + i * 150), 560},
               [op, i] { op->SendEmoji(i); }, 120, 90);
  }
  op->MeEmoji = Bubble(world, root, "MeEmoji", {270, 680});
  op->AnemyEmoji = Bubble(world, root, "AnemyEmoji", {810, 680});

  // The settings panel: give up, leave, close.
  Obj settings = ui::Panel(world, root, "OnlineSettings", {540, 960}, 800, 640, kCard);
  ui::Button(world, settings, "GiveUp", "Give up", {540, 820}, [op] { op->DisconnectionAndLeave(); }, 520, 130);
  ui::Button(world, settings, "LeaveRace", "Leave", {540, 980}, [op] { op->Cancel(); }, 520, 130);
  // Closing calls the same method as the "..." button that opens the panel, so ShowOnlineSettings
  // has to work as a switch in both directions.
  ui::Button(world, settings, "CloseSettings", "Close", {540, 1140}, [op] { op->ShowOnlineSettings(); }, 520, 130);
  settings.Hide();
  op->OnlineSettingsButton = ShownByBool(world.CreateObject("SettingsSet", root), settings, "Set");
  ui::Button(world, root, "OnlineSettingsButton", "...", {1000, 90}, [op] { op->ShowOnlineSettings(); }, 110, 110);

  // The results, and why a race cannot go on.
  op->Win = ResultPanel(world, root, names::kWinPanel, "You won!", op, true);
  op->Lose = ResultPanel(world, root, names::kLosePanel, "You lost", op, false);
  // The message is built empty, so a text has to be set before the panel is shown. Its button uses
  // the same Cancel as "Leave" in the settings panel.
  op->MatchProblem = ui::Panel(world, root, names::kMatchProblem, {540, 900}, 900, 560, kCard);
  Label(world, op->MatchProblem, "Message", "", {540, 820}, 40, 820).Require<engine::Label>().align =
      engine::TextAlign::Centered;
  ui::Button(world, op->MatchProblem, "BackToMenu", "Back to the menu", {540, 1040}, [op] { op->Cancel(); }, 560, 130);
  op->MatchProblem.Hide();

  // A tap on a racer's card opens the profile viewer on that racer.
  op->profile = BuildProfileViewerPanel(world, root, {GenderSprites()[1], GenderSprites()[0]});
  // The argument says whose profile to open: 0 for the player's own card, 1 for the opponent's.
  OpenOnTap(me.root, [op] { op->ShowInfoProfile(0); });
  OpenOnTap(anemy.root, [op] { op->ShowInfoProfile(1); });
}

}  // namespace scenes
