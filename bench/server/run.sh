#!/usr/bin/env bash
# Benchmarks vorkan-server side by side with nginx (GET of a 700-byte
# document), PostgreSQL (durable upsert of a 700-byte document) and itself
# committing every write alone, plus the latency of a fresh client beside
# 1,000 mostly idle keep-alive connections. Everything runs on 127.0.0.1;
# servers are pinned to SERVER_CORES, load generators to CLIENT_CORES; every
# run is bounded by DURATION. Every process started here is stopped by pid.
# wrk, nginx and PostgreSQL are needed only here (installed when missing).
#
#   bench/server/run.sh [path/to/vorkan-server]     (default: build/release)
#   DURATION=10 SERVER_CORES=0-3 CLIENT_CORES=4-11 SERVER_THREADS=4 bench/server/run.sh
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BIN=${1:-$ROOT/build/release/apps/vorkan-server/vorkan-server}
DURATION=${DURATION:-10}
SERVER_CORES=${SERVER_CORES:-0-3}
CLIENT_CORES=${CLIENT_CORES:-4-11}
SERVER_THREADS=${SERVER_THREADS:-4}
IDLE=${IDLE:-1000}

need() { command -v "$1" >/dev/null 2>&1; }
if ! need wrk || ! need nginx || ! need pgbench || [ ! -x /usr/lib/postgresql/15/bin/pg_ctl ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends wrk nginx-light postgresql
fi
[ -x "$BIN" ] || { echo "no server binary at $BIN" >&2; exit 1; }
ulimit -n 20000 || true

WORK=$(mktemp -d /tmp/vorkan-bench.XXXXXX)
chmod 755 "$WORK"
PIDS=()
PG_STARTED=""
PG_CTL=/usr/lib/postgresql/15/bin/pg_ctl
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$PG_STARTED" ]; then as_pg "$PG_CTL" -D "$WORK/pg" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# wrk output -> "requests_per_second p99_ms"
wrk_figures() {
  python3 - "$1" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
m = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)
scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[m.group(2)]
errors = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
print(f"{rps:.0f} {float(m.group(1)) * scale:.3f} {errors.group(1) if errors else 0}")
PY
}

run_wrk() {  # name, wrk arguments...
  local name=$1; shift
  taskset -c "$CLIENT_CORES" wrk --latency "$@" > "$WORK/$name.txt" 2>&1
  wrk_figures "$WORK/$name.txt"
}

# --- vorkan-server ----------------------------------------------------------
echo "bench-admin-key-0123456789abcdef" > "$WORK/admin.key"
ADMIN="Admin bench-admin-key-0123456789abcdef"
taskset -c "$SERVER_CORES" "$BIN" --listen 127.0.0.1:0 --data "$WORK/data" --threads "$SERVER_THREADS" \
  --admin-key-file "$WORK/admin.key" --max-connections 5000 > "$WORK/server.out" 2> "$WORK/server.err" &
PIDS+=($!)
for _ in $(seq 100); do grep -q "listening on" "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
URL="http://$(sed -n 's/^listening on //p' "$WORK/server.out" | head -1)"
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
  default_type application/json;
  server { listen 127.0.0.1:$NGPORT; root $WORK/nginx/html; }
}
NGINX
taskset -c "$SERVER_CORES" nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
PIDS+=($!)
sleep 0.5
NGURL="http://127.0.0.1:$NGPORT"

