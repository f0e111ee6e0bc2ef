#!/usr/bin/env bash
# Rooms on 1, 2 and 4 relays side by side, each relay registered in one
# Redis (on a Unix socket) with --redis, each pinned to its own two cores
# with its own load generator (vorkan-relay-load, ROOMS rooms of two
# clients). For each count of relays: the rooms held, the delivered messages
# a second, the worst p99 of the relays, and the delivery per relay against
# one relay alone in the same run. Everything on 127.0.0.1; every process
# started here is stopped by pid.
#
#   bench/relay/relays.sh            ROOMS=2000 SECONDS_=10 RELAY_CORES="0-1 2-3 4-5 6-7" LOAD_CORES="8-9 10-11 12-13 14"
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
ROOMS=${ROOMS:-2000}
SECONDS_=${SECONDS_:-10}
read -r -a RELAY_CORES <<< "${RELAY_CORES:-0-1 2-3 4-5 6-7}"
read -r -a LOAD_CORES <<< "${LOAD_CORES:-8-9 10-11 12-13 14}"
command -v redis-server >/dev/null || { echo "redis-server is missing (scripts/setup installs it)" >&2; exit 1; }

# shellcheck source=bench/server/lib.sh
. "$HERE/../server/lib.sh"
bench_workspace relays

# The keys: a server's data folder holds both.
"$BUILD/apps/vorkan-server/vorkan-server" --listen 127.0.0.1:0 --data "$WORK/keys" > "$WORK/keys.out" 2>&1 &
KEY_PID=$!
for _ in $(seq 100); do grep -q "listening on" "$WORK/keys.out" 2>/dev/null && break; sleep 0.1; done
kill "$KEY_PID"; wait "$KEY_PID" || true

redis-server --port 0 --unixsocket "$WORK/redis.sock" --save "" --appendonly no --dir "$WORK" > "$WORK/redis.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -S "$WORK/redis.sock" ] && break; sleep 0.1; done

# count -> one line "count rooms delivered_per_s worst_p99_ms lost"
run_relays() {
  local count=$1 relay_pids=() load_pids=()
  for i in $(seq 0 $((count - 1))); do
    taskset -c "${RELAY_CORES[$i]}" "$BUILD/apps/vorkan-relay/vorkan-relay" --listen 127.0.0.1:0 --threads 2 \
      --id-token-public-key "$WORK/keys/id-token-public.key" --redis "unix:$WORK/redis.sock" \
      > "$WORK/relay-$count-$i.out" 2>&1 &
    relay_pids+=($!)
    PIDS+=($!)
  done
  for i in $(seq 0 $((count - 1))); do
    for _ in $(seq 100); do grep -q "listening on" "$WORK/relay-$count-$i.out" 2>/dev/null && break; sleep 0.1; done
    local address
    address=$(sed -n 's/^listening on //p' "$WORK/relay-$count-$i.out" | head -1)
    taskset -c "${LOAD_CORES[$i]}" "$BUILD/bench/relay/vorkan-relay-load" --relay "$address" \
      --signing-key "$WORK/keys/id-token-signing.key" --rooms "$ROOMS" --seconds "$SECONDS_" --threads 2 \
      --relay-pid "${relay_pids[$i]}" > "$WORK/load-$count-$i.txt" 2>&1 &
    load_pids+=($!)
  done
  for pid in "${load_pids[@]}"; do wait "$pid" || true; done
  for pid in "${relay_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  python3 - "$count" "$WORK" <<'PY'
import re, sys, glob
count, work = sys.argv[1], sys.argv[2]
rooms = delivered = lost = 0
p99 = 0.0
for f in sorted(glob.glob(f"{work}/load-{count}-*.txt")):
    line = [l for l in open(f) if l.startswith("load:")][-1]
    v = dict(re.findall(r"(\w+)=([\d.]+)", line))
    rooms += int(v["rooms"]); delivered += float(v["delivered_per_s"]); lost += int(v["lost"])
    p99 = max(p99, float(v["p99_ms"]))
print(count, rooms, f"{delivered:.0f}", f"{p99:.2f}", lost)
PY
}

RESULTS=()
for count in 1 2 4; do
  echo "relays: $count" >&2
  RESULTS+=("$(run_relays "$count")")
done
read -r _ _ ONE _ _ <<< "${RESULTS[0]}"
echo "Rooms of two clients, $ROOMS per relay, ${SECONDS_} s measured; relays on cores ${RELAY_CORES[*]}, load on ${LOAD_CORES[*]}."
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
echo
echo "| relays | rooms | delivered/s | per relay vs one relay | worst p99 ms | lost |"
echo "|---|---|---|---|---|---|"
for line in "${RESULTS[@]}"; do
  read -r count rooms delivered p99 lost <<< "$line"
  per=$(python3 -c "import sys; print(f'{float(sys.argv[1]) / int(sys.argv[2]) / float(sys.argv[3]):.2f}')" "$delivered" "$count" "$ONE")
  echo "| $count | $rooms | $delivered | ${per}x | $p99 | $lost |"
done
