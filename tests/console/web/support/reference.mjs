// Compares a screenshot with the reference PNG of the same name: at most
// `share` of its pixels may differ (pixelmatch's threshold `tolerance`). With
// $VORKAN_WRITE_REFERENCES set the reference is written instead, and the
// check fails, so that a run never passes on a fresh image. With
// $VORKAN_SAVE_FRAMES naming a folder every screenshot is kept there too.
import {mkdirSync, readFileSync, writeFileSync, existsSync} from 'node:fs';
import {join} from 'node:path';
import {PNG} from 'pngjs';
import pixelmatch from 'pixelmatch';
import {paths} from './paths.mjs';

export function keep(name, png) {
  const folder = process.env.VORKAN_SAVE_FRAMES;
  if (!folder) return;
  mkdirSync(folder, {recursive: true});
  writeFileSync(join(folder, `${name}.png`), png);
}

// '' when the screenshot matches, else what differs.
export function differsFromReference(name, png, {tolerance = 0.2, share = 0.02} = {}) {
  keep(name, png);
  const path = join(paths.references, `${name}.png`);
  if (process.env.VORKAN_WRITE_REFERENCES) {
    mkdirSync(paths.references, {recursive: true});
    writeFileSync(path, png);
    return `wrote the reference ${path}`;
  }
  if (!existsSync(path)) return `no reference ${path} (VORKAN_WRITE_REFERENCES=1 writes it)`;
  const shot = PNG.sync.read(png);
  const reference = PNG.sync.read(readFileSync(path));
  if (shot.width !== reference.width || shot.height !== reference.height) {
    return `${name}: the screenshot is ${shot.width}x${shot.height}, the reference ${reference.width}x${reference.height}`;
  }
  const differing = pixelmatch(shot.data, reference.data, null, shot.width, shot.height, {threshold: tolerance});
  const seen = differing / (shot.width * shot.height);
  return seen > share ? `${name}: ${(seen * 100).toFixed(2)} % of the pixels differ (at most ${share * 100} % may)` : '';
}
