# Helpers of the server benchmarks (sourced): free ports, wrk and pgbench
# runs into $WORK/<name>.runs as "rate p99_ms errors", medians and ratios.
# Expects WORK, CLIENT_CORES, DURATION and (for pgbench) PGPORT; the starters
# below add what they start to PIDS (or set PG_STARTED) for the caller's
# cleanup to stop by pid.

as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# wrk output -> "requests_per_second p99_ms non2xx"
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

# name, wrk arguments... ; appends "rps p99 errors" to $WORK/<name>.runs
run_wrk() {
  local name=$1; shift
  taskset -c "$CLIENT_CORES" wrk --latency "$@" > "$WORK/$name.txt" 2>&1
  wrk_figures "$WORK/$name.txt" >> "$WORK/$name.runs"
}

# pgbench with CLIENTS clients; appends "tps p99 0" to $WORK/pg-CLIENTS.runs
run_pgbench() {
  local clients=$1
  rm -rf "$WORK/pglog"; mkdir -p "$WORK/pglog"
  ( cd "$WORK/pglog" && taskset -c "$CLIENT_CORES" pgbench -n -c "$clients" -j $((clients < 4 ? clients : 4)) \
      -T "$DURATION" -l -f "$WORK/upsert.sql" -h 127.0.0.1 -p "$PGPORT" -U postgres postgres > "$WORK/pgbench.txt" 2>&1 )
  python3 - "$WORK/pgbench.txt" "$WORK/pglog" >> "$WORK/pg-$clients.runs" <<'PY'
import glob, re, sys
tps = float(re.search(r"tps = ([\d.]+)", open(sys.argv[1]).read()).group(1))
lat = sorted(int(line.split()[2]) for f in glob.glob(sys.argv[2] + "/pgbench_log.*") for line in open(f))
print(f"{tps:.0f} {lat[int(len(lat) * 0.99)] / 1000:.3f} 0")
PY
}

# name -> "median_rps median_p99 total_errors"
median() {
  python3 - "$WORK/$1.runs" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
rps = statistics.median(float(r[0]) for r in rows)
p99 = statistics.median(float(r[1]) for r in rows)
print(f"{rps:.0f} {p99:.3f} {sum(int(r[2]) for r in rows)}")
PY
}

# Installs the Debian packages named after "--" when one of the commands
# before it is missing, or PostgreSQL is not in PG_BIN; PG_BIN follows.
#   install_missing wrk pgbench -- wrk postgresql
install_missing() {
  local missing=""
  while [ "$1" != "--" ]; do command -v "$1" >/dev/null 2>&1 || missing=1; shift; done
  shift
  [ -x "${PG_BIN:-}/pg_ctl" ] || missing=1
  [ -z "$missing" ] && return
  local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends "$@"
  PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
}

# The run's folder $WORK (/tmp/vorkan-NAME.*), the processes it starts
# ($PIDS) and its PostgreSQL once started ($PG_STARTED), all stopped and
# removed at exit; checks that the server binary $BIN is there when one is named.
#   bench_workspace NAME
bench_workspace() {
  [ -z "${BIN:-}" ] || [ -x "$BIN" ] || { echo "no server binary at $BIN" >&2; exit 1; }
  ulimit -n 20000 || true
  WORK=$(mktemp -d "/tmp/vorkan-$1.XXXXXX")
  chmod 755 "$WORK"
  PIDS=()
  PG_STARTED=""
  trap bench_cleanup EXIT
}
bench_cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$PG_STARTED" ]; then as_pg "$PG_BIN/pg_ctl" -D "$WORK/pg" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}

ratio() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$1" "$2"; }

# A PostgreSQL cluster in $WORK/pg on PG_CORES (from PG_BIN), checksums on and
# every commit synced, listening on 127.0.0.1:PGPORT (chosen here).
start_postgres() {
  PGPORT=$(free_port)
  mkdir -p "$WORK/pg" "$WORK/pgsock"
  [ "$(id -u)" -eq 0 ] && chown postgres "$WORK/pg" "$WORK/pgsock"
  as_pg "$PG_BIN/initdb" --data-checksums -D "$WORK/pg" -A trust -U postgres > "$WORK/initdb.log" 2>&1
  PG_STARTED=1
  taskset -c "$PG_CORES" runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$WORK/pg" -w -l "$WORK/pgsock/pg.log" \
    -o "-p $PGPORT -k $WORK/pgsock -c listen_addresses=127.0.0.1 -c synchronous_commit=on -c fsync=on -c max_connections=200" \
    start > /dev/null
}

# name, cores, extra flags... : a vorkan-server ($BIN) on those cores with
# SERVER_THREADS threads and the admin key of $WORK/admin.key; sets URL_<name>.
start_vorkan_pinned() {
  local name=$1 cores=$2; shift 2
  taskset -c "$cores" "$BIN" --listen 127.0.0.1:0 --data "$WORK/data-$name" --threads "$SERVER_THREADS" \
    --admin-key-file "$WORK/admin.key" --max-connections 5000 "$@" > "$WORK/$name.out" 2> "$WORK/$name.err" &
  PIDS+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$WORK/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q "listening on" "$WORK/$name.out" || { cat "$WORK/$name.err" >&2; exit 1; }
  printf -v "URL_$name" '%s' "http://$(sed -n 's/^listening on //p' "$WORK/$name.out" | head -1)"
}
