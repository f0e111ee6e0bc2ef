// Gift cards: make one (code, an item or diamonds, how many may redeem it),
// and every card with who redeemed it and when.

import {get, post} from '../api.js';
import {el, fill, playerText, table, statusLine} from '../dom.js';
import {time, count} from '../format.js';
import {playerLink} from './players.js';

function grant(card) {
  if (card.item !== undefined && card.item !== null) return `item ${card.item}`;
  return `${count(card.diamonds)} diamonds`;
}

const columns = [
  {title: 'Code', cell: (g) => playerText(g.code), class: 'mono'},
  {title: 'Grants', cell: grant},
  {title: 'Count', cell: (g) => count(g.count)},
  {title: 'Redeemed', cell: (g) => count(g.redemptions?.length ?? 0)},
  {title: 'Redemptions', cell: (g) => (g.redemptions?.length
    ? el('ul', {class: 'redemptions'}, g.redemptions.map((r) =>
      el('li', {}, playerLink(r.uid, playerText(r.name || r.uid)), ' ', el('span', {class: 'subtle'}, time(r.time)))))
    : el('span', {class: 'subtle'}, 'none'))},
];

export function giftsPage() {
  const status = statusLine();
  const list = el('div', {class: 'results', id: 'gifts'});
  const code = el('input', {type: 'text', id: 'gift-code', name: 'code', required: true, autocomplete: 'off', placeholder: 'SUMMER-2026'});
  const kind = el('select', {id: 'gift-kind', name: 'kind'},
    el('option', {value: 'item'}, 'an item'), el('option', {value: 'diamonds'}, 'diamonds'));
  const amount = el('input', {type: 'number', id: 'gift-amount', name: 'amount', required: true, min: '0', step: '1', value: '18'});
  const howMany = el('input', {type: 'number', id: 'gift-count', name: 'count', required: true, min: '1', step: '1', value: '1'});
  const form = el('form', {class: 'panel gift-form', id: 'gift-form'},
    el('h2', {}, 'New gift card'),
    el('div', {class: 'form-grid'},
      el('label', {for: 'gift-code'}, 'Code'), code,
      el('label', {for: 'gift-kind'}, 'Grants'), kind,
      el('label', {for: 'gift-amount'}, 'Item number or diamonds'), amount,
      el('label', {for: 'gift-count'}, 'Redemptions allowed'), howMany),
    el('button', {type: 'submit', class: 'primary', id: 'create-gift'}, 'Create card'));

  async function load() {
    try {
      const data = await get('gifts');
      fill(list, table(columns, data.gifts, 'No gift cards yet.'));
    } catch (error) {
      status.error(error.message);
    }
  }
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const body = {code: code.value.trim(), [kind.value]: Number(amount.value), count: Number(howMany.value)};
    try {
      await post('gifts', body);
      status.ok(`Card ${body.code} created.`);
      code.value = '';
      load();
    } catch (error) {
      status.error(error.message);
    }
  });
  load();
  return {node: el('section', {}, el('h1', {}, 'Gift cards'), form, status.node,
    el('div', {class: 'toolbar'}, el('h2', {}, 'Cards'), el('button', {type: 'button', class: 'secondary small', id: 'refresh-gifts', onclick: load}, 'Refresh')),
    list)};
}
