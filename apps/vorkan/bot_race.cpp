// The "race" bot: plays one online race against whoever the relay brings,
// through the game's own widgets: it taps the multiplayer button (or, with
// --room, joins or makes that named room as an invitation does), waits for
// an opponent, races with the autopilot (harpoons; the paid revive when the
// boat is knocked out and the player can pay), and prints one line:
//
//   race: result=win|lose|gone opponent=<uid> opponent_name="…" seconds=… distance=… fish=… revives=…
//         sent=… received=… voice_level_max=…                                       (one line)
//
// `seconds` is race time from the end of the countdown, `distance` the boat's
// z at the end, `sent`/`received` the bytes the game exchanged with the relay.
// A race that cannot start prints `error key="…"` on stderr and exits 1.
// With `--card opponent` it taps the opponent's card during the race, as a
// player does, and prints the profile viewer's line first (as the profile bot
// does): `profile: name="…" fish=… wins=… rate=…% id=<short id>`.

#include <memory>

#include "apps/vorkan/race_player.h"

namespace app {

namespace {

int RaceBot(const GameOptions& options, const RaceFlags& flags) {
  Game game(MenuOptions(options));
  if (flags.trace) game.World().GetLog().AddSink(std::make_shared<StderrLog>());
  RacePlayer player(game, flags);
  return player.Play();
}

BotRegistration reg{MakeBot<RaceFlags>("race", "plays one online race against whoever the relay brings", AddRaceFlags,
                                       RaceBot)};

}  // namespace

}  // namespace app
