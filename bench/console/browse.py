"""An operator browsing the console: searches, player pages, the live views,
at RATE requests per second for SECONDS, on one kept-alive connection; or,
with --searches N, N searches one after another, printing their p50 and p99
per kind of query.

  browse.py HOST:PORT COOKIE --seconds S [--rate R]
  browse.py HOST:PORT COOKIE --searches N
"""
import argparse
import http.client
import json
import random
import statistics
import time

parser = argparse.ArgumentParser()
parser.add_argument("address")
parser.add_argument("cookie")
parser.add_argument("--seconds", type=float, default=0)
parser.add_argument("--rate", type=float, default=20)
parser.add_argument("--searches", type=int, default=0)
args = parser.parse_args()
host, port = args.address.rsplit(":", 1)
conn = http.client.HTTPConnection(host, int(port), timeout=30)
headers = {"Cookie": "vorkan_console=" + args.cookie}


def get(path):
    conn.request("GET", path, headers=headers)
    reply = conn.getresponse()
    body = reply.read()
    if reply.status != 200:
        raise SystemExit(f"{path}: {reply.status} {body[:200]!r}")
    return json.loads(body)


random.seed(7)
sample = get("/console/api/players?limit=100")["players"]
queries = {
    "email": lambda: "player%d" % random.randrange(100000),
    "uid": lambda: random.choice(sample)["uid"][:12],
    "short_id": lambda: random.choice(sample)["short_id"],
    "name": lambda: random.choice(["ro", "Wan", "nadi", "sami", "KAR", "leila", "%D9%86%D9%87", "%D9%8A"]),
}

if args.searches:
    for kind, make in queries.items():
        times = []
        for _ in range(args.searches):
            q = make()
            start = time.perf_counter()
            get("/console/api/players?q=" + q)
            times.append((time.perf_counter() - start) * 1000)
        times.sort()
        print(f"search kind={kind} n={len(times)} p50_ms={statistics.median(times):.2f} "
              f"p99_ms={times[int(len(times) * 0.99) - 1]:.2f}")
else:
    pages = ["/console/api/health", "/console/api/ads", "/console/api/rooms", "/console/api/audit",
             "/console/api/documents?prefix=User/"]
    end = time.monotonic() + args.seconds
    calls = 0
    while time.monotonic() < end:
        kind = random.choice(list(queries))
        found = get("/console/api/players?q=" + queries[kind]())["players"]
        if found:
            get("/console/api/players/" + found[0]["uid"])
        get(random.choice(pages))
        calls += 3
        time.sleep(3 / args.rate)
    print(f"browsed calls={calls}")
