// A gift card made on the console, redeemed in the game, and its redemption
// seen on the console.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {randomBytes} from 'node:crypto';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit} from './support/browser.mjs';

describe('gift cards', {skip}, () => {
  const fixture = consoleFixture();

  test('a card made here is redeemed by the game and its redemption is listed', async () => {
    const player = await fixture.player('Omar');
    const code = `CONSOLE-${randomBytes(4).toString('hex').toUpperCase()}`;
    const tab = await fixture.signedIn();
    try {
      const {page} = tab;
      await visit(page, '#/gifts', '#gift-form');
      await page.type('#gift-code', code);
      await page.type('#gift-card-id', 'VORKAN-GIFT-2');
      await page.click('#create-gift');
      // The card is listed under the key the game looks the typed code up by.
      const row = (c) => [...document.querySelectorAll('#gifts tbody tr')].find((r) => r.cells[0].textContent.toUpperCase() === c);
      await page.waitForFunction(row, {}, code);
      const listed = await page.evaluate((c) => [...document.querySelectorAll('#gifts tbody tr')]
        .find((r) => r.cells[0].textContent.toUpperCase() === c).innerText, code);
      assert.match(listed, /VORKAN-GIFT-2/);
      assert.match(listed, /nobody yet/);

      // A second card under the same code is refused and says so.
      await page.type('#gift-code', code);
      await page.click('#create-gift');
      await page.waitForFunction(() => document.querySelector('.status.error')?.textContent.length > 0);

      const redeemed = await player.bot('redeem', ['--code', code]);
      assert.match(redeemed.lastLine, /^ok gift=VORKAN-GIFT-2 .* item=20$/);

      await page.click('#refresh-gifts');
      await page.waitForFunction((c, uid) => {
        const r = [...document.querySelectorAll('#gifts tbody tr')].find((x) => x.cells[0].textContent.toUpperCase() === c);
        return r?.querySelector(`a[href="#/players/${uid}"]`);
      }, {}, code, player.uid);
      const link = await page.$eval(`#gifts a[href="#/players/${player.uid}"]`, (a) => a.textContent);
      assert.equal(link, 'Omar');

      // The player's page lists the card and the boat it granted, by the item's name.
      await page.click(`#gifts a[href="#/players/${player.uid}"]`);
      await page.waitForSelector('#purchases li');
      const bought = await page.$$eval('#purchases li', (items) => items.map((li) => li.textContent));
      const boat = bought.find((text) => text.endsWith('#20'));
      assert.ok(boat, bought.join(', '));
      assert.doesNotMatch(boat, /^item 20/, 'the item is named');
      assert.match(await page.$eval('#redeemed-gifts', (n) => n.textContent), /VORKAN-GIFT-2/);
      assert.deepEqual(tab.seen.problems, []);
    } finally {
      await tab.close();
    }
  });
});
