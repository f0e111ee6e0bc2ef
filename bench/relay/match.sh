#!/usr/bin/env bash
# Time from "match me" to "joined" for random matches through the relay
# directory, with 1 and 2 relays registered in one Redis (on a Unix socket)
# and one vorkan-server with --redis naming them: vorkan-match-time sends
# PLAYERS players one after another, every INTERVAL_MS, each asking the
# server for a relay as the game does, then the relay for a random room (and
# making one when none waits). ROUNDS runs per count of relays; the medians
# of their p50, p99 and max are reported, with the players that met an
# opponent and those left alone. Every run is bounded to SECONDS_; everything
# listens on 127.0.0.1 and every process started here is stopped by pid.
#
#   bench/relay/match.sh     PLAYERS=400 INTERVAL_MS=25 ROUNDS=3 SECONDS_=60 RELAY_CORES="0-1 2-3" SERVER_CORES=4-5 LOAD_CORES=6-7
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
PLAYERS=${PLAYERS:-400}
INTERVAL_MS=${INTERVAL_MS:-25}
ROUNDS=${ROUNDS:-3}
SECONDS_=${SECONDS_:-60}
read -r -a RELAY_CORES <<< "${RELAY_CORES:-0-1 2-3}"
SERVER_CORES=${SERVER_CORES:-4-5}
LOAD_CORES=${LOAD_CORES:-6-7}
command -v redis-server >/dev/null || { echo "redis-server is missing (scripts/setup installs it)" >&2; exit 1; }

# shellcheck source=bench/server/lib.sh
. "$HERE/../server/lib.sh"
bench_workspace match

redis-server --port 0 --unixsocket "$WORK/redis.sock" --save "" --appendonly no --dir "$WORK" > "$WORK/redis.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -S "$WORK/redis.sock" ] && break; sleep 0.1; done

# The directory's server; its data folder holds the keys the relays and the players use.
taskset -c "$SERVER_CORES" "$BUILD/apps/vorkan-server/vorkan-server" --listen 127.0.0.1:0 --data "$WORK/keys" \
  --threads 2 --redis "unix:$WORK/redis.sock" > "$WORK/server.out" 2> "$WORK/server.err" &
PIDS+=($!)
for _ in $(seq 100); do grep -q "listening on" "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
SERVER="http://$(sed -n 's/^listening on //p' "$WORK/server.out" | head -1)"

# count -> "count p50 p99 max found_p99 met alone failed" (medians over the rounds; sums of the counts)
run_matches() {
  local count=$1 relay_pids=()
  for i in $(seq 0 $((count - 1))); do
    taskset -c "${RELAY_CORES[$i]}" "$BUILD/apps/vorkan-relay/vorkan-relay" --listen 127.0.0.1:0 --threads 2 \
      --id-token-public-key "$WORK/keys/id-token-public.key" --redis "unix:$WORK/redis.sock" \
      > "$WORK/relay-$count-$i.out" 2>&1 &
    relay_pids+=($!)
    PIDS+=($!)
  done
  for i in $(seq 0 $((count - 1))); do
    for _ in $(seq 100); do grep -q "listening on" "$WORK/relay-$count-$i.out" 2>/dev/null && break; sleep 0.1; done
  done
  # Every relay in the directory (a heartbeat) and in the server's read of it.
  sleep 1.5
  for round in $(seq "$ROUNDS"); do
    # Each round's players ask for a version of their own, so that no room
    # left waiting by the round before takes them.
    taskset -c "$LOAD_CORES" "$BUILD/bench/relay/vorkan-match-time" --server "$SERVER" \
      --signing-key "$WORK/keys/id-token-signing.key" --players "$PLAYERS" --interval-ms "$INTERVAL_MS" \
      --seconds "$SECONDS_" --version "bench-$count-$round" > "$WORK/match-$count-$round.txt" 2>&1 || true
  done
  for pid in "${relay_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  python3 - "$count" "$WORK" <<'PY'
import glob, re, statistics, sys
count, work = sys.argv[1], sys.argv[2]
rows = []
for f in sorted(glob.glob(f"{work}/match-{count}-*.txt")):
    lines = [l for l in open(f) if l.startswith("match:")]
    if lines:
        rows.append(dict(re.findall(r"(\w+)=([\d.]+)", lines[-1])))
med = lambda k: statistics.median(float(r[k]) for r in rows) if rows else 0.0
total = lambda k: sum(int(r[k]) for r in rows)
print(count, f"{med('p50_ms'):.2f}", f"{med('p99_ms'):.2f}", f"{med('max_ms'):.2f}", f"{med('found_p99_ms'):.2f}",
      total("met") if rows else 0, total("alone") if rows else 0, total("failed") if rows else 0)
PY
}

RESULTS=()
for count in 1 2; do
  echo "relays: $count" >&2
  RESULTS+=("$(run_matches "$count")")
done
echo "Random matches: $PLAYERS players a round, one every $INTERVAL_MS ms, $ROUNDS rounds per count of relays (medians); relays on cores ${RELAY_CORES[*]}, the server on $SERVER_CORES, the players on $LOAD_CORES."
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
echo
echo "| relays | p50 ms | p99 ms | max ms | p99 ms, joining a waiting room | met | alone | failed |"
echo "|---|---|---|---|---|---|---|---|"
for line in "${RESULTS[@]}"; do
  read -r count p50 p99 max found met alone failed <<< "$line"
  echo "| $count | $p50 | $p99 | $max | $found | $met | $alone | $failed |"
done
