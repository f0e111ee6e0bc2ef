// A stand-in for vorkan-server's console API, for working on the page
// without a built server (the tests that count run against the real one):
//   node mock-server.mjs CONSOLE_FILES [PORT]
// Serves CONSOLE_FILES under /console/ with the server's headers and keeps a
// few players, documents and cards in memory. Admin key: "mock-key".
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {join, normalize} from 'node:path';
import {randomBytes} from 'node:crypto';

const files = process.argv[2];
const port = Number(process.argv[3] ?? 0);
const csp = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; font-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
const sessions = new Set();
const now = () => Math.floor(Date.now() / 1000);
const versionOf = (p) => String(p.version).padStart(16, '0');
const players = [
  {uid: 'u0001aaaa', email: 'omar@river.test', name: 'Omar', short_id: '1000000001'},
  {uid: 'u0002bbbb', email: 'huda@river.test', name: 'هدى', short_id: '1000000002'},
  {uid: 'u0003cccc', email: 'x@river.test', name: '<img src=x onerror=alert(1)>', short_id: '1000000003'},
].map((p) => ({...p, created: now() - 86400, last_sign_in: now() - 60,
  profile: {ID: p.uid, uID: p.short_id, Name: p.name, Email: p.email, IsThereAvatar: true, Avatar: 2, AccountType: 'Vorkan',
    Gender: 77, Country: 3, Level: 1, Fish: 2500, Diamond: 10, Emerald: 0, Purchases: ['11', '18'], FriendsRequsts: [],
    Friends: ['u0002bbbb'], NumberOfWins: 0, ProbabilityOfWin: 0, Wins: 2, Lose: 1, InvitePlayers: {ID: '', InviteTime: ''}, Gifts: []},
  version: 1, locked: false, disabled: false}));
const cards = {'VORKAN-GIFT-1': {item: '18', diamonds: 10, fish: 2500}, 'VORKAN-GIFT-2': {item: '20', diamonds: 10, fish: 2500}};
const gifts = [{code: 'summer-2026', card_id: 'VORKAN-GIFT-1', limited: false, members: 0, ...cards['VORKAN-GIFT-1'],
  redemptions: [{uid: 'u0001aaaa', name: 'Omar', time: null}]}];
const audit = [];
const t = Array.from({length: 60}, (_, i) => now() - (59 - i) * 60);

function send(res, status, body, headers = {}) {
  res.writeHead(status, {'Content-Type': 'application/json', 'Cache-Control': 'no-store', 'Content-Security-Policy': csp,
    'X-Content-Type-Options': 'nosniff', 'Referrer-Policy': 'no-referrer', ...headers});
  res.end(JSON.stringify(body));
}
const error = (res, status, message, extra = {}) => send(res, status, {error: {message}, ...extra});

