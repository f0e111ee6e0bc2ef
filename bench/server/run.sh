#!/usr/bin/env bash
# Benchmarks vorkan-server side by side with nginx (GET of a 700-byte
# document), PostgreSQL (durable upsert of a 700-byte document, with as many
# pgbench clients as our connections: 1, 8 and 64) and itself committing
# every write alone, plus the latency of a fresh client beside
# 1,000 mostly idle keep-alive connections. Everything runs on 127.0.0.1;
# servers are pinned to SERVER_CORES, load generators to CLIENT_CORES; every
# load run is bounded by DURATION seconds. Each pair (ours, anchor) is measured
# back to back in ROUNDS rounds and the medians are reported, so that a load
# change on a shared machine hits both sides of a ratio alike. Every process
# started here is stopped by pid. wrk, nginx and PostgreSQL are needed only
# here (installed when missing), never by the build or the tests.
#
# With BASELINE=path/to/an/older/vorkan-server, each round also measures
# GET, PUT-8 and PUT-64 of that build right beside this one (the order of
# the two alternating from round to round), for "no regression" checks.
#
#   bench/server/run.sh [path/to/vorkan-server]     (default: build/release)
#   DURATION=5 ROUNDS=3 SERVER_CORES=0-3 CLIENT_CORES=4-11 SERVER_THREADS=4 bench/server/run.sh
#   BASELINE=/tmp/old/vorkan-server bench/server/run.sh
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/server/lib.sh
. "$HERE/lib.sh"
ROOT=$(cd "$HERE/../.." && pwd)
BIN=${1:-$ROOT/build/release/apps/vorkan-server/vorkan-server}
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-3}
SERVER_CORES=${SERVER_CORES:-0-3}
CLIENT_CORES=${CLIENT_CORES:-4-11}
SERVER_THREADS=${SERVER_THREADS:-4}
IDLE=${IDLE:-1000}
PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}

install_missing wrk nginx pgbench -- wrk nginx-light postgresql
bench_workspace bench
PG_CTL=$PG_BIN/pg_ctl

start_vorkan() {  # name, extra flags... ; sets URL_<name>; SERVER_BIN= another binary
  local name=$1; shift
  taskset -c "$SERVER_CORES" "${SERVER_BIN:-$BIN}" --listen 127.0.0.1:0 --data "$WORK/data-$name" --threads "$SERVER_THREADS" \
    --admin-key-file "$WORK/admin.key" --max-connections 5000 "$@" > "$WORK/$name.out" 2> "$WORK/$name.err" &
  PIDS+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$WORK/$name.out" 2>/dev/null && break; sleep 0.1; done
  printf -v "URL_$name" '%s' "http://$(sed -n 's/^listening on //p' "$WORK/$name.out" | head -1)"
}

# --- vorkan-server, and a second one that commits every write alone ------------
echo "bench-admin-key-0123456789abcdef" > "$WORK/admin.key"
ADMIN="Admin bench-admin-key-0123456789abcdef"
start_vorkan main
start_vorkan single --max-batch-writes 1
URL=$URL_main
SIGNUP=$(curl -s -X POST "$URL/auth/signup" -d '{"email":"bench@example.com","password":"bench-pass"}')
TOKEN=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["idToken"])' "$SIGNUP")
UID_=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uid"])' "$SIGNUP")
python3 - "$UID_" > "$WORK/doc.json" <<'PY'
import json, sys
uid = sys.argv[1]
doc = {"ID": uid, "uID": "0123456789", "Name": "Bench Player", "Email": "bench@example.com", "IsThereAvatar": True,
       "Avatar": 3, "AccountType": "Vorkan", "Gender": 77, "Country": 12, "Level": 1, "Fish": 250, "Diamond": 5,
       "Emerald": 0, "Purchases": [], "FriendsRequsts": [], "Friends": [], "NumberOfWins": 0,
       "ProbabilityOfWin": 0, "Wins": 0, "Lose": 0, "InvitePlayers": {"ID": "", "InviteTime": ""}, "Gifts": []}
compact = lambda d: json.dumps(d, separators=(",", ":"))
while len(compact(doc)) < 700 - 5:
    doc["Purchases"].append(str(18 + len(doc["Purchases"]) % 80))
