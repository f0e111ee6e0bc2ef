// The console's pages by the first part of the address's hash.

import {playersPage} from './pages/players.js';
import {playerPage} from './pages/player.js';
import {documentsPage} from './pages/documents.js';
import {giftsPage} from './pages/gifts.js';
import {roomsPage} from './pages/rooms.js';
import {adsPage} from './pages/ads.js';
import {healthPage} from './pages/health.js';
import {auditPage} from './pages/audit.js';

export const routes = {
  players: {
    title: 'Players',
    render: ({parts, query}) => (parts.length ? playerPage(parts[0]) : playersPage(query)),
  },
  documents: {title: 'Documents', render: ({query}) => documentsPage(query)},
  gifts: {title: 'Gift cards', render: () => giftsPage()},
  rooms: {title: 'Rooms', render: () => roomsPage()},
  ads: {title: 'Ads', render: () => adsPage()},
  health: {title: 'Health', render: () => healthPage()},
  audit: {title: 'Audit log', render: ({query}) => auditPage(query)},
};

export const navigation = Object.entries(routes).map(([name, {title}]) => ({name, title}));
