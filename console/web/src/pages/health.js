// Health over the last hour from the server's own samples: requests per
// second, latency, error rate, connections; the store's sizes and its last check.

import {get} from '../api.js';
import {el, fill, statusLine} from '../dom.js';
import {bytes, percent, time} from '../format.js';
import {lineChart, percentTick} from '../chart.js';
import {everyFewSeconds} from './refresh.js';

const fixed = (digits, unit) => (v) => `${v.toFixed(digits)}${unit}`;

const charts = [
  {id: 'rps-chart', title: 'Requests per second', keys: ['rps'], series: [{label: 'requests/s', format: fixed(1, '')}]},
  {id: 'latency-chart', title: 'Latency (ms)', keys: ['p50_ms', 'p99_ms'],
    series: [{label: 'p50', format: fixed(1, ' ms')}, {label: 'p99', format: fixed(1, ' ms')}]},
  {id: 'errors-chart', title: 'Error rate', keys: ['error_rate'], least: 0.01, axis: percentTick,
    series: [{label: 'errors', format: percent}]},
  {id: 'connections-chart', title: 'Open connections', keys: ['connections'], series: [{label: 'connections', format: fixed(0, '')}]},
];

function lastCheck(check) {
  if (check === null || check === undefined) return '—';
  if (typeof check === 'object') {
    const when = time(check.time ?? check.at);
    const result = check.ok === undefined ? (check.result ?? '') : (check.ok ? 'ok' : 'FAILED');
    return `${when} ${result}`.trim();
  }
  return time(check);
}

export function healthPage() {
  const status = statusLine();
  const store = el('dl', {class: 'facts', id: 'store-facts'});
  const shown = charts.map((c) => ({...c, chart: lineChart(c)}));
  const stop = everyFewSeconds(10, async () => {
    try {
      const data = await get('health');
      fill(store,
        el('dt', {}, 'Store size'), el('dd', {}, bytes(data.store_bytes)),
        el('dt', {}, 'WAL size'), el('dd', {}, bytes(data.wal_bytes)),
        el('dt', {}, 'Last store check'), el('dd', {}, lastCheck(data.last_check)));
      for (const c of shown) c.chart.update(data.series?.t, c.keys.map((k) => data.series?.[k]));
    } catch (error) {
      status.error(error.message);
    }
  });
  return {
    node: el('section', {}, el('h1', {}, 'Health'), status.node,
      el('section', {class: 'panel'}, el('h2', {}, 'Store'), store),
      el('div', {class: 'chart-grid'}, shown.map((c) => c.chart.node))),
    stop() { stop(); shown.forEach((c) => c.chart.stop()); },
  };
}
