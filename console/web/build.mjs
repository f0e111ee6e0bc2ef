// Bundles the console into OUT (index.html and assets/console.{js,css}):
//   node build.mjs OUT
import {build} from 'esbuild';
import {copyFile, mkdir, rm} from 'node:fs/promises';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, 'dist'));

await rm(join(out, 'assets'), {recursive: true, force: true});
await mkdir(join(out, 'assets'), {recursive: true});
await build({
  entryPoints: {console: join(here, 'src/main.js')},
  bundle: true,
  format: 'esm',
  minify: true,
  sourcemap: false,
  target: ['es2020'],
  outdir: join(out, 'assets'),
  logLevel: 'warning',
  legalComments: 'none',
});
await copyFile(join(here, 'index.html'), join(out, 'index.html'));
console.log(`console: bundled into ${out}`);
