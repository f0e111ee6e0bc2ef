// Gift cards: make one (the code players type, the game's card it grants,
// and whether only so many players may redeem it), and every card with what
// it grants and who redeemed it.

import {get, post, withQuery} from '../api.js';
import {el, fill, playerText, table, statusLine} from '../dom.js';
import {count, time, yesNo} from '../format.js';
import {playerLink} from './players.js';
import {pager} from './pager.js';

function grants(card) {
  const parts = [];
  if (card.item) parts.push(`item ${card.item}`);
  if (card.diamonds) parts.push(`${count(card.diamonds)} diamonds`);
  if (card.fish) parts.push(`${count(card.fish)} fish`);
  return parts.length ? parts.join(' · ') : '—';
}

const columns = [
  {title: 'Code', cell: (g) => playerText(g.code), class: 'mono'},
  {title: 'Card', cell: (g) => g.card_id ?? '—', class: 'mono'},
  {title: 'Grants', cell: grants},
  {title: 'Limited', cell: (g) => (g.limited ? `yes, ${count(g.members)} players` : yesNo(false))},
  {title: 'Redeemed', cell: (g) => count(g.redemptions?.length ?? 0), class: 'number'},
  {title: 'Redeemed by', cell: (g) => (g.redemptions?.length
    ? el('ul', {class: 'redemptions'}, g.redemptions.map((r) =>
      el('li', {}, playerLink(r.uid, playerText(r.name || r.uid)), r.time ? [' ', el('span', {class: 'subtle'}, time(r.time))] : null)))
    : el('span', {class: 'subtle'}, 'nobody yet'))},
];

export function giftsPage() {
  const status = statusLine();
  const list = el('div', {class: 'results', id: 'gifts'});
  const knownCards = el('datalist', {id: 'gift-card-ids'});
  const code = el('input', {type: 'text', id: 'gift-code', name: 'code', required: true, autocomplete: 'off', dir: 'auto', placeholder: 'SUMMER-2026'});
  const cardId = el('input', {type: 'text', id: 'gift-card-id', name: 'card_id', required: true, autocomplete: 'off', list: 'gift-card-ids', placeholder: 'VORKAN-GIFT-1'});
  const limited = el('input', {type: 'checkbox', id: 'gift-limited', name: 'limited'});
  const members = el('input', {type: 'number', id: 'gift-members', name: 'members', min: '1', step: '1', value: '100', disabled: true});
  limited.addEventListener('change', () => { members.disabled = !limited.checked; });
  const form = el('form', {class: 'panel gift-form', id: 'gift-form'},
    el('h2', {}, 'New gift card'),
    el('div', {class: 'form-grid'},
      el('label', {for: 'gift-code'}, 'Code players type'), code,
      el('label', {for: 'gift-card-id'}, 'Card it grants'), cardId,
      el('label', {for: 'gift-limited'}, 'Limited'), limited,
      el('label', {for: 'gift-members'}, 'Players who may redeem it'), members),
    knownCards,
    el('button', {type: 'submit', class: 'primary', id: 'create-gift'}, 'Create card'));

  const pages = pager(async (after) => {
    try {
      const data = await get(withQuery('gifts', {after, limit: 50}));
      fill(list, table(columns, data.gifts, 'No gift cards yet.'));
      const ids = [...new Set(data.gifts.map((g) => g.card_id).filter(Boolean))].sort();
      fill(knownCards, ids.map((id) => el('option', {value: id})));
      return data.next;
    } catch (error) {
      status.error(error.message);
      return null;
    }
  });
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const body = {code: code.value.trim(), card_id: cardId.value.trim(), limited: limited.checked};
    if (limited.checked) body.members = Number(members.value);
    try {
      const made = await post('gifts', body);
      status.ok(`Card ${made?.code ?? body.code} created.`);
      code.value = '';
      pages.restart();
    } catch (error) {
      status.error(error.message);
    }
  });
  pages.show();
  return {node: el('section', {}, el('h1', {}, 'Gift cards'), form, status.node,
    el('div', {class: 'toolbar'}, el('h2', {}, 'Cards'),
      el('button', {type: 'button', class: 'secondary small', id: 'refresh-gifts', onclick: () => pages.show()}, 'Refresh')),
    list, pages.node)};
}
