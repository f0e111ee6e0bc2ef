// Ads: requests, fills, impressions, clicks and rewards per unit and
// network, and the fill rate over time.

import {get} from '../api.js';
import {el, fill, table, statusLine} from '../dom.js';
import {count, percent} from '../format.js';
import {lineChart, percentTick} from '../chart.js';
import {everyFewSeconds} from './refresh.js';

const columns = [
  {title: 'Unit', cell: (u) => u.unit, class: 'mono'},
  {title: 'Format', cell: (u) => u.format ?? '—'},
  {title: 'Network', cell: (u) => u.network},
  ...['requests', 'fills', 'impressions', 'clicks', 'rewards'].map((key) =>
    ({title: key[0].toUpperCase() + key.slice(1), cell: (u) => count(u[key]), class: 'number'})),
  {title: 'Fill rate', cell: (u) => percent(u.requests ? u.fills / u.requests : NaN), class: 'number'},
];

export function adsPage() {
  const status = statusLine();
  const units = el('div', {class: 'results', id: 'ad-units'});
  const chart = lineChart({id: 'fill-rate-chart', title: 'Fill rate', axis: percentTick,
    series: [{label: 'fill rate', format: percent}]});
  const stop = everyFewSeconds(10, async () => {
    try {
      const data = await get('ads');
      fill(units, table(columns, data.units, 'No ad requests yet.'));
      chart.update(data.series?.t, [data.series?.fill_rate]);
    } catch (error) {
      status.error(error.message);
    }
  });
  return {
    node: el('section', {}, el('h1', {}, 'Ads'), status.node, chart.node, el('h2', {}, 'Per unit and network'), units),
    stop() { stop(); chart.stop(); },
  };
}
