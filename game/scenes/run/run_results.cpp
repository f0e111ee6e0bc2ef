/*
 * Copies the boat's counters every frame, since they vanish with it at the reload, then shows them
 * in the menu.
 */
#include "game/scenes/run/run_results.h"

#include <algorithm>
#include <cmath>

#include "game/scenes/captions.h"
#include "game/shell/PlayerSet.h"

namespace scenes::run {

void RunResults::OnFrame() {
  const CharacterScript* script = boat.Get();
  if (!script || !PlayerSet::GameStart) return;
  if (!started_) {
    // Kept only from the first moving frame, so a scene left before its run starts carries no
    // record over.
    started_ = true;
    Object().DontDestroyOnLoad();
  }
  fish = script->FishColecte;
  diamonds = script->DiomundColecte;
  // Drifting back never lowers the distance.
  distance = std::max(distance, script->Object().Position().z);
}

void LastRunPanel::OnFirstFrame() {
  for (const engine::Ref<RunResults>& r : GetWorld().FindComponents<RunResults>()) {
    const RunResults* record = r.Get();
    // Skips a record whose boat still exists.
    if (!record || !record->Finished()) continue;
    if (engine::Label* l = fish.Get()) l->text = std::to_string(record->fish);
    if (engine::Label* l = diamonds.Get()) l->text = std::to_string(record->diamonds);
    if (engine::Label* l = distance.Get())
      l->text = std::to_string(static_cast<int>(std::lround(record->distance))) + " " + ui::Caption(GetWorld(), "m");
    panel.Show();
    record->Object().Destroy();
    return;
  }
}

}  // namespace scenes::run
