// One player: the account, the profile laid out by field, the photo, and
// what an operator may do (edit a field, unlock, sign out everywhere,
// disable or enable). An edit carries the version it read, so it never
// overwrites a newer game write: the server answers 412 and the page says so.

import {get, post, put, photoUrl} from '../api.js';
import {el, fill, playerText, statusLine} from '../dom.js';
import {time, yesNo, count} from '../format.js';
import {playerLink} from './players.js';

// The profile's fields in the order they are shown; `edit` marks the ones an
// operator may change here.
const scalarFields = [
  {field: 'Name', label: 'Name', edit: 'text'},
  {field: 'uID', label: 'Short ID'},
  {field: 'Email', label: 'E-mail'},
  {field: 'AccountType', label: 'Account type'},
  {field: 'Gender', label: 'Gender', show: (v) => ({77: 'male', 70: 'female'}[v] ?? '—')},
  {field: 'Country', label: 'Country', edit: 'number'},
  {field: 'Level', label: 'Level', edit: 'number'},
  {field: 'Fish', label: 'Fish', edit: 'number'},
  {field: 'Diamond', label: 'Diamonds', edit: 'number'},
  {field: 'Wins', label: 'Wins', edit: 'number'},
  {field: 'Lose', label: 'Losses', edit: 'number'},
  {field: 'IsThereAvatar', label: 'Built-in avatar', show: yesNo},
  {field: 'Avatar', label: 'Avatar'},
];
const listFields = ['Purchases', 'Friends', 'FriendsRequsts', 'InvitePlayers', 'Gifts'];
const known = new Set(['ID', ...scalarFields.map((f) => f.field), ...listFields]);

