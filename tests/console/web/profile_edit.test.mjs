// Editing a profile field from the console, as the game then reads it; an
// edit made on a version the game has since written over is refused with
// "changed meanwhile", and neither write is lost.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit, textOf} from './support/browser.mjs';

const shownNumber = async (page, field) => Number((await textOf(page, `#profile dd[data-field="${field}"]`)).replace(/,/g, ''));

// Opens the player's page, edits `field` to `value` and saves; the status
// line the page shows then.
async function edit(page, field, value) {
  await page.click(`button[data-edit="${field}"]`);
  const input = `form[data-editing="${field}"] input`;
  await page.waitForSelector(input);
  await page.$eval(input, (node) => { node.value = ''; });
  await page.type(input, String(value));
  await page.click(`form[data-editing="${field}"] button[type="submit"]`);
  await page.waitForFunction(() => /\S/.test(document.querySelector('#player-status')?.textContent ?? ''));
  return textOf(page, '#player-status');
}

describe('profile edits', {skip}, () => {
  const fixture = consoleFixture();

  test('an edited fish count is what the game reads', async () => {
    const player = await fixture.player('Omar');
    const tab = await fixture.signedIn();
    try {
      await visit(tab.page, `#/players/${player.uid}`, '#profile dd[data-field="Fish"]');
      const before = await tab.page.$eval('#profile-version', (n) => n.textContent);
      const wanted = player.fish + 1234;
      assert.match(await edit(tab.page, 'Fish', wanted), /saved/);
      assert.equal(await shownNumber(tab.page, 'Fish'), wanted);
      assert.notEqual(await tab.page.$eval('#profile-version', (n) => n.textContent), before);
      assert.equal(await player.fishSeen(), wanted);
      // The change is in the audit log, with the operator and both values.
      await visit(tab.page, '#/audit', '#audit');
      await tab.page.waitForFunction((uid) => document.querySelector('#audit')?.innerText.includes(uid), {}, player.uid);
      const entry = await tab.page.$$eval('#audit tbody tr', (rows, uid) =>
        rows.map((r) => r.innerText).find((t) => t.includes(uid)), player.uid);
      assert.match(entry, /admin/);
      assert.match(entry, new RegExp(String(wanted)));
    } finally {
      await tab.close();
    }
  });

  test('a game write during the edit gives "changed meanwhile" and loses neither', async () => {
    const player = await fixture.player('Huda');
    const tab = await fixture.signedIn();
    try {
      await visit(tab.page, `#/players/${player.uid}`, '#profile dd[data-field="Fish"]');
      assert.equal(await shownNumber(tab.page, 'Fish'), player.fish);

      // The game grants fish for an ad while the operator has the old version.
      const ad = await player.bot('watch-ad', ['--kind', 'fish']);
      const granted = /balance=(\d+)/.exec(ad.lastLine);
      assert.ok(granted, ad.out);
      const gameFish = Number(granted[1]);
      assert.ok(gameFish > player.fish);

      const refused = await edit(tab.page, 'Fish', 7);
      assert.match(refused, /changed meanwhile/i);
      assert.equal(await player.fishSeen(), gameFish, 'the game write stays');

      await tab.page.click('#reload');
      await tab.page.waitForFunction((n) => document.querySelector('#profile dd[data-field="Fish"]')?.textContent.replace(/,/g, '') === String(n), {}, gameFish);
      assert.match(await edit(tab.page, 'Fish', gameFish + 7), /saved/);
      assert.equal(await player.fishSeen(), gameFish + 7, 'the edit made on the new version lands');
    } finally {
      await tab.close();
    }
  });
});
