// One real server and one browser for a test file, ended when the file's
// tests are done; skips the whole file when the server has no console.
import {after, before} from 'node:test';
import {startServer, missingConsole} from './server.mjs';
import {launchBrowser, openConsole, signIn} from './browser.mjs';
import {Player} from './bots.mjs';
import {stopAll} from './processes.mjs';

export const skip = missingConsole() ?? false;
if (skip) console.log(`# SKIP ${skip}`);

// {server, browser, signedIn(viewport?) -> {page, seen, close}, player(name)}
export function consoleFixture(flags = []) {
  const fixture = {players: []};
  before(async () => {
    if (skip) return;
    fixture.server = await startServer(flags);
    fixture.browser = await launchBrowser();
  });
  after(async () => {
    await fixture.browser?.close();
    for (const p of fixture.players) p.dispose();
    await fixture.server?.stop();
    await stopAll();
  });
  fixture.open = (viewport) => openConsole(fixture.browser, fixture.server.console, viewport);
  fixture.signedIn = async (viewport) => {
    const tab = await fixture.open(viewport);
    await signIn(tab.page, fixture.server.key);
    return tab;
  };
  fixture.player = async (name, options) => {
    const p = new Player(fixture.server);
    fixture.players.push(p);
    return p.signUp(name, options);
  };
  return fixture;
}