export function playerPage(uid) {
  const status = statusLine();
  status.node.id = 'player-status';
  const body = el('div', {class: 'player-body'}, el('p', {class: 'empty'}, 'Loading…'));
  let stopped = false;

  async function load() {
    try {
      const data = await get(`players/${encodeURIComponent(uid)}`);
      if (!stopped) fill(body, layout(data));
    } catch (error) {
      if (!stopped) fill(body, el('p', {class: 'status error'}, error.message));
    }
  }

  function layout(data) {
    const version = {value: data.version};
    const name = data.profile?.Name;
    return [
      el('h1', {}, name ? playerText(name) : 'Player', ' ', el('span', {class: 'mono subtle'}, uid)),
      el('div', {class: 'columns'},
        el('div', {class: 'column'}, accountPanel(data.account), photoPanel(data.profile)),
        el('div', {class: 'column wide'}, profilePanel(data, version))),
    ];
  }

  function accountPanel(account) {
    if (!account) return el('section', {class: 'panel'}, el('h2', {}, 'Account'), el('p', {class: 'empty'}, 'No account.'));
    const actions = [
      {id: 'unlock', label: 'Unlock sign-in', path: 'unlock', done: 'Sign-in unlocked.'},
      {id: 'signout-everywhere', label: 'Sign out everywhere', path: 'signout', done: 'Signed out everywhere.'},
      account.disabled
        ? {id: 'enable', label: 'Enable account', path: 'enable', done: 'Account enabled.'}
        : {id: 'disable', label: 'Disable account', path: 'disable', done: 'Account disabled.', danger: true},
    ];
    return el('section', {class: 'panel', id: 'account'},
      el('h2', {}, 'Account'),
      facts([
        ['User id', el('span', {class: 'mono'}, account.uid)],
        ['E-mail', playerText(account.email)],
        ['Created', time(account.created)],
        ['Last sign-in', time(account.last_sign_in)],
        ['Sign-in provider', account.provider ?? '—'],
        ['Sign-in locked', flag(account.locked)],
        ['Disabled', flag(account.disabled)],
      ]),
      el('div', {class: 'actions'}, actions.map((action) => el('button', {
        type: 'button', id: action.id, class: action.danger ? 'danger' : 'secondary',
        onclick: async () => {
          try {
            await post(`players/${encodeURIComponent(uid)}/${action.path}`);
            status.ok(action.done);
            load();
          } catch (error) {
            status.error(error.message);
          }
        },
      }, action.label))));
  }

  // The stored photo when there is one (whatever the profile's avatar flag
  // says), else the built-in avatar's number.
  function photoPanel(profile) {
    const none = el('p', {class: 'empty', hidden: true}, `No photo; built-in avatar ${profile?.Avatar ?? 0}.`);
    const img = el('img', {class: 'photo', alt: 'The player\'s photo', src: photoUrl(uid)});
    img.addEventListener('error', () => { img.hidden = true; none.hidden = false; });
    return el('section', {class: 'panel', id: 'photo'}, el('h2', {}, 'Photo'), img, none);
  }

  function profilePanel(data, version) {
    const profile = data.profile;
    const panel = el('section', {class: 'panel', id: 'profile'}, el('h2', {}, 'Profile'));
    if (!profile) {
      panel.append(el('p', {class: 'empty'}, 'No profile stored.'));
      return panel;
    }
    const versionText = el('span', {class: 'mono', id: 'profile-version'}, version.value ?? '—');
    panel.append(el('p', {class: 'subtle'}, 'Version ', versionText));
    const rows = scalarFields.filter((f) => f.field in profile).map((f) => fieldRow(f, profile[f.field], version, versionText));
    panel.append(el('dl', {class: 'facts'}, rows));
    panel.append(
      listBlock('Purchases', 'purchases', profile.Purchases, (item) =>
        el('span', {class: 'item'}, data.items?.[item] ?? `item ${item}`, ' ', el('span', {class: 'subtle mono'}, `#${item}`))),
      listBlock('Friends', 'friends', profile.Friends, (id) => playerLink(id)),
      listBlock('Friend requests', 'requests', profile.FriendsRequsts, (id) => playerLink(id)),
      el('div', {class: 'block', id: 'invitation'}, el('h3', {}, 'Invitation'),
        profile.InvitePlayers?.ID
          ? el('p', {}, 'From ', playerLink(profile.InvitePlayers.ID), ' at ', profile.InvitePlayers.InviteTime || '—')
          : el('p', {class: 'empty'}, 'None.')),
      listBlock('Gift cards redeemed', 'redeemed-gifts', profile.Gifts, (card) => playerText(card)));
    const others = Object.keys(profile).filter((k) => !known.has(k));
    if (others.length) {
      panel.append(el('div', {class: 'block'}, el('h3', {}, 'Other fields'),
        facts(others.map((k) => [k, playerText(JSON.stringify(profile[k]))]))));
    }
    return panel;
  }

  // One field as "label: value [Edit]"; Edit turns the value into an input.
  function fieldRow(spec, value, version, versionText) {
    const shown = el('dd', {'data-field': spec.field});
    const showValue = (v) => fill(shown, spec.show ? spec.show(v) : (typeof v === 'number' ? count(v) : playerText(v)));
    showValue(value);
    const row = [el('dt', {}, spec.label), shown];
    if (!spec.edit) return row;

    let current = value;
    const editButton = el('button', {type: 'button', class: 'secondary small edit', 'data-edit': spec.field}, 'Edit');
    const actions = el('dd', {class: 'row-actions'}, editButton);
    editButton.addEventListener('click', () => {
      const input = el('input', {type: spec.edit, name: spec.field, value: String(current), dir: 'auto',
        'aria-label': spec.label, step: spec.edit === 'number' ? '1' : undefined});
      const save = el('button', {type: 'submit', class: 'primary small'}, 'Save');
      const cancel = el('button', {type: 'button', class: 'secondary small'}, 'Cancel');
      const form = el('form', {class: 'inline-edit', 'data-editing': spec.field}, input, save, cancel);
      cancel.addEventListener('click', () => { showValue(current); editButton.hidden = false; });
      form.addEventListener('submit', async (event) => {
        event.preventDefault();
        const next = spec.edit === 'number' ? Number(input.value) : input.value;
        if (spec.edit === 'number' && !Number.isInteger(next)) { status.error(`${spec.label} must be a whole number.`); return; }
        save.disabled = true;
        try {
          const answer = await put(`players/${encodeURIComponent(uid)}/profile`, {field: spec.field, value: next, version: version.value});
          version.value = answer.version;
          versionText.textContent = answer.version ?? '—';
          current = next;
          showValue(current);
          editButton.hidden = false;
          status.ok(`${spec.label} saved.`);
        } catch (error) {
          save.disabled = false;
          if (error.status === 412) changedMeanwhile(error.message);
          else status.error(error.message);
        }
      });
      editButton.hidden = true;
      fill(shown, form);
      input.focus();
    });
    return [...row, actions];
  }

  function changedMeanwhile(message) {
    fill(status.node, message || 'The profile was changed meanwhile. Reload it and edit again.', ' ',
      el('button', {type: 'button', class: 'primary small', id: 'reload', onclick: () => { status.clear(); load(); }}, 'Reload'));
    status.node.className = 'status error';
  }

  load();
  return {
    node: el('section', {}, el('p', {}, el('a', {href: '#/players'}, '← Players')), status.node, body),
    stop() { stopped = true; },
  };
}

function facts(pairs) {
  return el('dl', {class: 'facts'}, pairs.map(([label, value]) => [el('dt', {}, label), el('dd', {}, value)]));
}

function flag(on) {
  return el('span', {class: on ? 'flag on' : 'flag off'}, yesNo(on));
}

function listBlock(title, id, values, render) {
  const list = Array.isArray(values) ? values : [];
  return el('div', {class: 'block', id},
    el('h3', {}, title, ' ', el('span', {class: 'subtle'}, `(${list.length})`)),
    list.length ? el('ul', {class: 'chips'}, list.map((v) => el('li', {}, render(v)))) : el('p', {class: 'empty'}, 'None.'));
}
