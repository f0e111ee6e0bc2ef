#!/usr/bin/env bash
# The two stores side by side in one run: durable PUTs of a changing 700-byte
# body with 64 connections on vorkan-server over SQLite, over PostgreSQL, and
# pgbench running the same upsert with 64 clients on the same PostgreSQL; two
# vorkan-server instances over PostgreSQL against one (GET and PUT); GET of a
# 700-byte profile from the PostgreSQL store against nginx serving it as a
# static file. Each measurement sits beside its anchor in every round; the
# medians of ROUNDS rounds are reported. Everything listens on 127.0.0.1 and
# every process started here is stopped by pid.
#
#   bench/server/stores.sh [path/to/vorkan-server]
#   DURATION=5 ROUNDS=3 PG_CORES=0-3 SERVER_CORES=4-5 SERVER2_CORES=6-7 CLIENT_CORES=8-13 SERVER_THREADS=2 \
#     bench/server/stores.sh
#   GET_ONLY=1 bench/server/stores.sh   # only the GET rows (a read-path change)
# PostgreSQL has PG_CORES; the first server (and the SQLite one, and nginx)
# SERVER_CORES, the second SERVER2_CORES.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/server/lib.sh
. "$HERE/lib.sh"
ROOT=$(cd "$HERE/../.." && pwd)
BIN=${1:-$ROOT/build/release/apps/vorkan-server/vorkan-server}
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-3}
PG_CORES=${PG_CORES:-0-3}
SERVER_CORES=${SERVER_CORES:-4-5}
SERVER2_CORES=${SERVER2_CORES:-6-7}
CLIENT_CORES=${CLIENT_CORES:-8-13}
SERVER_THREADS=${SERVER_THREADS:-2}
PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}

install_missing wrk nginx pgbench -- wrk nginx-light postgresql
bench_workspace stores

# --- PostgreSQL, shared by pgbench and the servers on the PostgreSQL store -----
start_postgres
psql -q -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres -c "CREATE TABLE bench_docs(path text PRIMARY KEY, body text NOT NULL)"
psql -q -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres -c "CREATE DATABASE vorkan"
STORE="postgresql://postgres@127.0.0.1:$PGPORT/vorkan"
cat > "$WORK/upsert.sql" <<'SQL'
\set id random(0, 999)
\set seq random(1, 1000000000)
INSERT INTO bench_docs(path, body) SELECT 'Bench/doc' || :id, h || repeat('x', 698 - length(h)) || '"}' FROM (SELECT '{"ID":"doc' || lpad(:id::text, 4, '0') || '","seq":' || :seq || ',"pad":"' AS h) s ON CONFLICT (path) DO UPDATE SET body = excluded.body;
SQL

# --- the servers: one on SQLite, two over the PostgreSQL database ---------------
echo "bench-admin-key-0123456789abcdef" > "$WORK/admin.key"
ADMIN="Admin bench-admin-key-0123456789abcdef"
start_vorkan_pinned sqlite "$SERVER_CORES"
start_vorkan_pinned pg1 "$SERVER_CORES" --store "$STORE"
start_vorkan_pinned pg2 "$SERVER2_CORES" --store "$STORE"

# A player's 700-byte profile in the PostgreSQL store, and the same bytes for nginx.
SIGNUP=$(curl -s -X POST "$URL_pg1/auth/signup" -d '{"email":"bench@example.com","password":"bench-pass"}')
TOKEN=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["idToken"])' "$SIGNUP")
UID_=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uid"])' "$SIGNUP")
python3 - "$UID_" > "$WORK/doc.json" <<'PY'
import json, sys
doc = {"ID": sys.argv[1], "Name": "Bench Player", "Fish": 250, "Diamond": 5, "Purchases": []}
compact = lambda d: json.dumps(d, separators=(",", ":"))
while len(compact(doc)) < 700 - 5:
    doc["Purchases"].append(str(18 + len(doc["Purchases"]) % 80))
doc["Name"] += "x" * (700 - len(compact(doc)))
sys.stdout.write(compact(doc))
PY
curl -s -X PUT -H "Authorization: Bearer $TOKEN" --data-binary @"$WORK/doc.json" "$URL_pg1/db/User/$UID_" > /dev/null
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

# Two wrk runs at once, one against each server; the sum is written as one run of `name`.
run_wrk_pair() {
  local name=$1 script=$2 path_a=$3 path_b=$4; shift 4
  run_wrk "$name-a" "$@" -s "$HERE/$script" "$path_a" &
  local first=$!
  run_wrk "$name-b" "$@" -s "$HERE/$script" "$path_b"
  wait "$first"
  paste -d' ' <(tail -1 "$WORK/$name-a.runs") <(tail -1 "$WORK/$name-b.runs") |
    awk '{ printf "%d %.3f %d\n", $1 + $4, ($2 > $5 ? $2 : $5), $3 + $6 }' >> "$WORK/$name.runs"
}

