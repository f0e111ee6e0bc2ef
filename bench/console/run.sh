#!/usr/bin/env bash
# The operator console under a large store: a data folder of PLAYERS players
# (default 100,000: accounts, profiles with Latin and Arabic names, short
# IDs) filled by vorkan_console_fill, a vorkan-server on it, then
#  1. SEARCHES searches of each kind (e-mail, uid, short ID and name
#     prefixes) one after another over HTTP: p50 and p99;
#  2. the game's GET and PUT-64 of one profile (wrk, as bench/server/run.sh),
#     alone and with an operator browsing the console beside them (search,
#     player page and a live view, BROWSE_RATE calls per second), in ROUNDS
#     alternating rounds of DURATION seconds: the medians and their ratio.
# Everything runs on 127.0.0.1, the server on SERVER_CORES and the load on
# CLIENT_CORES; every process started here is stopped by pid.
#
#   bench/console/run.sh [path/to/build]     (default: build/release)
#   PLAYERS=100000 SEARCHES=1000 DURATION=5 ROUNDS=5 bench/console/run.sh
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=bench/server/lib.sh
. "$ROOT/bench/server/lib.sh"
BUILD=${1:-$ROOT/build/release}
PLAYERS=${PLAYERS:-100000}
SEARCHES=${SEARCHES:-1000}
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-5}
BROWSE_RATE=${BROWSE_RATE:-20}
SERVER_CORES=${SERVER_CORES:-0-3}
CLIENT_CORES=${CLIENT_CORES:-4-11}
SERVER_THREADS=${SERVER_THREADS:-4}
D=${DURATION}s
command -v wrk >/dev/null || { echo "wrk is needed (apt-get install wrk)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/vorkan-console-bench.XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD/bench/console/vorkan_console_fill" "$WORK/data" "$PLAYERS" 2>/dev/null
echo "bench-admin-key-0123456789abcdef" > "$WORK/admin.key"
taskset -c "$SERVER_CORES" "$BUILD/apps/vorkan-server/vorkan-server" --listen 127.0.0.1:0 --data "$WORK/data" \
  --threads "$SERVER_THREADS" --admin-key-file "$WORK/admin.key" > "$WORK/server.out" 2> "$WORK/server.err" &
PIDS+=($!)
for _ in $(seq 300); do grep -q "^operator console on" "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
URL="http://$(sed -n 's/^listening on //p' "$WORK/server.out")"
CONSOLE=$(sed -n 's|^operator console on http://||p' "$WORK/server.out"); CONSOLE=${CONSOLE%/console/}
COOKIE=$(curl -s -i -X POST -H 'X-Console: 1' -d '{"key":"bench-admin-key-0123456789abcdef"}' \
  "http://$CONSOLE/console/api/session" | sed -n 's/^Set-Cookie: vorkan_console=\([^;]*\).*/\1/p')
[ -n "$COOKIE" ] || { echo "no console session" >&2; exit 1; }

echo "== search, $PLAYERS players, $SEARCHES searches of each kind"
taskset -c "$CLIENT_CORES" python3 "$HERE/browse.py" "$CONSOLE" "$COOKIE" --searches "$SEARCHES"

SIGNUP=$(curl -s -X POST "$URL/auth/signup" -d '{"email":"bench@example.com","password":"bench-pass"}')
TOKEN=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["idToken"])' "$SIGNUP")
UID_=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uid"])' "$SIGNUP")
curl -s -X PUT -H "Authorization: Bearer $TOKEN" -d "{\"ID\":\"$UID_\",\"Name\":\"Bench\",\"Fish\":1}" \
  "$URL/db/User/$UID_" > /dev/null
ADMIN="Admin bench-admin-key-0123456789abcdef"

measure() {  # kind, suffix
  case $1 in
    get) AUTH="Bearer $TOKEN" run_wrk "$1-$2" -t4 -c64 -d"$D" -s "$ROOT/bench/server/get_doc.lua" "$URL/db/User/$UID_" ;;
    put) AUTH="$ADMIN" run_wrk "$1-$2" -t4 -c64 -d"$D" -s "$ROOT/bench/server/put_body.lua" "$URL" ;;
  esac
}
for round in $(seq "$ROUNDS"); do
  for kind in get put; do
    # Alternating which goes first, so that a drift of the machine's load hits both alike.
    order="alone browsed"; [ $((round % 2)) -eq 0 ] && order="browsed alone"
    for how in $order; do
      if [ "$how" = browsed ]; then
        taskset -c "$CLIENT_CORES" python3 "$HERE/browse.py" "$CONSOLE" "$COOKIE" --seconds "$DURATION" \
          --rate "$BROWSE_RATE" >> "$WORK/browse.txt" &
        browser=$!
        measure "$kind" "$how"
        wait "$browser"
      else
        measure "$kind" "$how"
      fi
    done
  done
done
echo "== the game's requests, alone and beside an operator ($BROWSE_RATE console calls/s), medians of $ROUNDS rounds"
for kind in get put; do
  read -r alone_rps alone_p99 alone_err <<< "$(median "$kind-alone")"
  read -r with_rps with_p99 with_err <<< "$(median "$kind-browsed")"
  echo "$kind alone rps=$alone_rps p99_ms=$alone_p99 | browsed rps=$with_rps p99_ms=$with_p99 | rps ratio $(ratio "$with_rps" "$alone_rps") errors=$((alone_err + with_err))"
done
tail -n 1 "$WORK/browse.txt"
