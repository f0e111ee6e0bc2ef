/*
 * Lays out the start-up screen from back to front, river, logo, panel and texts, then creates the
 * controller that is handed the text objects and the tip lists.
 */
#include "game/scenes/scenes.h"
#include "game/scenes/start/tips.h"
#include "game/scenes/title/title_art.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/FixGUITextCS.h"
#include "game/shell/master_script.h"

namespace scenes {

void BuildStartScene(engine::World& world) {
  // The logo over the river at dawn, the tip on a panel under it.
  BuildDawnRiver(world, false);
  engine::Obj canvas = ui::Canvas(world, "Start Canvas");
  BuildLogo(world, canvas, {540, 330}, 520);
  ui::Panel(world, canvas, "TipPanel", {540, 900}, 960, 480, {1, 1, 1, 0.92f}, false);
  engine::Obj heading = ui::Text(world, canvas, "Do You Know", "", {540, 760}, 56, 900, 90);
  auto heading_text = heading.AddComponent<FixGUITextCS>();
  engine::Obj words = ui::Text(world, canvas, "Words", "", {540, 960}, 44, 900, 300);
  words.AddComponent<FixGUITextCS>();
  engine::Obj loading = ui::Text(world, canvas, "Loading", "...", {540, 1600}, 40);

  // Comes after the texts because its fields refer to them. The heading is passed as its
  // FixGUITextCS component, while the tip and loading texts are passed as plain objects.
  world.CreateObject("Master").AddComponent<master_script>([&](master_script& m) {
    m.Words = words;
    m.do_u_know = heading_text;
    m.stanse_ar = StartTipsArabic();
    m.stanse_en = StartTipsEnglish();
    m.do_you_know = DoYouKnowHeading();
    m.loading_screen = loading;
  });
}

}  // namespace scenes
