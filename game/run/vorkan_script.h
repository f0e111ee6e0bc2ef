#pragma once
// The river creature. In the single-player run it lies in wait on a segment,
// swims toward the boat when it comes close, speeds up as the run gets
// harder and overturns the boat when its attack point meets the boat's hit
// point. In the online race it chases the local racer and opens its hit
// volume. Each frame schedules one step 2 s of game time later.

#include "platform/engine/engine.h"

class CharacterScript;
class opritions;

class vorkan_script : public engine::Component {
 public:
  engine::Obj player;                   // the target: "BOAT", or the racer that was detected
  engine::Ref<CharacterScript> b_m;     // the boat controller (single-player)
  float speed = 0;                      // forward speed, copied from the run manager each step
  engine::Ref<engine::Animator> an;        // int "doing": 1 chase, 2 attack, 3 retreat
  engine::Ref<engine::Animator> an_audio;  // int "walk": 1 chase, 2 attack, 3 the boat overturned
  engine::Obj point_1;                  // the creature's attack point
  engine::Obj point2;                   // the boat's hit point "Point1"
  engine::Obj HitBox;                   // the hit volume of the online race
  float Distans = 0;                    // the last online distance to the target

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Routine StepLater();
  void SinglePlayerStep();
  void OnlineStep();
  engine::Vec3 TargetPoint() const;

  engine::Ref<opritions> OP;
  bool attack = false;
  engine::Vec3 player_pos{};
};
