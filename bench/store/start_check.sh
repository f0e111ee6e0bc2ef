#!/usr/bin/env bash
# Times the start-up checks of vorkan-server on a large store: makes a store
# of about SIZE_GB gigabytes in the server's schema (1 KB pages; documents of
# about 900 bytes and a quarter as many accounts with their indexes), then
# times the start to the "listening on" line, warm (right after an earlier
# start) and, when the page cache can be dropped (root), cold. Each server is
# stopped by its pid; the store is removed at the end.
#
#   bench/store/start_check.sh [path/to/vorkan-server ...]      (default: build/release)
#   SIZE_GB=1 STARTS=2 bench/store/start_check.sh build/release/apps/vorkan-server/vorkan-server /tmp/old/vorkan-server
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$ROOT/build/release/apps/vorkan-server/vorkan-server"
SIZE_GB=${SIZE_GB:-1}
STARTS=${STARTS:-2}
WORK=$(mktemp -d /tmp/vorkan-start-check.XXXXXX)
PID=""
cleanup() {
  if [ -n "$PID" ]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

python3 - "$WORK/data/vorkan.db" "$SIZE_GB" <<'PY'
import os, sqlite3, sys
path, size_gb = sys.argv[1], float(sys.argv[2])
os.makedirs(os.path.dirname(path), exist_ok=True)
db = sqlite3.connect(path)
db.execute("PRAGMA page_size=1024")
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=OFF")
db.execute("CREATE TABLE docs(path TEXT PRIMARY KEY, body TEXT NOT NULL, sum INTEGER)")
db.execute("CREATE TABLE accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL, provider TEXT NOT NULL, "
           "password_hash TEXT NOT NULL DEFAULT '', google_subject TEXT, created_at INTEGER NOT NULL, sum INTEGER)")
db.execute("CREATE UNIQUE INDEX accounts_by_email ON accounts(email) WHERE provider = 'Vorkan'")
db.execute("CREATE UNIQUE INDEX accounts_by_subject ON accounts(google_subject) WHERE provider = 'Google'")
body = '{"ID":"%s","Name":"Ali","Fish":%d,"Pad":"' + "x" * 780 + '"}'
documents = int(size_gb * 900000)
for start in range(0, documents, 10000):
    rows = range(start, min(start + 10000, documents))
    db.executemany("INSERT INTO docs VALUES(?, ?, 0)", [("User/u%08d" % i, body % (i, i)) for i in rows])
    db.executemany("INSERT INTO accounts VALUES(?, ?, 'Vorkan', '$argon2id$v=19$m=65536,t=2,p=1$salt$hash', NULL, 0, 0)",
                   [("u%08d" % i, "p%08d@example.com" % i) for i in rows if i % 4 == 0])
    db.commit()
db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
db.close()
print(f"store: {os.path.getsize(path) / 1e9:.2f} GB, {documents} documents, {documents // 4} accounts")
PY

# Seconds from the start to the "listening on" line, then a clean stop.
time_start() {
  local binary=$1 out=$WORK/start.out
  : > "$out"
  local begin; begin=$(date +%s.%N)
  "$binary" --listen 127.0.0.1:0 --data "$WORK/data" --threads 1 > "$out" 2> "$WORK/start.err" &
  PID=$!
  until grep -q "^listening on" "$out"; do
    if ! kill -0 "$PID" 2>/dev/null; then echo "the server ended: $(tail -1 "$WORK/start.err")" >&2; exit 1; fi
    sleep 0.02
  done
  python3 -c "import sys, time; print(f'{time.time() - float(sys.argv[1]):.2f}')" "$begin"
  kill "$PID"; wait "$PID" || true; PID=""
}

can_drop=""
if [ -w /proc/sys/vm/drop_caches ]; then can_drop=1; fi
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
for round in $(seq "$STARTS"); do
  for binary in "$@"; do
    echo "warm $binary: $(time_start "$binary") s"
    if [ -n "$can_drop" ]; then
      sync; echo 3 > /proc/sys/vm/drop_caches
      echo "cold $binary: $(time_start "$binary") s"
    fi
  done
done
