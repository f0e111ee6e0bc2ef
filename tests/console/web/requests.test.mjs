// The console API refuses requests without a valid session (401) and writes
// without the console's header or from another origin (403), and those
// change nothing. The page's files and answers carry the strict headers.
import {describe, test, before} from 'node:test';
import assert from 'node:assert/strict';
import {randomBytes} from 'node:crypto';
import {consoleFixture, skip} from './support/fixture.mjs';
import {request, session} from './support/http.mjs';

describe('requests', {skip}, () => {
  const fixture = consoleFixture();
  let player;
  let valid;  // a signed-in session's cookie
  const api = (path) => new URL(`api/${path}`, fixture.server.console);
  const readPlayer = async () => (await request(api(`players/${player.uid}`), {headers: {Cookie: valid}})).body;

  before(async () => {
    if (skip) return;
    player = await fixture.player('Omar');
    ({cookie: valid} = await session(fixture.server.console, fixture.server.key));
  });

  test('sign-in sets a session cookie the page\'s scripts cannot read', async () => {
    const {setCookie} = await session(fixture.server.console, fixture.server.key);
    assert.match(setCookie, /^vorkan_console=[A-Za-z0-9_-]{43}=?;/);
    for (const attribute of [/;\s*HttpOnly/i, /;\s*SameSite=Strict/i, /;\s*Path=\/console/]) assert.match(setCookie, attribute);
    const wrong = await request(api('session'), {method: 'POST', headers: {'X-Console': '1'}, body: {key: 'not-the-key'}});
    assert.equal(wrong.status, 401);
    assert.equal(wrong.headers['set-cookie'], undefined);
  });

  test('the page and the API carry the strict headers', async () => {
    for (const path of ['', 'assets/console.js', 'assets/console.css', 'api/session']) {
      const r = await request(new URL(path, fixture.server.console), {headers: {Cookie: valid}});
      assert.equal(r.status, 200, path);
      const csp = r.headers['content-security-policy'] ?? '';
      for (const rule of ["default-src 'none'", "script-src 'self'", "style-src 'self'", "frame-ancestors 'none'"]) assert.ok(csp.includes(rule), `${path}: ${csp}`);
      assert.equal(r.headers['x-content-type-options'], 'nosniff', path);
      assert.equal(r.headers['referrer-policy'], 'no-referrer', path);
      if (path.startsWith('api/')) assert.match(r.headers['cache-control'] ?? '', /no-store/);
    }
  });

  // Who asks, and what the server must answer.
  const forged = `vorkan_console=${randomBytes(32).toString('base64url')}`;
  const askers = [
    {who: 'no session cookie', headers: () => ({'X-Console': '1'}), status: 401},
    {who: 'a forged session cookie', headers: () => ({'X-Console': '1', Cookie: forged}), status: 401},
    {who: 'a session without the console header', headers: () => ({Cookie: valid}), status: 403},
    {who: 'a session from another site', headers: () => ({'X-Console': '1', Cookie: valid, Origin: 'http://evil.test'}), status: 403},
    {who: 'a session from another port', headers: () => ({'X-Console': '1', Cookie: valid,
      Origin: `http://127.0.0.1:${Number(new URL(fixture.server.console).port) + 1}`}), status: 403},
  ];
  // Changes they try.
  const changes = [
    {what: 'edit the fish', method: 'PUT', path: () => `players/${player.uid}/profile`, body: (version) => ({field: 'Fish', value: 999999, version})},
    {what: 'disable the account', method: 'POST', path: () => `players/${player.uid}/disable`, body: () => ({})},
    {what: 'sign the console out', method: 'DELETE', path: () => 'session'},
  ];

  test('reads need a valid session', async () => {
    for (const asker of askers.filter((a) => a.status === 401)) {
      for (const path of ['session', 'players', `players/${player.uid}`, 'audit', 'health', 'rooms', 'ads', 'documents']) {
        const r = await request(api(path), {headers: asker.headers()});
        assert.equal(r.status, 401, `${asker.who}: GET ${path}`);
      }
    }
  });

  test('changes without a valid session, the console header or the own origin are refused and change nothing', async () => {
    const start = await readPlayer();
    for (const asker of askers) {
      for (const change of changes) {
        const r = await request(api(change.path()), {method: change.method, headers: asker.headers(), body: change.body?.(start.version)});
        assert.equal(r.status, asker.status, `${asker.who}: ${change.what}`);
        assert.equal(typeof r.body?.error?.message, 'string', `${asker.who}: ${change.what}`);
      }
    }
    const end = await readPlayer();
    assert.equal(end.version, start.version);
    assert.deepEqual(end.profile, start.profile);
    assert.equal(end.account.disabled, false);
    assert.equal((await request(api('session'), {headers: {Cookie: valid}})).status, 200, 'the session still works');
    const audit = (await request(api('audit'), {headers: {Cookie: valid}})).body.entries;
    assert.ok(!audit.some((e) => JSON.stringify(e).includes(player.uid)), 'nothing was audited for the player');
    assert.equal(await player.fishSeen(), player.fish);
    // The same change from the console's own page goes through.
    const mine = await request(api(`players/${player.uid}/profile`), {method: 'PUT',
      headers: {'X-Console': '1', Cookie: valid, Origin: new URL(fixture.server.console).origin}, body: {field: 'Fish', value: player.fish + 1, version: start.version}});
    assert.equal(mine.status, 200, JSON.stringify(mine.body));
  });
});
