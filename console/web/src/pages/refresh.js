// Runs `load` now and then every `seconds` while the page is shown, never two
// at once; stop() ends it when the operator leaves the page.

export function everyFewSeconds(seconds, load) {
  let timer = null;
  let stopped = false;
  async function tick() {
    try { await load(); } finally {
      if (!stopped) timer = setTimeout(tick, seconds * 1000);
    }
  }
  tick();
  return () => { stopped = true; clearTimeout(timer); };
}