echo "GET: 4 threads, 64 connections, ${DURATION}s each, document of $DOC_BYTES bytes" >&2
read -r OUR_GET_RPS OUR_GET_P99 OUR_GET_ERR < <(AUTH="Bearer $TOKEN" run_wrk get-ours -t4 -c64 -d"${DURATION}s" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_")
read -r NG_GET_RPS NG_GET_P99 NG_GET_ERR < <(run_wrk get-nginx -t4 -c64 -d"${DURATION}s" "$NGURL/db/User/$UID_")

echo "PUT: durable writes with a new body each time" >&2
read -r OUR_PUT64_RPS OUR_PUT64_P99 OUR_PUT64_ERR < <(AUTH="$ADMIN" run_wrk put-ours-64 -t4 -c64 -d"${DURATION}s" -s "$HERE/put_body.lua" "$URL")
read -r OUR_PUT8_RPS OUR_PUT8_P99 OUR_PUT8_ERR < <(AUTH="$ADMIN" run_wrk put-ours-8 -t4 -c8 -d"${DURATION}s" -s "$HERE/put_body.lua" "$URL")

# --- the same server committing each write alone (no group commit) -------------
taskset -c "$SERVER_CORES" "$BIN" --listen 127.0.0.1:0 --data "$WORK/data-single" --threads "$SERVER_THREADS" \
  --admin-key-file "$WORK/admin.key" --max-batch-writes 1 > "$WORK/single.out" 2> "$WORK/single.err" &
SINGLE_PID=$!
PIDS+=($SINGLE_PID)
for _ in $(seq 100); do grep -q "listening on" "$WORK/single.out" 2>/dev/null && break; sleep 0.1; done
SINGLE_URL="http://$(sed -n 's/^listening on //p' "$WORK/single.out" | head -1)"
read -r ONE_PUT8_RPS ONE_PUT8_P99 ONE_PUT8_ERR < <(AUTH="$ADMIN" run_wrk put-single-8 -t4 -c8 -d"${DURATION}s" -s "$HERE/put_body.lua" "$SINGLE_URL")
kill "$SINGLE_PID"; wait "$SINGLE_PID" 2>/dev/null || true

# --- PostgreSQL: the same upsert, synchronous commit ---------------------------
PGPORT=$(free_port)
mkdir -p "$WORK/pg" "$WORK/pgsock"
[ "$(id -u)" -eq 0 ] && chown postgres "$WORK/pg" "$WORK/pgsock"
as_pg /usr/lib/postgresql/15/bin/initdb -D "$WORK/pg" -A trust -U postgres > "$WORK/initdb.log" 2>&1
PG_STARTED=1
taskset -c "$SERVER_CORES" runuser -u postgres -- "$PG_CTL" -D "$WORK/pg" -w -l "$WORK/pgsock/pg.log" \
  -o "-p $PGPORT -k $WORK/pgsock -c listen_addresses=127.0.0.1 -c synchronous_commit=on -c fsync=on -c max_connections=50" start > /dev/null
PSQL=(psql -q -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres)
"${PSQL[@]}" -c "CREATE TABLE docs(path text PRIMARY KEY, body text NOT NULL)"
# The same 700-byte body with a new number each time, spread over 1000 documents.
cat > "$WORK/upsert.sql" <<'SQL'
\set id random(0, 999)
\set seq random(1, 1000000000)
INSERT INTO docs(path, body) SELECT 'Bench/doc' || :id, h || repeat('x', 698 - length(h)) || '"}' FROM (SELECT '{"ID":"doc' || lpad(:id::text, 4, '0') || '","seq":' || :seq || ',"pad":"' AS h) s ON CONFLICT (path) DO UPDATE SET body = excluded.body;
SQL
mkdir -p "$WORK/pglog"
( cd "$WORK/pglog" && taskset -c "$CLIENT_CORES" pgbench -n -c 8 -j 4 -T "$DURATION" -l -f "$WORK/upsert.sql" \
    -h 127.0.0.1 -p "$PGPORT" -U postgres postgres > "$WORK/pgbench.txt" 2>&1 )
read -r PG_TPS PG_P99 < <(python3 - "$WORK/pgbench.txt" "$WORK/pglog" <<'PY'
import glob, re, sys
tps = float(re.search(r"tps = ([\d.]+)", open(sys.argv[1]).read()).group(1))
lat = sorted(int(line.split()[2]) for f in glob.glob(sys.argv[2] + "/pgbench_log.*") for line in open(f))
print(f"{tps:.0f} {lat[int(len(lat) * 0.99)] / 1000:.3f}")
PY
)
as_pg "$PG_CTL" -D "$WORK/pg" -m fast stop > /dev/null; PG_STARTED=""

# --- a fresh client beside 1,000 mostly idle keep-alive connections ------------
# Anchor: the same client alone, just before the idle connections open.
read -r ALONE_RPS ALONE_P99 ALONE_ERR < <(AUTH="Bearer $TOKEN" run_wrk alone -t1 -c1 -d"${DURATION}s" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_")
HOSTPORT=${URL#http://}
taskset -c "$CLIENT_CORES" python3 "$HERE/idle_connections.py" 127.0.0.1 "${HOSTPORT##*:}" "/db/User/$UID_" "$IDLE" \
  $((DURATION + 15)) "Bearer $TOKEN" > "$WORK/idle.txt" 2>&1 &
IDLE_PID=$!
PIDS+=($IDLE_PID)
for _ in $(seq 150); do grep -q "idle connections open" "$WORK/idle.txt" 2>/dev/null && break; sleep 0.1; done
OPEN=$(sed -n 's/idle connections open: //p' "$WORK/idle.txt")
[ -n "$OPEN" ] || OPEN=0
read -r FRESH_RPS FRESH_P99 FRESH_ERR < <(AUTH="Bearer $TOKEN" run_wrk fresh -t1 -c1 -d"${DURATION}s" -s "$HERE/get_doc.lua" "$URL/db/User/$UID_")
# A new connection for each request, too.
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
CONNECT_P99=$(connect_p99)
wait "$IDLE_PID" || true
IDLE_ERRORS=$(sed -n 's/idle connection errors: //p' "$WORK/idle.txt")
CONNECT_ALONE_P99=$(connect_p99)

ratio() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$1" "$2"; }
cat <<TABLE
Load: $(cut -d' ' -f1-3 /proc/loadavg) (1/5/15 min) on $(nproc) cores at the end of the run.

| Measurement (${DURATION} s each, servers on cores $SERVER_CORES, $SERVER_THREADS threads/workers) | vorkan-server | anchor (same run) | ratio | p99 vorkan | p99 anchor |
|---|---|---|---|---|---|
| GET ${DOC_BYTES}-byte profile, wrk 4 threads 64 conns (req/s) | $OUR_GET_RPS | nginx static file $NG_GET_RPS | $(ratio "$OUR_GET_RPS" "$NG_GET_RPS")x | $OUR_GET_P99 ms | $NG_GET_P99 ms |
| Durable PUT 700 bytes, new body each time, 8 conns (req/s) | $OUR_PUT8_RPS | PostgreSQL upsert, pgbench 8 clients $PG_TPS | $(ratio "$OUR_PUT8_RPS" "$PG_TPS")x | $OUR_PUT8_P99 ms | $PG_P99 ms |
| Durable PUT, 64 conns (req/s) | $OUR_PUT64_RPS | PostgreSQL upsert, pgbench 8 clients $PG_TPS | $(ratio "$OUR_PUT64_RPS" "$PG_TPS")x | $OUR_PUT64_P99 ms | $PG_P99 ms |
| Durable PUT, 8 conns, group commit vs each write committed alone (req/s) | $OUR_PUT8_RPS | --max-batch-writes 1: $ONE_PUT8_RPS | $(ratio "$OUR_PUT8_RPS" "$ONE_PUT8_RPS")x | $OUR_PUT8_P99 ms | $ONE_PUT8_P99 ms |
| Fresh keep-alive client beside $OPEN idle connections (req/s) | $FRESH_RPS | same client alone $ALONE_RPS | $(ratio "$FRESH_RPS" "$ALONE_RPS")x | $FRESH_P99 ms | $ALONE_P99 ms |
| New connection per request beside the idle ones (p99 of 200) | | after they closed | | $CONNECT_P99 ms | $CONNECT_ALONE_P99 ms |

Non-2xx replies: GET $OUR_GET_ERR, PUT-64 $OUR_PUT64_ERR, PUT-8 $OUR_PUT8_ERR, PUT-8 single $ONE_PUT8_ERR, fresh $FRESH_ERR, alone $ALONE_ERR; nginx GET $NG_GET_ERR; idle connection errors ${IDLE_ERRORS:-?}.
TABLE
