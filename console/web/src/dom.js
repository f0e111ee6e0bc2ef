// Builds elements from plain values. Children that are strings or numbers
// become text nodes, so whatever a player typed is shown as text and never
// parsed as markup; there is no way to pass HTML through here.

// el('a', {href: '#/x', class: 'link', onclick: fn}, 'text', child, [more])
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on') && typeof value === 'function') {
      node.addEventListener(key.slice(2), value);
    } else if (key === 'class') {
      node.className = value;
    } else if (key === 'value' || key === 'checked' || key === 'disabled' || key === 'selected') {
      node[key] = value;
    } else if (key === 'style' || key === 'innerHTML' || key === 'outerHTML') {
      throw new Error(`el: '${key}' is not allowed`);
    } else {
      node.setAttribute(key, value === true ? '' : String(value));
    }
  }
  append(node, children);
  return node;
}

function append(node, children) {
  for (const child of children) {
    if (child === undefined || child === null || child === false) continue;
    if (Array.isArray(child)) append(node, child);
    else if (child instanceof Node) node.appendChild(child);
    else node.appendChild(document.createTextNode(String(child)));
  }
}

// Replaces everything inside `node` with `children`.
export function fill(node, ...children) {
  node.replaceChildren();
  append(node, children);
  return node;
}

// Player-supplied text: shown as text, its direction taken from its own
// first strong letter (Arabic names read right to left).
export function playerText(text, tag = 'bdi') {
  return el(tag, {dir: 'auto', class: 'player-text'}, text ?? '');
}

// A table: columns [{title, cell(row) -> node|string, class?}], rows, and the
// text shown when there are none.
export function table(columns, rows, empty = 'Nothing here.') {
  if (!rows.length) return el('p', {class: 'empty'}, empty);
  return el('div', {class: 'table-wrap'},
    el('table', {},
      el('thead', {}, el('tr', {}, columns.map((c) => el('th', {class: c.class}, c.title)))),
      el('tbody', {}, rows.map((row) => el('tr', {}, columns.map((c) => el('td', {class: c.class, 'data-label': c.title}, c.cell(row))))))));
}

// A status line that says what happened last (an error in the danger colour).
export function statusLine() {
  const node = el('p', {class: 'status', role: 'status', 'aria-live': 'polite'});
  return {
    node,
    ok(text) { node.className = 'status ok'; node.textContent = text; },
    error(text) { node.className = 'status error'; node.textContent = text; },
    clear() { node.className = 'status'; node.textContent = ''; },
  };
}