doc["Name"] += "x" * (700 - len(compact(doc)))
text = compact(doc)
sys.stdout.write(text)
PY
curl -s -X PUT -H "Authorization: Bearer $TOKEN" --data-binary @"$WORK/doc.json" "$URL/db/User/$UID_" > /dev/null
DOC_BYTES=$(curl -s -H "Authorization: Bearer $TOKEN" "$URL/db/User/$UID_" | wc -c)

# --- the baseline build beside a fresh server of this one, both with the same document
# and the same load from here on (a store's state, its WAL and checkpoints, depends
# on what it was given before).
if [ -n "${BASELINE:-}" ]; then
  [ -x "$BASELINE" ] || { echo "no baseline binary at $BASELINE" >&2; exit 1; }
  SERVER_BIN=$BASELINE start_vorkan base
  start_vorkan ours
  for build in ours base; do
    url_var=URL_$build
    signup=$(curl -s -X POST "${!url_var}/auth/signup" -d '{"email":"bench@example.com","password":"bench-pass"}')
    printf -v "TOKEN_$build" '%s' "$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["idToken"])' "$signup")"
    printf -v "UID_$build" '%s' "$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uid"])' "$signup")"
    uid_var=UID_$build
    curl -s -X PUT -H "Authorization: $ADMIN" --data-binary @"$WORK/doc.json" "${!url_var}/db/User/${!uid_var}" > /dev/null
  done
fi
# One measurement of this build ("ours") or the baseline ("base"): kind get, put-8 or put-64.
measure_build() {
  local build=$1 kind=$2 url_var=URL_$1 token_var=TOKEN_$1 uid_var=UID_$1
  local url=${!url_var} token=${!token_var} uid=${!uid_var}
  case $kind in
    get) AUTH="Bearer $token" run_wrk "vs-$kind-$build" -t4 -c64 -d"$D" -s "$HERE/get_doc.lua" "$url/db/User/$uid" ;;
    put-8) AUTH="$ADMIN" run_wrk "vs-$kind-$build" -t4 -c8 -d"$D" -s "$HERE/put_body.lua" "$url" ;;
    put-64) AUTH="$ADMIN" run_wrk "vs-$kind-$build" -t4 -c64 -d"$D" -s "$HERE/put_body.lua" "$url" ;;
  esac
}

# --- nginx with the same bytes -------------------------------------------------
NGPORT=$(free_port)
mkdir -p "$WORK/nginx/html/db/User" "$WORK/nginx/logs"
cp "$WORK/doc.json" "$WORK/nginx/html/db/User/$UID_"
cat > "$WORK/nginx/nginx.conf" <<NGINX
worker_processes $SERVER_THREADS;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 300s;
  open_file_cache max=100;
  default_type application/json;
  server { listen 127.0.0.1:$NGPORT reuseport; root $WORK/nginx/html; }
}
NGINX
taskset -c "$SERVER_CORES" nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
PIDS+=($!)
sleep 0.5
NGURL="http://127.0.0.1:$NGPORT"

# --- PostgreSQL: the same upsert, synchronous commit ---------------------------
PGPORT=$(free_port)
mkdir -p "$WORK/pg" "$WORK/pgsock"
[ "$(id -u)" -eq 0 ] && chown postgres "$WORK/pg" "$WORK/pgsock"
as_pg "$PG_BIN/initdb" -D "$WORK/pg" -A trust -U postgres > "$WORK/initdb.log" 2>&1
PG_STARTED=1
taskset -c "$SERVER_CORES" runuser -u postgres -- "$PG_CTL" -D "$WORK/pg" -w -l "$WORK/pgsock/pg.log" \
  -o "-p $PGPORT -k $WORK/pgsock -c listen_addresses=127.0.0.1 -c synchronous_commit=on -c fsync=on -c max_connections=100" start > /dev/null
psql -q -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres -c "CREATE TABLE docs(path text PRIMARY KEY, body text NOT NULL)"
# The same 700-byte body with a new number each time, spread over 1000 documents.
cat > "$WORK/upsert.sql" <<'SQL'
\set id random(0, 999)
\set seq random(1, 1000000000)
INSERT INTO docs(path, body) SELECT 'Bench/doc' || :id, h || repeat('x', 698 - length(h)) || '"}' FROM (SELECT '{"ID":"doc' || lpad(:id::text, 4, '0') || '","seq":' || :seq || ',"pad":"' AS h) s ON CONFLICT (path) DO UPDATE SET body = excluded.body;
SQL

