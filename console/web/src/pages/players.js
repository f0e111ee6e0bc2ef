// Players: search by e-mail, uid, short ID or name, a page of results at a time.

import {get, withQuery} from '../api.js';
import {el, fill, playerText, table, statusLine} from '../dom.js';
import {time} from '../format.js';
import {pager} from './pager.js';

const pageSize = 50;

export function playerLink(uid, label) {
  return el('a', {href: `#/players/${encodeURIComponent(uid)}`, class: 'player-link'}, label ?? playerText(uid));
}

const columns = [
  {title: 'Name', cell: (p) => playerLink(p.uid, playerText(p.name || '(no name)'))},
  {title: 'E-mail', cell: (p) => playerText(p.email)},
  {title: 'Short ID', cell: (p) => p.short_id || '—', class: 'mono'},
  {title: 'User id', cell: (p) => p.uid, class: 'mono'},
  {title: 'Created', cell: (p) => time(p.created)},
  {title: 'Last sign-in', cell: (p) => time(p.last_sign_in)},
];

export function playersPage(query) {
  const q = query.get('q') ?? '';
  const status = statusLine();
  const results = el('div', {class: 'results', id: 'players'});
  const box = el('input', {type: 'search', id: 'search', name: 'q', value: q, dir: 'auto',
    placeholder: 'e-mail, user id, short ID or name', 'aria-label': 'Search players'});
  const form = el('form', {class: 'search', role: 'search'}, box,
    el('button', {type: 'submit', class: 'primary'}, 'Search'));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    location.hash = withQuery('#/players', {q: box.value.trim()});
  });

  const pages = pager(async (after) => {
    try {
      const data = await get(withQuery('players', {q, after, limit: pageSize}));
      fill(results, table(columns, data.players, q ? 'No player matches.' : 'No players yet.'));
      status.clear();
      return data.next;
    } catch (error) {
      status.error(error.message);
      return null;
    }
  });
  pages.show();
  return {node: el('section', {}, el('h1', {}, 'Players'), form, status.node, results, pages.node)};
}
