/*
 * Sorts trigger contacts by the tag of the other object and passes them on. A detection volume is
 * handled first, whatever the game mode; otherwise PlayerSet::MuiltyPlayerStart chooses between
 * the online racers and the single-player boat.
 */
#include "game/run/Hit_Trigger.h"

#include "game/run/CharacterScript.h"
#include "game/run/buffalo.h"
#include "game/run/vorkan_script.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/race_hooks.h"

void Hit_Trigger::OnTriggerEnter(engine::Obj other) {
  engine::Guarded([&] {
    if (Animal) AnimalContact(other);
    else if (PlayerSet::MuiltyPlayerStart) OnlineContact(other);
    else RunContact(other);
  });
}

void Hit_Trigger::AnimalContact(engine::Obj other) {
  if (Bufflo) {
    if (other.CompareTag("Player")) BuffloAnimator->Walk = true;
  } else if (Vorkan && other.CompareTag("Player") && !f) {
    // The flag f makes this a one-time assignment: later contacts leave the target alone.
    VorkanScript->player = other;
    f = true;
  }
}

void Hit_Trigger::OnlineContact(engine::Obj other) {
  // Hits count only for the enabled local racer; for the opponent's boat, pickups are just hidden.
  const bool local = MeScript && MeScript->Enabled();
  if (other.CompareTag("roadblock")) {
    if (local) {
      MeScript->Hitted("roadblock");
      hit = true;
    }
  } else if (other.CompareTag("side")) {
    if (local) MeScript->Hitted("side");
  } else if (other.CompareTag("Harp")) {
    if (local) MeScript->Harp(other);
    else other.Hide();
  } else if (other.CompareTag("Fish")) {
    if (local) {
      MeScript->Fish(other);
    } else {
      other.Hide();  // the opponent's boat took it
      if (AnemyScript->FishTake) AnemyScript->FishTake->Play();
    }
  }
}

void Hit_Trigger::RunContact(engine::Obj other) {
  if (other.CompareTag("roadblock")) {
    B_M->hited(other);
    hit = true;
  } else if (other.CompareTag("side")) {
    // A side contact ends the run for good, while a roadblock goes through hited, which can offer
    // a revive.
    B_M->Atacked();
  } else if (other.CompareTag("Harp")) {
    GetLog().Info("Harp");
    B_M->HarpTake(other);
  } else if (other.CompareTag("Fish")) {
    GetLog().Info("Fish");
    B_M->FishTake(other);
  } else if (other.CompareTag("Dimound")) {
    GetLog().Info("Dimound");
    B_M->DimoundTake(other);
  }
}
