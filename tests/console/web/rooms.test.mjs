// The rooms page while two bots race each other: the race's room appears
// without a reload, and goes once the racers have left.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit} from './support/browser.mjs';

describe('rooms', {skip}, () => {
  const fixture = consoleFixture(['--relay', '127.0.0.1:0', '--relay-rejoin-window', '0']);

  test('a live race shows as a room of two players', async () => {
    const racers = [await fixture.player('Omar'), await fixture.player('Huda')];
    const tab = await fixture.signedIn();
    try {
      const {page} = tab;
      await visit(page, '#/rooms', '#rooms');
      await page.waitForFunction(() => /No live rooms/.test(document.querySelector('#rooms')?.textContent ?? ''));
      const races = racers.map((r) => r.bot('race', [], {seconds: 240}).catch((error) => error));
      const twoPlayers = () => [...document.querySelectorAll('#rooms tbody tr')].some((r) => r.cells[1].textContent === '2');
      await page.waitForFunction(twoPlayers, {timeout: 120000, polling: 500});
      const relay = await page.$eval('#rooms tbody tr td:nth-child(4)', (n) => n.textContent);
      assert.match(relay, /\S/);
      // The racers leave: the room goes from the page on its next refresh.
      await Promise.all(racers.map((r) => r.stopBots()));
      await Promise.all(races);
      await page.waitForFunction(() => /No live rooms/.test(document.querySelector('#rooms')?.textContent ?? ''), {timeout: 60000});
    } finally {
      await tab.close();
    }
  });
});
