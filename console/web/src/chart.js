// A time-series line chart (uPlot) that fills its container's width and
// says its latest values in words beside it. The figure carries the number
// of points and the latest values as data attributes, for whoever reads the
// page without eyes.

import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import {el} from './dom.js';

const height = 180;
const colours = ['#2E8FB8', '#E67E22', '#E74C3C', '#4C8A3A'];

// The x axis always spans at least the last hour; the y axis starts at 0
// and reaches at least `least` (so that a flat line at 0 reads as such).
const hour = 3600;

// A tick's label: the number with at most two decimals, trailing zeros dropped.
export function trimmed(v) {
  return String(Number(v.toFixed(2)));
}

// A share's tick label: "25 %".
export function percentTick(v) {
  return `${trimmed(v * 100)} %`;
}

// series: [{label, format(v) -> text}]; axis(v) labels the y ticks;
// update(t, [values per series]).
export function lineChart({id, title, series, least = 1, axis = trimmed}) {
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
      scales: {
        x: {time: true, auto: false},
        y: {range: (u, min, max) => [0, Math.max(Number.isFinite(max) ? max : 0, least)]},
      },
      axes: [{stroke: '#1B2631'}, {stroke: '#1B2631', values: (u, ticks) => ticks.map(axis), size: 72}],
      legend: {show: false},
      series: [{}, ...series.map((s, i) => ({label: s.label, stroke: colours[i % colours.length], width: 2, spanGaps: false}))],
    }, data, plotArea);
    showHour();
  }

  // The x axis: the last hour up to the newest sample (or now).
  function showHour() {
    const t = data[0];
    const end = t.length ? Math.max(t[t.length - 1], Date.now() / 1000 - 10) : Date.now() / 1000;
    plot?.setScale('x', {min: Math.min(t.length ? t[0] : end, end - hour), max: end});
  }

  const observer = new ResizeObserver(() => {
    const width = Math.floor(plotArea.clientWidth);
    if (width > 0 && (!plot || plot.width !== width)) make(width);
  });
  observer.observe(plotArea);

  function update(t, values) {
    data = [t ?? [], ...series.map((s, i) => values[i] ?? [])];
    plot?.setData(data);
    showHour();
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
