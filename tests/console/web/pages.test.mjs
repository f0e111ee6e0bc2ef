// Every page of the console on a desktop and at a phone's width: each shows
// its content with no script error and no content-security-policy
// violation; the sign-in page and a document's page match their reference
// images.
import {describe, test, before} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {desktop, phone, visit} from './support/browser.mjs';
import {request, session} from './support/http.mjs';
import {differsFromReference, keep} from './support/reference.mjs';
import {paths} from './support/paths.mjs';

describe('pages', {skip}, () => {
  const fixture = consoleFixture();
  let players;
  // A document of fixed text, so that its page looks the same at every run.
  const card = {path: 'GiftsID/RIVER-SPRING-2027', record: {ID: 'VORKAN-GIFT-2', Limited: true, Members: 40, AsTest: ['omar@river.test']}};
  const cardHash = `#/documents?path=${encodeURIComponent(card.path)}`;

  before(async () => {
    if (skip) return;
    players = [await fixture.player('Omar'), await fixture.player('هدى', {photo: `${paths.root}/assets/ads/river-fish.png`})];
    const put = await request(`${fixture.server.base}/db/${card.path}`,
      {method: 'PUT', headers: {Authorization: `Admin ${fixture.server.key}`}, body: card.record});
    assert.equal(put.status, 200, JSON.stringify(put.body));
    const {cookie} = await session(fixture.server.console, fixture.server.key);
    const made = await request(new URL('api/gifts', fixture.server.console),
      {method: 'POST', headers: {'X-Console': '1', Cookie: cookie}, body: {code: 'SPRING-2027', card_id: 'VORKAN-GIFT-1', limited: true, members: 50}});
    assert.equal(made.status, 200, JSON.stringify(made.body));
  });

  // Each page: its hash, and what shows that it has loaded.
  const pages = [
    {name: 'players', hash: '#/players', ready: '#players table'},
    // The player with a photo: it must have loaded, through the page's own rules.
    {name: 'player', hash: () => `#/players/${players[1].uid}`, ready: '#photo img.photo:not([hidden])',
      check: (page) => page.$eval('#photo img.photo', (img) => img.complete && img.naturalWidth > 0)},
    {name: 'documents', hash: '#/documents?prefix=User%2F', ready: '#documents table'},
    {name: 'document', hash: () => `#/documents?path=${encodeURIComponent(`User/${players[0].uid}`)}`, ready: '#document pre'},
    {name: 'gift-card-document', hash: cardHash, ready: '#document pre'},
    {name: 'gifts', hash: '#/gifts', ready: '#gifts table'},
    {name: 'rooms', hash: '#/rooms', ready: '#rooms-updated:not(:empty)'},
    {name: 'ads', hash: '#/ads', ready: '#fill-rate-chart canvas'},
    {name: 'health', hash: '#/health', ready: '#connections-chart canvas'},
    {name: 'audit', hash: '#/audit', ready: '#audit'},
  ];

  for (const [size, viewport] of Object.entries({desktop, phone})) {
    test(`every page shows on a ${size} without errors`, async () => {
      const tab = await fixture.open(viewport);
      try {
        keep(`signin-${size}`, await tab.page.screenshot());
        await tab.page.type('#admin-key', fixture.server.key);
        await tab.page.click('#sign-in');
        for (const page of pages) {
          await visit(tab.page, typeof page.hash === 'function' ? page.hash() : page.hash, page.ready);
          await tab.page.waitForNetworkIdle({idleTime: 300});
          if (page.check) assert.ok(await page.check(tab.page), `${page.name}: ${page.check}`);
          const width = await tab.page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= viewport.width, `${page.name} is ${width} px wide on a ${viewport.width} px screen`);
          keep(`${page.name}-${size}`, await tab.page.screenshot({fullPage: true}));
        }
        assert.deepEqual(tab.seen.problems, []);
      } finally {
        await tab.close();
      }
    });
  }

  test('the sign-in page and a document\'s page look as their references', async () => {
    const tab = await fixture.open(desktop);
    try {
      const problems = [differsFromReference('signin', await tab.page.screenshot())];
      await tab.page.type('#admin-key', fixture.server.key);
      await tab.page.click('#sign-in');
      await tab.page.waitForSelector('#page-players');
      await visit(tab.page, cardHash, '#document pre');
      await tab.page.waitForNetworkIdle({idleTime: 300});
      problems.push(differsFromReference('document', await tab.page.screenshot()));
      assert.deepEqual(problems.filter(Boolean), []);
    } finally {
      await tab.close();
    }
  });
});
