// Documents: the store browsed by path prefix, and one document's text with
// its version, size and checksum state.

import {get, withQuery} from '../api.js';
import {el, fill, table, statusLine} from '../dom.js';
import {bytes} from '../format.js';
import {pager} from './pager.js';

function checksum(ok) {
  return el('span', {class: ok ? 'flag off' : 'flag on'}, ok ? 'checksum ok' : 'checksum FAILED');
}

const columns = [
  {title: 'Path', cell: (d) => el('a', {href: withQuery('#/documents', {path: d.path}), dir: 'auto'}, d.path), class: 'mono'},
  {title: 'Size', cell: (d) => bytes(d.size)},
  {title: 'Version', cell: (d) => d.version ?? '—', class: 'mono'},
  {title: 'Checksum', cell: (d) => checksum(d.checksum_ok)},
];

export function documentsPage(query) {
  const path = query.get('path');
  return path ? documentView(path) : documentList(query.get('prefix') ?? '');
}

function documentList(prefix) {
  const status = statusLine();
  const results = el('div', {class: 'results', id: 'documents'});
  const box = el('input', {type: 'search', id: 'prefix', name: 'prefix', value: prefix, dir: 'auto',
    placeholder: 'path prefix, such as User/', 'aria-label': 'Path prefix'});
  const form = el('form', {class: 'search'}, box, el('button', {type: 'submit', class: 'primary'}, 'Browse'));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    location.hash = withQuery('#/documents', {prefix: box.value.trim()});
  });
  const pages = pager(async (after) => {
    try {
      const data = await get(withQuery('documents', {prefix, after, limit: 100}));
      fill(results, table(columns, data.documents, 'No document under this path.'));
      return data.next;
    } catch (error) {
      status.error(error.message);
      return null;
    }
  });
  pages.show();
  return {node: el('section', {}, el('h1', {}, 'Documents'), form, status.node, results, pages.node)};
}

function documentView(path) {
  const body = el('div', {id: 'document'}, el('p', {class: 'empty'}, 'Loading…'));
  const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/') + 1) : '';
  get(withQuery('document', {path})).then((doc) => fill(body,
    el('dl', {class: 'facts'},
      el('dt', {}, 'Version'), el('dd', {class: 'mono'}, doc.version ?? '—'),
      el('dt', {}, 'Size'), el('dd', {}, bytes(doc.size)),
      el('dt', {}, 'Checksum'), el('dd', {}, checksum(doc.checksum_ok))),
    el('pre', {class: 'document-text', dir: 'auto'}, doc.text ?? '')),
  (error) => fill(body, el('p', {class: 'status error'}, error.message)));
  return {node: el('section', {},
    el('p', {}, el('a', {href: withQuery('#/documents', {prefix: folder})}, `← ${folder || 'Documents'}`)),
    el('h1', {class: 'mono', dir: 'auto'}, path), el('div', {class: 'panel'}, body))};
}
