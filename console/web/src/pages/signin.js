// Sign-in: the admin key, or an operator's name and password.

import {post} from '../api.js';
import {el, statusLine} from '../dom.js';

export function signInPage({message, onSignedIn}) {
  const status = statusLine();
  if (message) status.error(message);
  let withKey = true;

  const key = el('input', {type: 'password', id: 'admin-key', name: 'key', autocomplete: 'current-password', required: true});
  const name = el('input', {type: 'text', id: 'operator', name: 'operator', autocomplete: 'username', dir: 'auto'});
  const password = el('input', {type: 'password', id: 'password', name: 'password', autocomplete: 'current-password'});
  const keyFields = el('div', {class: 'fields'}, el('label', {for: 'admin-key'}, 'Admin key'), key);
  const operatorFields = el('div', {class: 'fields', hidden: true},
    el('label', {for: 'operator'}, 'Operator'), name,
    el('label', {for: 'password'}, 'Password'), password);
  const toggle = el('button', {type: 'button', class: 'link-button', id: 'sign-in-mode'}, 'Sign in as an operator instead');
  toggle.addEventListener('click', () => {
    withKey = !withKey;
    keyFields.hidden = !withKey;
    operatorFields.hidden = withKey;
    key.required = withKey;
    name.required = !withKey;
    password.required = !withKey;
    toggle.textContent = withKey ? 'Sign in as an operator instead' : 'Sign in with the admin key instead';
  });
  const submit = el('button', {type: 'submit', class: 'primary', id: 'sign-in'}, 'Sign in');

  const form = el('form', {class: 'panel signin', id: 'sign-in-form'},
    el('h1', {}, 'Vorkan console'),
    el('p', {class: 'hint'}, 'Operators only. Every change is written to the audit log.'),
    keyFields, operatorFields, submit, toggle, status.node);
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    submit.disabled = true;
    status.clear();
    try {
      const body = withKey ? {key: key.value} : {operator: name.value, password: password.value};
      const session = await post('session', body);
      onSignedIn(session.operator);
    } catch (error) {
      status.error(error.status === 401 ? 'Wrong key or password.' : error.message);
      submit.disabled = false;
    }
  });
  queueMicrotask(() => key.focus());
  return {node: el('div', {class: 'signin-wrap'}, form)};
}
