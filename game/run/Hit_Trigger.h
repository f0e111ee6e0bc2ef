#pragma once
// The trigger dispatch: on the boat it turns contacts with tagged objects into
// pickups and hits; on an animal's detection volume it wakes the animal or
// aims the creature at the boat. The online race routes the same contacts to
// the local racer.

#include "platform/engine/engine.h"

class CharacterScript;
class buffalo;
class vorkan_script;
class RacerHooks;
class OpponentHooks;

class Hit_Trigger : public engine::Component {
 public:
  engine::Ref<CharacterScript> B_M;      // the boat controller
  bool Animal = false;                   // this is an animal's detection volume
  bool Bufflo = false;                   // the animal is a buffalo
  bool Vorkan = false;                   // the animal is the creature
  engine::Ref<buffalo> BuffloAnimator;   // the buffalo to wake
  engine::Ref<vorkan_script> VorkanScript;  // the creature to aim
  engine::Ref<RacerHooks> MeScript;              // the local racer (online)
  engine::Ref<OpponentHooks> AnemyScript;        // the opponent's racer (online)
  bool hit = false;                      // a roadblock was hit

  void OnTriggerEnter(engine::Obj other) override;

 private:
  void AnimalContact(engine::Obj other);
  void OnlineContact(engine::Obj other);
  void RunContact(engine::Obj other);

  bool f = false;  // the creature has been aimed once
};
