#pragma once
// A world holding one dressed character built from the menu's own content,
// for tests of the appearance components.

#include <algorithm>
#include <filesystem>
#include <vector>

#include "game/appearance/FullCharacterSkinning.h"
#include "game/scenes/appearance/appearance_parts.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/engine/engine.h"
#include "tests/support/log_recorder.h"

namespace appearance_test {

inline constexpr double kFrame = 1.0 / 60;

// Indices of the shown objects of `list`.
inline std::vector<int> ShownIndices(const std::vector<engine::Obj>& list) {
  std::vector<int> out;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].IsShown()) out.push_back(static_cast<int>(i));
  return out;
}

class CharacterWorld {
 public:
  explicit CharacterWorld(std::filesystem::path data_folder = {}) : world(engine::WorldOptions{1, data_folder}) {}

  // Builds the character (online: an online racer's) and runs its first frame.
  engine::Ref<FullCharacterSkinning> Build(bool online = false) {
    {
      engine::World::Construction scope(world);
      full = scenes::BuildCharacterLook(world, world.CreateObject("Character"), online);
    }
    world.Step(kFrame);
    return full;
  }
  Character1_Skinning& Body() { return *full->body; }
  engine::Settings& Settings() { return world.GetSettings(); }
  // How many redraws of the single-player branch have run.
  std::size_t Redraws() const { return CountPart("Gender is "); }
  std::size_t CountPart(std::string_view part) const {
    auto entries = test_support::Logged(world).Entries();
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const engine::LogEntry& e) {
      return e.text.rfind(part, 0) == 0;
    }));
  }

  engine::World world;
  engine::Ref<FullCharacterSkinning> full;
};

// Resets the static holders around each test.
class StaticsReset : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }
};

}  // namespace appearance_test
