// The audit log: who changed what, with the value before and after.

import {get, withQuery} from '../api.js';
import {el, fill, playerText, table, statusLine} from '../dom.js';
import {time} from '../format.js';
import {pager} from './pager.js';

function value(v) {
  if (v === undefined || v === null) return el('span', {class: 'subtle'}, '—');
  return el('code', {dir: 'auto'}, typeof v === 'string' ? v : JSON.stringify(v));
}

const columns = [
  {title: 'Time', cell: (e) => time(e.time)},
  {title: 'Operator', cell: (e) => playerText(e.operator)},
  {title: 'Action', cell: (e) => e.action},
  {title: 'Target', cell: (e) => playerText(e.target), class: 'mono'},
  {title: 'Before', cell: (e) => value(e.before)},
  {title: 'After', cell: (e) => value(e.after)},
];

export function auditPage() {
  const status = statusLine();
  const list = el('div', {class: 'results', id: 'audit'});
  const pages = pager(async (after) => {
    try {
      const data = await get(withQuery('audit', {after, limit: 50}));
      fill(list, table(columns, data.entries, 'No changes yet.'));
      return data.next;
    } catch (error) {
      status.error(error.message);
      return null;
    }
  });
  pages.show();
  return {node: el('section', {}, el('h1', {}, 'Audit log'), status.node, list, pages.node)};
}
