// A time-series line chart (uPlot) that fills its container's width and
// says its latest values in words beside it. The figure carries the number
// of points and the latest values as data attributes, for whoever reads the
// page without eyes.

import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import {el} from './dom.js';

const height = 180;
const colours = ['#2E8FB8', '#E67E22', '#E74C3C', '#4C8A3A'];

// series: [{label, format(v) -> text}]; update(t, [values per series]).
export function lineChart({id, title, series}) {
  const plotArea = el('div', {class: 'chart-area'});
  const latest = el('p', {class: 'chart-latest'});
  const node = el('figure', {class: 'chart panel', id}, el('figcaption', {}, title), plotArea, latest);
  let plot = null;
  let data = [[], ...series.map(() => [])];

  function make(width) {
    plot?.destroy();
    plot = new uPlot({
      width,
      height,
      scales: {x: {time: true}, y: {range: (u, min, max) => [Math.min(0, min ?? 0), Math.max(max ?? 1, (min ?? 0) + 1e-9)]}},
      axes: [{stroke: '#1B2631'}, {stroke: '#1B2631', values: (u, ticks) => ticks.map(series[0].format ?? String), size: 64}],
      legend: {show: false},
      series: [{}, ...series.map((s, i) => ({label: s.label, stroke: colours[i % colours.length], width: 2, spanGaps: false}))],
    }, data, plotArea);
  }

  const observer = new ResizeObserver(() => {
    const width = Math.floor(plotArea.clientWidth);
    if (width > 0 && (!plot || plot.width !== width)) make(width);
  });
  observer.observe(plotArea);

  function update(t, values) {
    data = [t ?? [], ...series.map((s, i) => values[i] ?? [])];
    plot?.setData(data);
    node.dataset.points = String(data[0].length);
    node.dataset.last = JSON.stringify(series.map((s, i) => last(data[i + 1])));
    latest.textContent = series.map((s, i) => {
      const v = last(data[i + 1]);
      return `${s.label}: ${v === null ? '—' : (s.format ?? String)(v)}`;
    }).join(' · ');
  }

  return {node, update, stop() { observer.disconnect(); plot?.destroy(); }};
}

function last(values) {
  for (let i = values.length - 1; i >= 0; i -= 1) {
    if (values[i] !== null && values[i] !== undefined && Number.isFinite(values[i])) return values[i];
  }
  return null;
}
