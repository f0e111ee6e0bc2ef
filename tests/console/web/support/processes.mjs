// Child processes the browser tests start: each ends within its own time
// limit, and the ones still running at the end are ended by their pid.
import {spawn} from 'node:child_process';

const running = new Set();

// Runs a program to its end within `seconds`, with `input` on its stdin;
// {code, out, err, lastLine}. `started(child)` hears of the child at once.
export function run(binary, args, {seconds = 120, started = () => {}, input} = {}) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, {stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe']});
    running.add(child);
    started(child);
    if (input !== undefined) child.stdin.end(input);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => { err += `\n(ended after ${seconds} s)`; child.kill('SIGKILL'); }, seconds * 1000);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      running.delete(child);
      const lines = out.split('\n').filter(Boolean);
      resolve({code: code ?? signal, out, err, lastLine: lines.at(-1) ?? ''});
    });
  });
}

// Starts a program that runs on (a server) and reads its stdout until
// `ready(text)` returns a value, within `seconds`; {child, value, output()}.
export function start(binary, args, ready, {seconds = 30} = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, {stdio: ['ignore', 'pipe', 'pipe']});
    running.add(child);
    let out = '';
    let err = '';
    let done = false;
    const finish = (error, value) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (error) { stop(child); reject(error); } else resolve({child, value, output: () => out + err});
    };
    const timer = setTimeout(() => finish(new Error(`${binary} was not ready within ${seconds} s:\n${out}${err}`)), seconds * 1000);
    child.stdout.on('data', (d) => {
      out += d;
      const value = ready(out);
      if (value) finish(null, value);
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('close', (code) => {
      running.delete(child);
      finish(new Error(`${binary} ended (${code}) before it was ready:\n${out}${err}`));
    });
  });
}

// SIGTERM, then SIGKILL after `seconds`; resolves once the child has ended.
export function stop(child, seconds = 10) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), seconds * 1000);
    child.once('close', () => { clearTimeout(timer); resolve(); });
    child.kill('SIGTERM');
  });
}

export function stopAll() {
  return Promise.all([...running].map((child) => stop(child)));
}
