// The game's bots as players: each player plays in a data folder of its own.
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {run, stop} from './processes.mjs';
import {paths} from './paths.mjs';

let serial = 0;

export class Player {
  constructor(server) {
    this.server = server;
    this.data = mkdtempSync(join(tmpdir(), 'vorkan-console-player-'));
    this.bots = new Set();
  }

  // Runs `--bot NAME ARGS...` to its end; its result, whatever the exit.
  tryBot(name, args = [], {seconds = 120} = {}) {
    const started = (child) => { this.bots.add(child); child.once('close', () => this.bots.delete(child)); };
    return run(paths.game, ['--headless', '--data', this.data, '--server', this.server.base, '--bot', name, ...args],
      {seconds, started});
  }

  // As tryBot, failing the test on a non-zero exit.
  async bot(name, args = [], options = {}) {
    const result = await this.tryBot(name, args, options);
    if (result.code !== 0) throw new Error(`bot ${name} failed (${result.code}): ${result.out}\n${result.err}`);
    return result;
  }

  // Signs up a new account, with the picture file `photo` as its photo
  // when given; {uid, shortId, fish, email}.
  async signUp(name, {country = 3, photo} = {}) {
    serial += 1;
    this.email = `console${process.pid}-${serial}-${Date.now()}@river.test`;
    const r = await this.bot('signup', ['--email', this.email, '--password', 'secret12', '--name', name, '--country', String(country),
      ...(photo ? ['--photo', photo] : [])]);
    const m = /^ok uid=(\S+) uID=(\S*) fish=(-?\d+)/.exec(r.lastLine);
    if (!m) throw new Error(`no sign-up line: ${r.out}`);
    Object.assign(this, {uid: m[1], shortId: m[2], fish: Number(m[3])});
    return this;
  }

  // The fish the game reads in the player's own profile viewer.
  async fishSeen() {
    const r = await this.bot('profile');
    const m = /^profile: .* fish=(\d+)/.exec(r.lastLine);
    if (!m) throw new Error(`no profile line: ${r.out}`);
    return Number(m[1]);
  }

  // Ends the player's bots that still run.
  stopBots() { return Promise.all([...this.bots].map((child) => stop(child))); }

  dispose() { rmSync(this.data, {recursive: true, force: true}); }
}
