// Where the programs under test are: set by ctest, else the release build.
import {dirname, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
const build = process.env.VORKAN_BUILD_DIR ?? resolve(root, 'build/release');

export const paths = {
  root,
  server: process.env.VORKAN_SERVER_BIN ?? resolve(build, 'apps/vorkan-server/vorkan-server'),
  game: process.env.VORKAN_GAME_BIN ?? resolve(build, 'apps/vorkan/vorkan'),
  admin: process.env.VORKAN_ADMIN_BIN ?? resolve(build, 'apps/vorkan-admin/vorkan-admin'),
  consoleFiles: process.env.VORKAN_CONSOLE_FILES ?? resolve(build, 'console'),
  chromium: process.env.VORKAN_CHROMIUM ?? '/usr/bin/chromium',
  references: resolve(root, 'tests/console/web/reference'),
};
