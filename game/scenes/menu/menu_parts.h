#pragma once
// The pieces of the main menu's content, one builder per window, sharing
// the menu's controllers through MenuParts.

#include "game/scenes/single_player.h"
#include "platform/engine/engine.h"

class VorkanAuth;
class Database;

namespace scenes {

// The heights of the menu's two rows of secondary buttons, above the run's
// Start button at the bottom centre.
inline constexpr float kMenuUpperRow = 1400, kMenuLowerRow = 1540;

struct MenuParts {
  engine::Obj menu;              // the main menu's root
  engine::Ref<VorkanAuth> auth;  // the authentication controller
  engine::Ref<Database> database;
  // The menu's buttons that open its windows, made before every window so
  // that an open window lies over them; each window's builder wires its own.
  engine::Obj settings_button, gift_button;
};

// The error box "ErrorBox" with its 17 panels (hidden until an error is raised).
void BuildErrorBox(engine::World& world, SinglePlayerScene& scene);
// The sign-in window and the two sign-up forms, wired to the authentication controller.
void BuildSignInForms(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);
// The loading overlay with its tips and icon.
void BuildLoadingOverlay(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);
// The settings window with the sound switches (and the audio manager), the
// control-mode chooser and the sign-out button.
void BuildSettingsWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);
// The gift-card window and the panel of the card pictures.
void BuildGiftWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);

// The friends window with the send form, opened by the menu's "Friends" button.
void BuildFriendsWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);
// The profile viewer, opened on the own profile by the menu's picture.
void BuildProfileViewer(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);

// The invitation popup, shown by the profile controller when an invitation waits.
void BuildInvitationPopup(engine::World& world, SinglePlayerScene& scene, MenuParts& parts);

}  // namespace scenes
