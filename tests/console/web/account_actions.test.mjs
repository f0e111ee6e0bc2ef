// The account's actions on a player's page, as the game then meets them: a
// disabled account cannot sign in, an enabled one can again; signing the
// player out everywhere is written to the audit log.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit, textOf} from './support/browser.mjs';
import {Player} from './support/bots.mjs';

describe('account actions', {skip}, () => {
  const fixture = consoleFixture();

  // Signs in as `player` from a device of its own; the bot's result.
  async function signInElsewhere(player) {
    const device = new Player(fixture.server);
    fixture.players.push(device);
    return device.tryBot('signin', ['--email', player.email, '--password', 'secret12']);
  }

  // Presses the action's button and waits for the page to show `disabled`.
  async function press(page, button, disabled) {
    await page.click(button);
    await page.waitForFunction((want) => {
      const facts = [...document.querySelectorAll('#account dt')];
      const row = facts.find((dt) => dt.textContent === 'Disabled');
      return row?.nextElementSibling.textContent === want;
    }, {}, disabled ? 'yes' : 'no');
  }

  test('disable, enable and sign out everywhere reach the game', async () => {
    const player = await fixture.player('Omar');
    const tab = await fixture.signedIn();
    try {
      const {page} = tab;
      await visit(page, `#/players/${player.uid}`, '#account #disable');
      await press(page, '#disable', true);
      const refused = await signInElsewhere(player);
      assert.notEqual(refused.code, 0, refused.out);
      assert.match(refused.err, /^error key="[^"]*disabled[^"]*"$/m);

      await press(page, '#enable', false);
      const allowed = await signInElsewhere(player);
      assert.equal(allowed.code, 0, allowed.out + allowed.err);
      assert.match(allowed.lastLine, new RegExp(`^ok uid=${player.uid} `));

      await page.click('#signout-everywhere');
      await page.waitForFunction(() => /Signed out everywhere/.test(document.querySelector('#player-status')?.textContent ?? ''));
      await visit(page, '#/audit', '#audit tbody');
      const actions = await page.$$eval('#audit tbody tr', (rows, uid) =>
        rows.filter((r) => r.innerText.includes(uid)).map((r) => r.cells[2].textContent), player.uid);
      assert.equal(actions.length, 3, actions.join(', '));
      assert.equal(await textOf(page, '.operator-name'), 'admin');
    } finally {
      await tab.close();
    }
  });
});