# --- rounds: each measurement right beside its anchor ---------------------------
D="${DURATION}s"
for round in $(seq "$ROUNDS"); do
  echo "round $round of $ROUNDS" >&2
  AUTH="Bearer $TOKEN" run_wrk get-ours -t4 -c64 -d"$D" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_"
  run_wrk get-nginx -t4 -c64 -d"$D" "$NGURL/db/User/$UID_"
  # Every durable PUT row beside PostgreSQL with as many clients as we have connections.
  AUTH="$ADMIN" run_wrk put-ours-1 -t1 -c1 -d"$D" -s "$HERE/put_body.lua" "$URL"
  run_pgbench 1
  AUTH="$ADMIN" run_wrk put-ours-8 -t4 -c8 -d"$D" -s "$HERE/put_body.lua" "$URL"
  run_pgbench 8
  AUTH="$ADMIN" run_wrk put-single-8 -t4 -c8 -d"$D" -s "$HERE/put_body.lua" "$URL_single"
  AUTH="$ADMIN" run_wrk put-ours-64 -t4 -c64 -d"$D" -s "$HERE/put_body.lua" "$URL"
  run_pgbench 64
  if [ -n "${BASELINE:-}" ]; then
    order="ours base"; [ $((round % 2)) -eq 0 ] && order="base ours"
    for kind in get put-8 put-64; do
      for build in $order; do measure_build "$build" "$kind"; done
    done
  fi
done
as_pg "$PG_CTL" -D "$WORK/pg" -m fast stop > /dev/null; PG_STARTED=""

# --- a fresh client beside 1,000 mostly idle keep-alive connections ------------
connect_p99() { python3 - "$URL/db/User/$UID_" "Bearer $TOKEN" <<'PY'
import http.client, sys, time, urllib.parse
u = urllib.parse.urlparse(sys.argv[1])
lat = []
for _ in range(200):
    t = time.perf_counter()
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=5)
    c.request("GET", u.path, headers={"Authorization": sys.argv[2]})
    c.getresponse().read()
    c.close()
    lat.append((time.perf_counter() - t) * 1000)
