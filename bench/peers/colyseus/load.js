// Load generator for the Colyseus anchor: the same traffic as
// vorkan-relay-load (20 states a second of 28 bytes and one RPC a second per
// client, optionally 50 voice frames of 60 bytes), over --procs worker
// processes. Ends with the same "load: ..." line.
//   node load.js --url ws://127.0.0.1:PORT --rooms N --seconds S [--voice] [--procs P] [--server-pid PID]
const { fork } = require("child_process");
const fs = require("fs");

function args() {
  const a = { url: "", rooms: 100, seconds: 10, voice: false, procs: 4, serverPid: 0, first: 0, worker: false };
  for (let i = 2; i < process.argv.length; ++i) {
    const k = process.argv[i];
    if (k === "--url") a.url = process.argv[++i];
    else if (k === "--rooms") a.rooms = Math.min(20000, Number(process.argv[++i]));
    else if (k === "--seconds") a.seconds = Math.min(600, Number(process.argv[++i]));
    else if (k === "--voice") a.voice = true;
    else if (k === "--procs") a.procs = Number(process.argv[++i]);
    else if (k === "--server-pid") a.serverPid = Number(process.argv[++i]);
    else if (k === "--first") a.first = Number(process.argv[++i]);
    else if (k === "--worker") a.worker = true;
  }
  return a;
}

const now = () => performance.timeOrigin + performance.now();

async function worker(a) {
  const { Client } = require("colyseus.js");
  const client = new Client(a.url);
  const latencies = [];
  let delivered = 0, measuring = false, sending = false, rpcSent = 0, rpcGot = 0, ready = 0;
  const players = [];
  for (let r = 0; r < a.rooms; ++r) {
    for (let k = 0; k < 2; ++k) {
      const p = { room: null, started: false, seq: 0 };
      players.push(p);
      p.joining = client.joinOrCreate("race", { pair: a.first + r }).then((room) => {
        p.room = room;
        const seen = (t) => {
          if (!measuring) return;
          ++delivered;
          latencies.push(now() - t);
        };
        room.onMessage("start", () => { if (!p.started) { p.started = true; ++ready; } });
        room.onMessage("s", (m) => seen(m[0]));
        room.onMessage("v", (m) => seen(m[0]));
        room.onMessage("r", (m) => { ++rpcGot; seen(m.t); });
      });
    }
  }
  await Promise.allSettled(players.map((p) => p.joining));
  const deadline = Date.now() + 60000;
  while (ready < players.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  // Each player sees "start" when its room is full; both sides count.
  process.send({ type: "ready", ready });
  const state = Array.from({ length: 7 }, () => 0.5);  // 28 bytes of floats
  const voice = "x".repeat(60);
  const timers = [];
  players.forEach((p, i) => {
    if (!p.room) return;
    const offset = (i * 7919) % 50;
    timers.push(setTimeout(() => {
      timers.push(setInterval(() => { if (sending) p.room.send("s", [now(), ...state]); }, 50));
      timers.push(setInterval(() => { if (sending) { ++rpcSent; p.room.send("r", { seq: p.seq++, t: now() }); } }, 1000));
      if (a.voice) timers.push(setInterval(() => { if (sending) p.room.send("v", [now(), voice]); }, 20));
    }, offset));
  });
  process.on("message", (m) => {
    if (m === "send") sending = true;
    if (m === "measure") measuring = true;
    if (m === "stop-measure") measuring = false;
    if (m === "stop-send") sending = false;
    if (m === "report") {
      process.send({ type: "report", latencies, delivered, rpcSent, rpcGot });
      setTimeout(() => process.exit(0), 200);
    }
  });
}

function cpuSeconds(pid) {
  const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return (Number(f[11]) + Number(f[12])) / 100;  // utime, stime in clock ticks (100 Hz)
}
function rssMb(pid) {
  const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/);
  return m ? Number(m[1]) / 1024 : 0;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  const a = args();
  if (a.worker) return worker(a);
  const procs = Math.max(1, Math.min(a.procs, a.rooms));
  const kids = [];
  let ready = 0;
  for (let i = 0; i < procs; ++i) {
    const rooms = Math.floor(a.rooms / procs) + (i < a.rooms % procs ? 1 : 0);
    const first = kids.reduce((s, k) => s + k.rooms, 0);
    const argv = ["--worker", "--url", a.url, "--rooms", String(rooms), "--first", String(first)];
    if (a.voice) argv.push("--voice");
    const child = fork(__filename, argv);
    const kid = { child, rooms, ready: null, report: null };
    child.on("message", (m) => { if (m.type === "ready") kid.ready = m.ready; if (m.type === "report") kid.report = m; });
    kids.push(kid);
  }
  while (kids.some((k) => k.ready === null)) await sleep(50);
  ready = kids.reduce((s, k) => s + k.ready, 0);
  console.error(`ready: ${ready} of ${a.rooms * 2} clients`);
  kids.forEach((k) => k.child.send("send"));
  await sleep(1000);
  const cpu0 = a.serverPid ? cpuSeconds(a.serverPid) : 0;
  const t0 = now();
  kids.forEach((k) => k.child.send("measure"));
  await sleep(a.seconds * 1000);
  kids.forEach((k) => k.child.send("stop-measure"));
  const elapsed = (now() - t0) / 1000;
  const cpu1 = a.serverPid ? cpuSeconds(a.serverPid) : 0;
  kids.forEach((k) => k.child.send("stop-send"));
  await sleep(2000);
  kids.forEach((k) => k.child.send("report"));
  while (kids.some((k) => !k.report)) await sleep(50);
  let all = [], delivered = 0, sent = 0, got = 0;
  for (const k of kids) {
    all = all.concat(k.report.latencies);
    delivered += k.report.delivered;
    sent += k.report.rpcSent;
    got += k.report.rpcGot;
  }
  all.sort((x, y) => x - y);
  const pct = (q) => (all.length ? all[Math.min(all.length - 1, Math.floor(q * all.length))] : 0);
  if (a.serverPid)
    console.log(`server: cpu_percent=${Math.round((100 * (cpu1 - cpu0)) / elapsed)} rss_mb=${rssMb(a.serverPid).toFixed(1)}`);
  console.log(`clients ready=${ready} rpcs sent=${sent} received=${got}`);
  console.log(`load: rooms=${a.rooms} delivered_per_s=${Math.round(delivered / elapsed)} p50_ms=${pct(0.5).toFixed(2)} ` +
              `p99_ms=${pct(0.99).toFixed(2)} p999_ms=${pct(0.999).toFixed(2)} lost=${Math.max(0, sent - got)}`);
  process.exit(0);
}
main();