async function api(req, res, path, url, body) {
  const cookie = /vorkan_console=([\w-]+)/.exec(req.headers.cookie ?? '')?.[1];
  if (path === 'session' && req.method === 'POST') {
    if (body.key !== 'mock-key') return error(res, 401, 'wrong key');
    const id = randomBytes(32).toString('base64url');
    sessions.add(id);
    return send(res, 200, {operator: 'admin'}, {'Set-Cookie': `vorkan_console=${id}; Path=/console; HttpOnly; SameSite=Strict`});
  }
  if (!sessions.has(cookie)) return error(res, 401, 'sign in first');
  if (req.method !== 'GET' && req.headers['x-console'] !== '1') return error(res, 403, 'forbidden');
  const player = (uid) => players.find((p) => p.uid === uid);
  let m;
  if (path === 'session') {
    if (req.method === 'DELETE') { sessions.delete(cookie); return send(res, 200, {}); }
    return send(res, 200, {operator: 'admin'});
  }
  if (path === 'players') {
    const q = (url.searchParams.get('q') ?? '').toLowerCase();
    const found = players.filter((p) => !q || p.email.startsWith(q) || p.uid.startsWith(q) || p.short_id === q || p.name.toLowerCase().startsWith(q));
    return send(res, 200, {players: found.map(({profile, version, locked, disabled, ...row}) => row), next: null});
  }
  if ((m = /^players\/([^/]+)$/.exec(path))) {
    const p = player(m[1]);
    if (!p) return error(res, 404, 'no such player');
    return send(res, 200, {account: {uid: p.uid, email: p.email, created: p.created, last_sign_in: p.last_sign_in, provider: 'password', locked: p.locked, disabled: p.disabled},
      profile: p.profile, version: versionOf(p), items: {11: 'Red boat', 18: 'Straw hat'}});
  }
  if ((m = /^players\/([^/]+)\/photo$/.exec(path))) return error(res, 404, 'no photo');
  if ((m = /^players\/([^/]+)\/profile$/.exec(path))) {
    const p = player(m[1]);
    if (body.version !== versionOf(p)) return error(res, 412, 'The profile was changed meanwhile. Reload it and edit again.', {version: versionOf(p)});
    audit.push({time: now(), operator: 'admin', action: 'edit', target: p.uid, before: {[body.field]: p.profile[body.field]}, after: {[body.field]: body.value}});
    p.profile[body.field] = body.value;
    p.version += 1;
    return send(res, 200, {version: versionOf(p)});
  }
  if ((m = /^players\/([^/]+)\/(unlock|signout|disable|enable)$/.exec(path))) {
    const p = player(m[1]);
    if (m[2] === 'disable' || m[2] === 'enable') p.disabled = m[2] === 'disable';
    audit.push({time: now(), operator: 'admin', action: m[2], target: p.uid, before: null, after: null});
    return send(res, 200, {});
  }
  if (path === 'documents') {
    return send(res, 200, {documents: players.map((p) => ({path: `User/${p.uid}`, size: 420, version: versionOf(p), checksum_ok: true})), next: null});
  }
  if (path === 'document') {
    const p = players.find((x) => `User/${x.uid}` === url.searchParams.get('path'));
    return p ? send(res, 200, {path: `User/${p.uid}`, text: JSON.stringify(p.profile), size: 420, version: versionOf(p), checksum_ok: true}) : error(res, 404, 'no such document');
  }
  if (path === 'gifts') {
    if (req.method === 'POST') {
      const code = String(body.code ?? '').toLowerCase();
      if (!code || !cards[body.card_id]) return error(res, 400, 'No such card.');
      if (gifts.some((g) => g.code === code)) return error(res, 409, 'A gift card with this code exists already.');
      gifts.push({code, card_id: body.card_id, limited: !!body.limited, members: body.members ?? 0, ...cards[body.card_id], redemptions: []});
      return send(res, 200, {code});
    }
    return send(res, 200, {gifts, next: null});
  }
  if (path === 'rooms') return send(res, 200, {rooms: [{name: 'race-7f3a', players: 2, age_s: 42, relay: '127.0.0.1:47410'}]});
  if (path === 'ads') {
    return send(res, 200, {units: [{unit: '9e3d7a51c0b8f246', network: 'house', requests: 12, fills: 11, impressions: 10, clicks: 1, rewards: 9}],
      series: {t, fill_rate: t.map((_, i) => 0.8 + 0.2 * Math.sin(i / 8))}});
  }
  if (path === 'health') {
    return send(res, 200, {series: {t, rps: t.map((_, i) => 40 + 10 * Math.sin(i / 5)), p50_ms: t.map(() => 1.2), p99_ms: t.map((_, i) => 8 + (i % 7)),
      error_rate: t.map(() => 0.002), connections: t.map((_, i) => 20 + (i % 5))}, store_bytes: 5 << 20, wal_bytes: 1 << 20, last_check: {time: now() - 600, ok: true}});
  }
  if (path === 'audit') return send(res, 200, {entries: audit.slice().reverse(), next: null});
  return error(res, 404, 'no such API');
}

createServer(async (req, res) => {
  const url = new URL(req.url, 'http://mock');
  let body = {};
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  if (chunks.length) try { body = JSON.parse(Buffer.concat(chunks).toString()); } catch { body = {}; }
  if (url.pathname.startsWith('/console/api/')) return api(req, res, url.pathname.slice('/console/api/'.length), url, body);
  if (!url.pathname.startsWith('/console/')) { res.writeHead(404); return res.end(); }
  const rel = url.pathname === '/console/' ? 'index.html' : normalize(url.pathname.slice('/console/'.length));
  if (rel.startsWith('..')) { res.writeHead(404); return res.end(); }
  try {
    const data = await readFile(join(files, rel));
    const type = rel.endsWith('.js') ? 'text/javascript' : rel.endsWith('.css') ? 'text/css' : 'text/html; charset=utf-8';
    res.writeHead(200, {'Content-Type': type, 'Content-Security-Policy': csp, 'X-Content-Type-Options': 'nosniff'});
    res.end(data);
  } catch { res.writeHead(404); res.end('not found'); }
}).listen(port, '127.0.0.1', function () { console.log(`operator console on http://127.0.0.1:${this.address().port}/console/`); });