D="${DURATION}s"
for round in $(seq "$ROUNDS"); do
  echo "round $round of $ROUNDS" >&2
  if [ -z "${GET_ONLY:-}" ]; then
    AUTH="$ADMIN" run_wrk put-sqlite -t4 -c64 -d"$D" -s "$HERE/put_body.lua" "$URL_sqlite"
    AUTH="$ADMIN" run_wrk put-pg -t4 -c64 -d"$D" -s "$HERE/put_body.lua" "$URL_pg1"
    run_pgbench 64
    AUTH="$ADMIN" run_wrk_pair put-pg-two put_body.lua "$URL_pg1" "$URL_pg2" -t2 -c32 -d"$D"
  fi
  AUTH="Bearer $TOKEN" run_wrk get-pg -t4 -c64 -d"$D" -s "$HERE/get_doc.lua" "$URL_pg1/db/User/$UID_"
  AUTH="Bearer $TOKEN" run_wrk_pair get-pg-two get_doc.lua "$URL_pg1/db/User/$UID_" "$URL_pg2/db/User/$UID_" \
    -t2 -c32 -d"$D"
  run_wrk get-nginx -t4 -c64 -d"$D" "http://127.0.0.1:$NGPORT/db/User/$UID_"
done

read -r PG_GET PG_GET_P99 PG_GET_ERR < <(median get-pg)
read -r PG2_GET PG2_GET_P99 PG2_GET_ERR < <(median get-pg-two)
read -r NG_GET NG_GET_P99 _ < <(median get-nginx)
GET_ROWS=$(cat <<ROWS
| GET 700-byte profile, 2 servers x 32 conns vs 1 server x 64, PostgreSQL (req/s) | $PG2_GET | $PG_GET | $(ratio "$PG2_GET" "$PG_GET")x | $PG2_GET_P99 ms | $PG_GET_P99 ms |
| GET 700-byte profile, PostgreSQL store vs nginx static file (req/s) | $PG_GET | $NG_GET | $(ratio "$PG_GET" "$NG_GET")x | $PG_GET_P99 ms | $NG_GET_P99 ms |
ROWS
)
HEADER="Medians of $ROUNDS rounds of ${DURATION} s; PostgreSQL on cores $PG_CORES, the servers on $SERVER_CORES and $SERVER2_CORES ($SERVER_THREADS threads each; nginx as many workers, on $SERVER_CORES), load generators on $CLIENT_CORES.
Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores.

| Measurement | ours | anchor (same rounds) | ratio | p99 ours | p99 anchor |
|---|---|---|---|---|---|"
if [ -n "${GET_ONLY:-}" ]; then
  printf '%s\n%s\n\nNon-2xx replies: GET %s, GET two %s.\n' "$HEADER" "$GET_ROWS" "$PG_GET_ERR" "$PG2_GET_ERR"
  exit 0
fi
read -r SQ_PUT SQ_PUT_P99 SQ_PUT_ERR < <(median put-sqlite)
read -r PG_PUT PG_PUT_P99 PG_PUT_ERR < <(median put-pg)
read -r BENCH_TPS BENCH_P99 _ < <(median pg-64)
read -r PG2_PUT PG2_PUT_P99 PG2_PUT_ERR < <(median put-pg-two)
cat <<TABLE
$HEADER
| Durable PUT 700 bytes, 64 conns: PostgreSQL store vs pgbench upsert, 64 clients (req/s) | $PG_PUT | $BENCH_TPS | $(ratio "$PG_PUT" "$BENCH_TPS")x | $PG_PUT_P99 ms | $BENCH_P99 ms |
| Durable PUT 700 bytes, 64 conns: PostgreSQL store vs SQLite store (req/s) | $PG_PUT | $SQ_PUT | $(ratio "$PG_PUT" "$SQ_PUT")x | $PG_PUT_P99 ms | $SQ_PUT_P99 ms |
| Durable PUT, 2 servers x 32 conns vs 1 server x 64, PostgreSQL (req/s) | $PG2_PUT | $PG_PUT | $(ratio "$PG2_PUT" "$PG_PUT")x | $PG2_PUT_P99 ms | $PG_PUT_P99 ms |
$GET_ROWS

Non-2xx replies: PUT SQLite $SQ_PUT_ERR, PUT PostgreSQL $PG_PUT_ERR, PUT two $PG2_PUT_ERR, GET $PG_GET_ERR, GET two $PG2_GET_ERR.
TABLE
