#!/usr/bin/env bash
# Conditional writes against plain ones, on each store: durable PUTs of a
# changing 700-byte body, each connection writing a document of its own,
# once with If-Match of the version the last reply gave (never a conflict)
# and once without a precondition, back to back in every round (the order
# alternating), with 8 and with 64 connections; then 64 writers on one
# record that re-read and write again on every 412, for the conflicts
# retried per second. The medians of ROUNDS rounds are reported. Everything
# listens on 127.0.0.1 and every process started here is stopped by pid.
#
#   bench/server/conditional.sh [path/to/vorkan-server]
#   STORES=pg CONNECTIONS=64 bench/server/conditional.sh   # one store (sqlite, pg), one load
#   DURATION=5 ROUNDS=3 PG_CORES=0-3 SERVER_CORES=4-7 CLIENT_CORES=8-13 SERVER_THREADS=4 \
#     bench/server/conditional.sh
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/server/lib.sh
. "$HERE/lib.sh"
ROOT=$(cd "$HERE/../.." && pwd)
BIN=${1:-$ROOT/build/release/apps/vorkan-server/vorkan-server}
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-3}
PG_CORES=${PG_CORES:-0-3}
SERVER_CORES=${SERVER_CORES:-4-7}
CLIENT_CORES=${CLIENT_CORES:-8-13}
SERVER_THREADS=${SERVER_THREADS:-4}
PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}

install_missing wrk -- wrk postgresql
bench_workspace conditional

start_postgres
psql -q -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres -c "CREATE DATABASE vorkan"
echo "bench-admin-key-0123456789abcdef" > "$WORK/admin.key"
ADMIN="Admin bench-admin-key-0123456789abcdef"
start_vorkan_pinned sqlite "$SERVER_CORES"
start_vorkan_pinned pg "$SERVER_CORES" --store "postgresql://postgres@127.0.0.1:$PGPORT/vorkan"
STORES=${STORES:-sqlite pg}
CONNECTIONS=${CONNECTIONS:-8 64}
CONTENDED=/db/Bench/contended
for store in $STORES; do
  url_var="URL_$store"
  curl -s -X PUT -H "Authorization: $ADMIN" -d '{"ID":"contended"}' "${!url_var}$CONTENDED" > /dev/null
done

# store, connections, mode (plain or conditional): one run into put-<store>-<connections>-<mode>.
run_own_puts() {
  local store=$1 connections=$2 mode=$3 url_var="URL_$1"
  AUTH="$ADMIN" CONDITIONAL=$([ "$mode" = conditional ] && echo 1 || echo 0) \
    run_wrk "put-$store-$connections-$mode" -t"$connections" -c"$connections" -d"${DURATION}s" \
    -s "$HERE/put_own_doc.lua" "${!url_var}"
}

for round in $(seq "$ROUNDS"); do
  echo "round $round of $ROUNDS" >&2
  for store in $STORES; do
    for connections in $CONNECTIONS; do
      if [ $((round % 2)) -eq 1 ]; then
        run_own_puts "$store" "$connections" plain
        run_own_puts "$store" "$connections" conditional
      else
        run_own_puts "$store" "$connections" conditional
        run_own_puts "$store" "$connections" plain
      fi
    done
    url_var="URL_$store"
    AUTH="$ADMIN" PATH_="$CONTENDED" taskset -c "$CLIENT_CORES" wrk -t64 -c64 -d"${DURATION}s" \
      -s "$HERE/put_contended.lua" "${!url_var}" > "$WORK/contended-$store.txt" 2>&1
    sed -n 's/^contended: conflicts_per_s=\([0-9]*\) writes_per_s=\([0-9]*\)$/\1 \2 0/p' \
      "$WORK/contended-$store.txt" >> "$WORK/contended-$store.runs"
  done
done

echo "Medians of $ROUNDS rounds of ${DURATION} s; PostgreSQL on cores $PG_CORES, each server on $SERVER_CORES ($SERVER_THREADS threads), load generators on $CLIENT_CORES."
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
echo
echo "| Store | conns | plain PUT/s | conditional PUT/s | cost of conditional (plain / conditional) | p99 plain | p99 conditional | non-2xx |"
echo "|---|---|---|---|---|---|---|---|"
for store in $STORES; do
  for connections in $CONNECTIONS; do
    read -r PLAIN PLAIN_P99 PLAIN_ERR < <(median "put-$store-$connections-plain")
    read -r COND COND_P99 COND_ERR < <(median "put-$store-$connections-conditional")
    echo "| $store | $connections | $PLAIN | $COND | $(ratio "$PLAIN" "$COND")x | $PLAIN_P99 ms | $COND_P99 ms | $((PLAIN_ERR + COND_ERR)) |"
  done
done
echo
echo "| Store | 64 writers on one record: conflicts retried/s | writes applied/s |"
echo "|---|---|---|"
for store in $STORES; do
  read -r CONFLICTS WRITES _ < <(median "contended-$store")
  echo "| $store | $CONFLICTS | $WRITES |"
done
