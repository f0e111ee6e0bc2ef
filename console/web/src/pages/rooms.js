// Rooms: the live rooms of every relay the server knows, refreshed every few seconds.

import {get} from '../api.js';
import {el, fill, playerText, table, statusLine} from '../dom.js';
import {seconds, time} from '../format.js';
import {everyFewSeconds} from './refresh.js';

const refreshSeconds = 3;

const columns = [
  {title: 'Room', cell: (r) => playerText(r.name), class: 'mono'},
  {title: 'Players', cell: (r) => String(r.players)},
  {title: 'Age', cell: (r) => seconds(r.age_s)},
  {title: 'Relay', cell: (r) => r.relay, class: 'mono'},
];

export function roomsPage() {
  const status = statusLine();
  const list = el('div', {class: 'results', id: 'rooms'});
  const updated = el('span', {class: 'subtle', id: 'rooms-updated'});
  const stop = everyFewSeconds(refreshSeconds, async () => {
    try {
      const data = await get('rooms');
      fill(list, table(columns, data.rooms, 'No live rooms.'));
      updated.textContent = `updated ${time(Date.now() / 1000)}, every ${refreshSeconds} s`;
      status.clear();
    } catch (error) {
      status.error(error.message);
    }
  });
  return {node: el('section', {}, el('h1', {}, 'Rooms'), el('p', {}, updated), status.node, list), stop};
}
