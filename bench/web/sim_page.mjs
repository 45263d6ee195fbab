// The simulation frame benchmark (sim_frames.cpp) in a headless chromium page: prints the
// program's one line, the median time a frame in microseconds.
//   node bench/web/sim_page.mjs BLOCKS FRAMES SETTLING   (run by bench/web_sim.sh; built into
//   build/web-sim/ by scripts/web.sh bench)
import fs from 'node:fs';
import path from 'node:path';
import * as h from '../../tests/web/harness.mjs';

const [blocks = '15', frames = '200', settling = '30'] = process.argv.slice(2);
for (const n of [blocks, frames, settling]) {
  if (!/^\d+$/.test(n)) throw new Error(`sim_page: BLOCKS FRAMES SETTLING are counts, not "${n}"`);
}
const dir = path.join(h.REPO, 'build', 'web-sim');
if (!fs.existsSync(path.join(dir, 'sim_frames.wasm'))) throw new Error(`sim_page: no build in ${dir} (scripts/web.sh bench makes it)`);
fs.writeFileSync(path.join(dir, 'index.html'), `<!doctype html><meta charset="utf-8"><title>sim_frames</title><link rel="icon" href="data:,">
<script>var Module = { arguments: ['${blocks}', '${frames}', '/data', '${settling}'],
  print: (t) => { document.title = 'done ' + t; console.log('sim_frames ' + t); },
  printErr: (t) => console.error(t) };</script><script src="sim_frames.js"></script>\n`);
const server = await h.serve(dir);
const browser = await h.launch();
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.title.startsWith('done '), { timeout: 600000, polling: 200 });
  if (errors.length) throw new Error(errors.join('\n'));
  console.log((await page.title()).slice(5));
} finally {
  await browser.close();
  await server.close();
}
