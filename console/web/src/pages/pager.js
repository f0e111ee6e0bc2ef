// Cursor paging over a list the server hands out a page at a time
// ({…, next: CURSOR|null}): remembers the cursors seen so far, so that the
// operator can go back as well as on.

import {el} from '../dom.js';

export function pager(load) {
  const cursors = [null];  // the cursor of each page seen; the first has none
  let page = 0;
  let next = null;
  const previousButton = el('button', {type: 'button', class: 'secondary small', id: 'previous-page'}, 'Previous');
  const nextButton = el('button', {type: 'button', class: 'secondary small', id: 'next-page'}, 'Next');
  const where = el('span', {class: 'page-number'});
  const node = el('div', {class: 'pager'}, previousButton, where, nextButton);

  async function show() {
    previousButton.disabled = true;
    nextButton.disabled = true;
    next = await load(cursors[page]);
    previousButton.disabled = page === 0;
    nextButton.disabled = !next;
    where.textContent = `page ${page + 1}`;
  }
  previousButton.addEventListener('click', () => { page -= 1; show(); });
  nextButton.addEventListener('click', () => {
    cursors[page + 1] = next;
    page += 1;
    show();
  });
  return {node, show, restart() { page = 0; cursors.length = 1; return show(); }};
}
