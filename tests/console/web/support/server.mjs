// The real vorkan-server on loopback for the browser tests: a fresh data
// folder and admin key, the public port and the operator port both picked
// free, and the console's files from the build.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {randomBytes} from 'node:crypto';
import {run, start, stop} from './processes.mjs';
import {paths} from './paths.mjs';

// Why the console cannot be tested against this server, or null.
export function missingConsole() {
  let help = '';
  try { help = execFileSync(paths.server, ['--help'], {encoding: 'utf8', timeout: 30000}); } catch (error) {
    return `the server cannot start: ${error.message}`;
  }
  return help.includes('--console-files') ? null : 'the server has no operator console';
}

// Starts the server; {base, console, key, data, addOperator(), stop()}. `flags` go after the
// fixed ones (--relay, --ads-fill, ...).
export async function startServer(flags = []) {
  const folder = mkdtempSync(join(tmpdir(), 'vorkan-console-test-'));
  const key = randomBytes(16).toString('hex');
  const keyFile = join(folder, 'admin.key');
  writeFileSync(keyFile, `${key}\n`, {mode: 0o600});
  const args = ['--listen', '127.0.0.1:0', '--metrics-listen', '127.0.0.1:0', '--data', join(folder, 'data'),
    '--admin-key-file', keyFile, '--console-files', paths.consoleFiles, '--dev-google', '--threads', '2', ...flags];
  const found = (text, pattern) => pattern.exec(text)?.[1];
  const server = await start(paths.server, args, (text) => {
    const base = found(text, /^listening on (\S+)$/m);
    const consoleUrl = found(text, /^operator console on (\S+)$/m);
    return base && consoleUrl ? {base: `http://${base}`, console: consoleUrl, relay: found(text, /^relay on (\S+)$/m)} : null;
  });
  return {
    ...server.value,
    key,
    data: folder,
    output: server.output,
    // Adds a console operator with vorkan-admin, the password on its stdin.
    async addOperator(name, password) {
      const r = await run(paths.admin, ['--admin-key-file', keyFile, 'operator', 'add', name,
        '--console', new URL(server.value.console).origin], {input: `${password}\n`, seconds: 60});
      if (r.code !== 0) throw new Error(`operator add ${name}: ${r.out}${r.err}`);
    },
    async stop() {
      await stop(server.child);
      rmSync(folder, {recursive: true, force: true});
    },
  };
}
