#include "game/social/WinOrLose.h"

#include "game/online/OnlineOpritions.h"

void WinOrLose::OnEnable() {
  if (!OP || !OP->TakeResultCount()) return;  // a race counts its first result only
  counting_ = true;
  round_trip_.on_loaded = [this] { Count(); };
  LoadData();
}

void WinOrLose::LoadData() { round_trip_.Load(); }

void WinOrLose::Count() {
  if (!counting_ || !UpdateInfo || !OP) return;
  counting_ = false;
  UpdateInfo->Fish += OP->FishColect;
  if (Win) {
    GetLog().Warning("It's Win ++ To Your User");
    ++UpdateInfo->Wins;
  } else {
    GetLog().Warning("It's Lose ++ To Your User");
    ++UpdateInfo->Lose;
  }
  SaveData();
}

void WinOrLose::SaveData() { round_trip_.WriteCopy(ProfileRoundTrip::Guard::Guarded, ProfileRoundTrip::AfterWrite::Nothing); }
