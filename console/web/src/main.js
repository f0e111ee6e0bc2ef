// The console's shell: the top bar, the navigation and the page of the
// address's hash (#/players, #/players/<uid>, #/gifts, ...). Without a
// session every page gives way to the sign-in form.

import './style.css';
import {get, del, whenSignedOut} from './api.js';
import {el, fill} from './dom.js';
import {signInPage} from './pages/signin.js';
import {routes, navigation} from './routes.js';

const app = document.getElementById('app');
let operator = null;
let current = null;  // the page shown: {node, stop?}

function leavePage() {
  current?.stop?.();
  current = null;
}

function parseHash() {
  const hash = location.hash.replace(/^#\/?/, '');
  const [pathPart, queryPart = ''] = hash.split('?');
  const parts = pathPart.split('/').filter(Boolean).map(decodeURIComponent);
  return {parts, query: new URLSearchParams(queryPart)};
}

function topBar(active) {
  return el('header', {class: 'top'},
    el('a', {class: 'brand', href: '#/players'}, 'Vorkan console'),
    el('nav', {class: 'nav'}, navigation.map(({name, title}) =>
      el('a', {href: `#/${name}`, class: name === active ? 'active' : undefined, 'aria-current': name === active ? 'page' : undefined}, title))),
    el('span', {class: 'operator'},
      el('span', {class: 'operator-name'}, operator),
      el('button', {type: 'button', class: 'secondary small', id: 'sign-out', onclick: signOut}, 'Sign out')));
}

async function signOut() {
  try { await del('session'); } catch { /* the session is gone either way */ }
  operator = null;
  show();
}

function showSignIn(message) {
  leavePage();
  current = signInPage({
    message,
    onSignedIn(name) {
      operator = name;
      if (!location.hash || location.hash === '#/' || location.hash === '#') location.hash = '#/players';
      show();
    },
  });
  fill(app, current.node);
  document.title = 'Sign in · Vorkan console';
}

function show() {
  if (!operator) { showSignIn(); return; }
  const {parts, query} = parseHash();
  const name = parts[0] ?? 'players';
  const route = routes[name] ?? routes.players;
  leavePage();
  current = route.render({parts: parts.slice(1), query});
  const main = el('main', {class: 'page', id: `page-${route.id ?? name}`}, current.node);
  fill(app, topBar(route.nav ?? name), main);
  document.title = `${route.title} · Vorkan console`;
}

whenSignedOut(() => {
  operator = null;
  showSignIn('Your session has ended. Sign in again.');
});

window.addEventListener('hashchange', show);

async function start() {
  try {
    const session = await get('session');
    operator = session.operator;
  } catch {
    operator = null;
  }
  show();
}

start();
