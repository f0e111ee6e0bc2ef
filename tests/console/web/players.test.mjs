// Signing in, and finding players: by short ID, e-mail and name, with names
// that hold markup or Arabic shown as the player wrote them.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit, textOf} from './support/browser.mjs';

describe('players', {skip}, () => {
  const fixture = consoleFixture();

  // Ways to sign in: the form's fields, right and wrong, and who it signs in as.
  const signIns = [
    {how: 'the admin key', fill: (f) => ({'#admin-key': f.server.key}), operator: 'admin'},
    {how: 'a wrong admin key', fill: (f) => ({'#admin-key': `${f.server.key}x`})},
    {how: 'an operator\'s password', operatorForm: true, fill: () => ({'#operator': 'river.ops', '#password': 'long-enough-1'}), operator: 'river.ops'},
    {how: 'a wrong operator password', operatorForm: true, fill: () => ({'#operator': 'river.ops', '#password': 'long-enough-2'})},
  ];

  test('the sign-in form lets in the admin key and operators, and nothing else', async () => {
    await fixture.server.addOperator('river.ops', 'long-enough-1');
    for (const way of signIns) {
      const tab = await fixture.open();
      try {
        const {page} = tab;
        if (way.operatorForm) await page.click('#sign-in-mode');
        for (const [field, text] of Object.entries(way.fill(fixture))) await page.type(field, text);
        await page.click('#sign-in');
        if (!way.operator) {
          await page.waitForFunction(() => document.querySelector('.status.error')?.textContent.length > 0);
          assert.equal(await page.$('#page-players'), null, way.how);
          continue;
        }
        await page.waitForSelector('#page-players');
        assert.equal(await textOf(page, '.operator-name'), way.operator, way.how);
        // The session outlives a reload; signing out ends it.
        await page.reload({waitUntil: 'networkidle0'});
        await page.waitForSelector('#page-players');
        await page.click('#sign-out');
        await page.waitForSelector('#sign-in-form');
        await page.reload({waitUntil: 'networkidle0'});
        await page.waitForSelector('#sign-in-form');
        assert.deepEqual(tab.seen.problems, [], way.how);
      } finally {
        await tab.close();
      }
    }
  });

  test('a player is found by short ID, e-mail and name, and their page opens', async () => {
    const omar = await fixture.player('Omar');
    assert.match(omar.shortId, /^\d{10}$/);
    const tab = await fixture.signedIn();
    try {
      for (const q of [omar.shortId, omar.email, omar.uid]) {
        await visit(tab.page, `#/players?q=${encodeURIComponent(q)}`);
        await tab.page.waitForFunction((uid) => [...document.querySelectorAll('#players a.player-link')]
          .some((a) => a.getAttribute('href') === `#/players/${uid}`), {}, omar.uid);
        const rows = await tab.page.$$eval('#players tbody tr', (trs) => trs.length);
        assert.equal(rows, 1, `search ${q}`);
      }
      await tab.page.click('#players a.player-link');
      await tab.page.waitForSelector('#profile dd[data-field="Fish"]');
      assert.equal(await textOf(tab.page, '#profile dd[data-field="uID"]'), omar.shortId);
      assert.equal(Number((await textOf(tab.page, '#profile dd[data-field="Fish"]')).replace(/,/g, '')), omar.fish);
      assert.match(await textOf(tab.page, '#account'), new RegExp(omar.email.replace(/[.]/g, '\\.')));
    } finally {
      await tab.close();
    }
  });

  // Names the page must show exactly as typed, in their own direction.
  const names = [
    {name: '<img src=x onerror=alert(1)>', direction: 'ltr'},
    {name: '<script>alert(2)</script>', direction: 'ltr'},
    {name: 'هدى النهر', direction: 'rtl'},
  ];
  test('names with markup run nothing and Arabic names read right to left', async () => {
    const players = [];
    for (const {name} of names) players.push(await fixture.player(name));
    for (const viewport of [undefined, {width: 390, height: 844, isMobile: true}]) {
      const tab = await fixture.signedIn(viewport);
      try {
        for (const [i, {name, direction}] of names.entries()) {
          const uid = players[i].uid;
          await visit(tab.page, `#/players?q=${encodeURIComponent(players[i].shortId)}`);
          const link = `#players a[href="#/players/${uid}"] bdi`;
          await tab.page.waitForSelector(link);
          const shown = await tab.page.$eval(link, (node) => ({text: node.textContent, rtl: node.matches(':dir(rtl)')}));
          assert.equal(shown.text, name);
          assert.equal(shown.rtl, direction === 'rtl', name);
          await visit(tab.page, `#/players/${encodeURIComponent(uid)}`, '#profile dd[data-field="Name"]');
          assert.equal(await tab.page.$eval('h1 bdi', (node) => node.textContent), name);
        }
        assert.equal(await tab.page.$$eval('main img:not(.photo), main script', (nodes) => nodes.length), 0);
        assert.deepEqual(tab.seen.dialogs, []);
        assert.deepEqual(tab.seen.problems, []);
      } finally {
        await tab.close();
      }
    }
  });
});
