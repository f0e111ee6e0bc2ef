/*
 * Adds a race's result to the record in two steps: showing the panel claims the result and starts
 * a read, and the finished read starts the write, with counting_ linking the two.
 */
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
  // Cleared before the write, so a further load during this showing does not count the race again.
  counting_ = false;
  GetLog().Warning(Win ? "It's Win ++ To Your User" : "It's Lose ++ To Your User");
  SaveData([fish = OP->FishColect, win = Win](User& record) {
    record.Fish += fish;
    ++(win ? record.Wins : record.Lose);
    return true;
  });
}

void WinOrLose::SaveData(ProfileRoundTrip::Change change) {
  round_trip_.Apply(std::move(change), ProfileRoundTrip::Guard::Guarded, ProfileRoundTrip::AfterWrite::Nothing,
                    [this](const std::string& error) {
                      if (!error.empty()) GetLog().Warning("The race's result was not stored: " + error);
                    });
}
