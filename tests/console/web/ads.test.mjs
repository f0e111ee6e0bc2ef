// The ads page after the game has watched an ad: the unit's counts go up and
// the fill-rate chart moves.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {consoleFixture, skip} from './support/fixture.mjs';
import {visit} from './support/browser.mjs';

// What the page shows now: the counts table's text, the chart's latest
// values and its drawing.
const snapshot = (page) => page.evaluate(() => ({
  units: document.querySelector('#ad-units')?.innerText ?? '',
  points: document.querySelector('#fill-rate-chart')?.dataset.points ?? '',
  last: document.querySelector('#fill-rate-chart')?.dataset.last ?? '',
  drawing: document.querySelector('#fill-rate-chart canvas')?.toDataURL() ?? '',
}));

describe('ads', {skip}, () => {
  const fixture = consoleFixture(['--ads-fill', '1']);

  test('watching an ad moves the counts and the fill-rate chart', async () => {
    const player = await fixture.player('Omar');
    const tab = await fixture.signedIn();
    try {
      const {page} = tab;
      await visit(page, '#/ads', '#fill-rate-chart canvas');
      await page.waitForFunction(() => document.querySelector('#fill-rate-chart')?.dataset.points !== undefined);
      const before = await snapshot(page);

      const ad = await player.bot('watch-ad', ['--kind', 'fish']);
      assert.match(ad.lastLine, /granted=100/);

      // The page refreshes itself; the server samples the fill rate every few seconds.
      await page.waitForFunction((old) => {
        const chart = document.querySelector('#fill-rate-chart');
        const units = document.querySelector('#ad-units')?.innerText ?? '';
        return units !== old.units && chart.dataset.last !== old.last;
      }, {timeout: 90000, polling: 1000}, before);
      const after = await snapshot(page);
      assert.notEqual(after.drawing, before.drawing, 'the chart is drawn anew');
      const [rate] = JSON.parse(after.last);
      assert.ok(rate > 0 && rate <= 1, `fill rate ${rate}`);
      assert.deepEqual(tab.seen.problems, []);
    } finally {
      await tab.close();
    }
  });
});