lat.sort()
print(f"{lat[int(len(lat) * 0.99)]:.3f}")
PY
}
# Anchor: the same client alone, before the idle connections open and after they closed.
AUTH="Bearer $TOKEN" run_wrk alone -t1 -c1 -d"$D" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_"
CONNECT_ALONE_P99=$(connect_p99)
HOSTPORT=${URL#http://}
IDLE_SECONDS=$((ROUNDS * DURATION + 20))
taskset -c "$CLIENT_CORES" python3 "$HERE/idle_connections.py" 127.0.0.1 "${HOSTPORT##*:}" "/db/User/$UID_" "$IDLE" \
  "$IDLE_SECONDS" "Bearer $TOKEN" > "$WORK/idle.txt" 2>&1 &
IDLE_PID=$!
PIDS+=($IDLE_PID)
for _ in $(seq 150); do grep -q "idle connections open" "$WORK/idle.txt" 2>/dev/null && break; sleep 0.1; done
OPEN=$(sed -n 's/idle connections open: //p' "$WORK/idle.txt")
[ -n "$OPEN" ] || OPEN=0
for round in $(seq "$ROUNDS"); do
  AUTH="Bearer $TOKEN" run_wrk fresh -t1 -c1 -d"$D" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_"
done
CONNECT_P99=$(connect_p99)
wait "$IDLE_PID" || true
IDLE_ERRORS=$(sed -n 's/idle connection errors: //p' "$WORK/idle.txt")
AUTH="Bearer $TOKEN" run_wrk alone -t1 -c1 -d"$D" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_"

read -r OUR_GET_RPS OUR_GET_P99 OUR_GET_ERR < <(median get-ours)
read -r NG_GET_RPS NG_GET_P99 NG_GET_ERR < <(median get-nginx)
read -r OUR_PUT1_RPS OUR_PUT1_P99 OUR_PUT1_ERR < <(median put-ours-1)
read -r PG1_TPS PG1_P99 _ < <(median pg-1)
read -r OUR_PUT8_RPS OUR_PUT8_P99 OUR_PUT8_ERR < <(median put-ours-8)
read -r PG8_TPS PG8_P99 _ < <(median pg-8)
read -r PG64_TPS PG64_P99 _ < <(median pg-64)
read -r ONE_PUT8_RPS ONE_PUT8_P99 ONE_PUT8_ERR < <(median put-single-8)
read -r OUR_PUT64_RPS OUR_PUT64_P99 OUR_PUT64_ERR < <(median put-ours-64)
read -r FRESH_RPS FRESH_P99 FRESH_ERR < <(median fresh)
read -r ALONE_RPS ALONE_P99 ALONE_ERR < <(median alone)

cat <<TABLE
Medians of $ROUNDS rounds of ${DURATION} s; servers on cores $SERVER_CORES ($SERVER_THREADS threads/workers), load generators on $CLIENT_CORES.
Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores.

| Measurement | vorkan-server | anchor (same rounds) | ratio | p99 vorkan | p99 anchor |
|---|---|---|---|---|---|
| GET ${DOC_BYTES}-byte profile, wrk 4 threads 64 conns (req/s) | $OUR_GET_RPS | nginx static file $NG_GET_RPS | $(ratio "$OUR_GET_RPS" "$NG_GET_RPS")x | $OUR_GET_P99 ms | $NG_GET_P99 ms |
| Durable PUT 700 bytes, new body each time, 1 conn (req/s) | $OUR_PUT1_RPS | PostgreSQL upsert, pgbench 1 client $PG1_TPS | $(ratio "$OUR_PUT1_RPS" "$PG1_TPS")x | $OUR_PUT1_P99 ms | $PG1_P99 ms |
| Durable PUT 700 bytes, new body each time, 8 conns (req/s) | $OUR_PUT8_RPS | PostgreSQL upsert, pgbench 8 clients $PG8_TPS | $(ratio "$OUR_PUT8_RPS" "$PG8_TPS")x | $OUR_PUT8_P99 ms | $PG8_P99 ms |
| Durable PUT, 8 conns: group commit vs each write committed alone (req/s) | $OUR_PUT8_RPS | --max-batch-writes 1: $ONE_PUT8_RPS | $(ratio "$OUR_PUT8_RPS" "$ONE_PUT8_RPS")x | $OUR_PUT8_P99 ms | $ONE_PUT8_P99 ms |
| Durable PUT, 64 conns (req/s) | $OUR_PUT64_RPS | PostgreSQL upsert, pgbench 64 clients $PG64_TPS | $(ratio "$OUR_PUT64_RPS" "$PG64_TPS")x | $OUR_PUT64_P99 ms | $PG64_P99 ms |
| Fresh keep-alive client beside $OPEN idle connections (req/s) | $FRESH_RPS | same client alone $ALONE_RPS | $(ratio "$FRESH_RPS" "$ALONE_RPS")x | $FRESH_P99 ms | $ALONE_P99 ms |
| New connection per request beside the idle ones (p99 of 200) | | alone | | $CONNECT_P99 ms | $CONNECT_ALONE_P99 ms |

$(if [ -n "${BASELINE:-}" ]; then
  echo
  echo "Against the baseline build $BASELINE (same rounds, order alternating):"
  echo
  echo "| Measurement | this build | baseline | ratio | ratio by round | p99 this | p99 baseline |"
  echo "|---|---|---|---|---|---|---|"
  for kind in get put-8 put-64; do
    read -r A_RPS A_P99 _ < <(median "vs-$kind-ours")
    read -r B_RPS B_P99 _ < <(median "vs-$kind-base")
    BY_ROUND=$(paste -d' ' "$WORK/vs-$kind-ours.runs" "$WORK/vs-$kind-base.runs" |
      awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 / $4 }')
    echo "| $kind (req/s) | $A_RPS | $B_RPS | $(ratio "$A_RPS" "$B_RPS")x | $BY_ROUND | $A_P99 ms | $B_P99 ms |"
  done
  echo
fi)
Non-2xx replies: GET $OUR_GET_ERR, PUT-1 $OUR_PUT1_ERR, PUT-8 $OUR_PUT8_ERR, PUT-8 single $ONE_PUT8_ERR, PUT-64 $OUR_PUT64_ERR, fresh $FRESH_ERR, alone $ALONE_ERR; nginx GET $NG_GET_ERR; idle connection errors ${IDLE_ERRORS:-?}.
TABLE
