// The playground's test in a real browser: the system's Chromium, headless, driven through
// the DevTools protocol (puppeteer-core, found through NODE_PATH). It types scripts into the
// page and compares the pixels of its largest canvas byte for byte with the PNG files the
// native keldraw writes for the same scripts, checks errors, the work limits, uploads and
// shared links, and prints the page's size and the gallery's time against native.
//   node web/test/browser_test.mjs --site SITE --keldraw KELDRAW --work DIR [--screenshot PNG]
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {serve} from '../tools/serve.mjs';
import {pngToRgba} from './png_rgba.mjs';

const puppeteer = createRequire(import.meta.url)('puppeteer-core');
const kRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const kPageName = 'gallery.kds';  // the page opens with the gallery: its scripts carry its name
const kTimingRuns = 9;
const kWarmUpRuns = 5;

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    if (at >= 0) return args[at + 1];
    if (fallback === undefined) throw new Error(`browser_test: ${name} is needed`);
    return fallback;
  };
  const work = resolve(value('--work'));
  return {site: resolve(value('--site')), keldraw: resolve(value('--keldraw')), work,
          screenshot: resolve(value('--screenshot', join(work, '..', 'screenshot.png')))};
}

const opts = options();
let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail ? `: ${detail}` : ''}`);
  if (!ok) failures += 1;
}

// ---------------------------------------------------------------- native renders

// Runs the script natively as NAME in a fresh folder holding the source tree's data/ and
// the given files: {status, stderr, folder}.
function renderNatively(name, script, files = {}) {
  const folder = join(opts.work, 'native', `${Date.now()}-${Math.random().toString(36).slice(2)}`);
  mkdirSync(folder, {recursive: true});
  symlinkSync(join(kRoot, 'data'), join(folder, 'data'));
  for (const [file, bytes] of Object.entries(files)) writeFileSync(join(folder, file), bytes);
  writeFileSync(join(folder, name), script);
  const run = spawnSync(opts.keldraw, ['render', name, '--quiet'], {cwd: folder, encoding: 'utf8'});
  return {status: run.status, stderr: run.stderr.trim(), folder};
}

function firstSave(script) {
  return /^savedibimage\s+"?([^"\s]+)/m.exec(script)[1];
}

// The RGBA pixels of the host's PNG of the script's first saved image.
function nativePixels(script, files) {
  const run = renderNatively(kPageName, script, files);
  if (run.status !== 0) throw new Error(`native keldraw failed: ${run.stderr}`);
  return pngToRgba(readFileSync(join(run.folder, firstSave(script))));
}

// ---------------------------------------------------------------- the page

async function launch() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                // Containers often give /dev/shm a few megabytes only.
                '--disable-dev-shm-usage', `--user-data-dir=${join(opts.work, 'profile')}`];
  if (process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  return puppeteer.launch({executablePath, headless: false, pipe: true, args});
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, 'the page runs without script errors', error.message));
  await page.setViewport({width: 1600, height: 1100});
  await page.goto(url);
  await idle(page, 0);
  return page;
}

const renders = (page) => page.evaluate(() => Number(document.body.dataset.renders ?? 0));

// Waits until more than `before` renders have finished and none is waiting.
function idle(page, before) {
  return page.waitForFunction(
      (n) => Number(document.body.dataset.renders ?? 0) > n && !document.body.dataset.pending,
      {timeout: 60000}, before);
}

// Replaces the editor's text as typing (or pasting) does, and waits for the render.
async function typeScript(page, script) {
  const before = await renders(page);
  await page.focus('#script');
  await page.evaluate(() => document.getElementById('script').select());
  await page.keyboard.sendCharacter(script);
  await idle(page, before);
}

// The pixels of the page's largest canvas, where the first saved image is drawn.
function canvasPixels(page) {
  return page.evaluate(() => {
    const canvases = [...document.querySelectorAll('canvas')];
    const canvas = canvases.reduce((a, b) => (b.width * b.height > a.width * a.height ? b : a));
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, base64: btoa(binary)};
  }).then(({width, height, base64}) =>
    ({width, height, rgba: new Uint8Array(Buffer.from(base64, 'base64'))}));
}

// Empty when both hold the same pixels, else where they first differ.
function samePixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `${a.width} x ${a.height} against ${b.width} x ${b.height}`;
  }
  const differ = a.rgba.findIndex((value, i) => value !== b.rgba[i]);
  if (differ < 0) return '';
  const pixel = differ >> 2;
  return `first difference at (${pixel % a.width}, ${Math.floor(pixel / a.width)})`;
}

// The page's render of the script against the native one of nativeScript (by default the same).
async function checkAgainstNative(page, what, script, {files, nativeScript = script} = {}) {
  await typeScript(page, script);
  const error = await page.evaluate(() => document.body.dataset.error);
  if (error !== '') return check(false, what, error);
  const difference = samePixels(await canvasPixels(page), nativePixels(nativeScript, files));
  check(difference === '', what, difference);
}

// ---------------------------------------------------------------- the cases

// One small drawing in a pixel type, with text in the three faces the page carries.
function pixelTypeScript(type, extension = 'png') {
  return [
    `createimage ${type} 72 56`,
    'clear #ffffff',
    'createsolidbrush b #d03030',
    'selectbrush b',
    'fillellipse 4 4 44 34',
    'createhatchbrush h 4 #2040a0 #f0c040',
    'selectbrush h',
    'fillrect 30 22 68 52',
    'createpen p 3 0 #208040 0',
    'selectpen p',
    'drawline 2 52 70 6',
    'createsolidbrush ink #102030',
    'selectbrush ink',
    'font sans "DejaVu Sans" 12',
    'text 2 2 "Kd" sans',
    'font bold "DejaVu Sans:bold" 12',
    'text 24 2 "Kd" bold',
    'font serif "DejaVu Serif:bold" 14',
    'text 4 36 "Kd" serif',
    `savedibimage type${type}.${extension}`,
  ].join('\n') + '\n';
}

// Text in faces found by generic names and by a family the page lacks, as fontconfig finds
// them natively.
const kFontNamesScript = ['createimage 1 120 60', 'clear #ffffff', 'createsolidbrush ink #000000',
  'selectbrush ink', 'font a "serif:bold" 16', 'text 2 2 "Kelp" a', 'font b sans-serif 16',
  'text 2 22 "Kelp" b', 'font c "No Such Family:bold" 16', 'text 2 40 "Kelp" c',
  'savedibimage names.png'].join('\n') + '\n';

function examples() {
  const folder = join(kRoot, 'examples');
  const names = readdirSync(folder).filter((name) => name.endsWith('.kds')).sort();
  return [['gallery.kds', readFileSync(join(kRoot, 'data/gallery.kds'), 'utf8')],
          ...names.map((name) => [name, readFileSync(join(folder, name), 'utf8')])];
}

// The pixel under the pointer, as the page reports it, against the canvas.
async function checkPixelReadout(page) {
  const [x, y] = [123, 45];
  const box = await (await page.$('#image')).boundingBox();
  await page.mouse.move(box.x + x, box.y + y);
  const shown = await page.evaluate(() => document.getElementById('pixel').textContent);
  const {width, rgba} = await canvasPixels(page);
  const hex = [...rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)]
                  .map((v) => v.toString(16).padStart(2, '0')).join('');
  check(shown === `x ${x}, y ${y}: #${hex}`, 'the pixel under the pointer', shown);
}

async function checkError(page) {
  const good = await canvasPixels(page);
  const lines = readFileSync(join(kRoot, 'examples/basics.kds'), 'utf8').split('\n');
  lines.splice(4, 0, 'fillrect 1 2 three 4');
  const script = lines.join('\n');
  await typeScript(page, script);
  const native = renderNatively(kPageName, script);
  const shown = await page.evaluate(() => ({
    error: document.body.dataset.error,
    marked: [...document.querySelectorAll('#gutter .error')].map((line) => line.textContent),
  }));
  check(native.status === 2 && shown.error === native.stderr, 'an error shows the host\'s message',
        `page '${shown.error}', native '${native.stderr}'`);
  check(shown.marked.join() === '5', 'the error is marked at its line', `marked: ${shown.marked}`);
  check(samePixels(await canvasPixels(page), good) === '', 'the last good image stays');
}

// A grey image filled until the host's work limit for a run stops the script.
function overLimitScript() {
  return ['createimage 5 16384 2048', 'createsolidbrush b 200', 'selectbrush b',
          ...Array(140).fill('fillrect'), 'savedibimage never.png'].join('\n') + '\n';
}

// Round trips to the page while it renders: the longest, in milliseconds.
// Counts the animation frames the page draws while a render is pending: a page whose main
// thread ran the script would draw none until the render ended.
async function framesWhileRendering(page) {
  let frames = 0;
  let slowest = 0;
  while (await page.evaluate(() => Boolean(document.body.dataset.pending))) {
    const start = performance.now();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    slowest = Math.max(slowest, performance.now() - start);
    frames += 1;
  }
  return {frames, slowest};
}

async function checkWorkLimit(page) {
  const good = await canvasPixels(page);
  const script = overLimitScript();
  const before = await renders(page);
  await page.focus('#script');
  await page.evaluate(() => document.getElementById('script').select());
  await page.keyboard.sendCharacter(script);
  const answers = await framesWhileRendering(page);
  await idle(page, before);
  const native = renderNatively(kPageName, script);
  const error = await page.evaluate(() => document.body.dataset.error);
  check(native.status === 2 && error === native.stderr && /limit/.test(error),
        'a script over the work limits is stopped with the host\'s message',
        `page '${error}', native '${native.stderr}'`);
  check(answers.frames >= 3, 'the page answers while that script runs',
        `${answers.frames} frames, the longest ${answers.slowest.toFixed(0)} ms`);
  check(samePixels(await canvasPixels(page), good) === '', 'and keeps the last good image');
  // A new script stops the one still running.
  await page.evaluate(() => document.getElementById('script').select());
  await page.keyboard.sendCharacter(script);
  await new Promise((done) => setTimeout(done, 400));
  const start = performance.now();
  await checkAgainstNative(page, 'a new script stops the running one and renders',
                           examples().find(([name]) => name === 'shapes.kds')[1]);
  console.log(`     (rendered ${(performance.now() - start).toFixed(0)} ms after it was typed)`);
}

async function checkUpload(page) {
  const photo = readFileSync(join(renderNatively('upload.kds', pixelTypeScript(3)).folder, 'type3.png'));
  const file = join(opts.work, 'photo.png');
  writeFileSync(file, photo);
  const before = await renders(page);
  await (await page.$('#upload')).uploadFile(file);
  await idle(page, before);
  const script = 'opendibimage photo.png\ncreatepen p 5 0 #ffffff 0\nselectpen p\n' +
                 'drawline 0 0 71 55\nsavedibimage copy.png\n';
  await checkAgainstNative(page, 'an uploaded image opens with opendibimage', script,
                           {files: {'photo.png': photo}});
}

async function checkSharedLink(browser, page) {
  const script = examples().find(([name]) => name === 'pens.kds')[1];
  await typeScript(page, script);
  const link = await page.evaluate(() => location.href);
  const pixels = await canvasPixels(page);
  const opened = await openPage(browser, link);
  const text = await opened.evaluate(() => document.getElementById('script').value);
  check(link.includes('#s=') && text === script, 'a shared link opens the same script');
  check(samePixels(await canvasPixels(opened), pixels) === '', 'and the same image');
  await opened.close();
}

function gzipSize(files) {
  return files.reduce((sum, file) => sum + gzipSync(readFileSync(join(opts.site, file)), {level: 9}).length, 0);
}

function reportSize() {
  const scripts = ['keldraw.wasm', 'keldraw.js', 'index.html', 'playground.css',
                   ...readdirSync(join(opts.site, 'js')).map((name) => `js/${name}`)];
  const fonts = readdirSync(join(opts.site, 'fonts')).map((name) => `fonts/${name}`);
  const code = gzipSize(scripts);
  const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
  console.log(`     size gzipped: WebAssembly ${kb(gzipSize(['keldraw.wasm']))}, with the page's scripts ` +
              `${kb(code)}; apart: fonts ${kb(gzipSize(fonts))}, shape library ` +
              `${kb(gzipSize(['data/_default.shp']))}, examples ${kb(gzipSize(['manifest.json']))}`);
  check(code <= 1024 * 1024, 'the WebAssembly and the scripts are at most 1 MB gzipped', kb(code));
}

// Lets the page draw what the last render gave before the next starts, so that its painting
// does not share the processor with the render being timed.
async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await new Promise((done) => setTimeout(done, 100));
}

// The native host's wall time for one run of the script, in a folder it ran in before.
function nativeRunMs(folder, threads) {
  const start = process.hrtime.bigint();
  spawnSync(opts.keldraw, ['render', kPageName, '--quiet', ...threads], {cwd: folder});
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The gallery's time in the page (the interpreter's run in the worker) against the native
// host's: its process wall time less that of a run that only starts, makes a font
// (fontconfig's set-up) and saves a pixel. Runs alternate between the two, and the best of
// each counts, as the machine's other work only ever adds to a time.
async function reportSpeed(page) {
  const gallery = examples()[0][1];
  const galleryFolder = renderNatively(kPageName, gallery).folder;
  const startUpFolder =
      renderNatively(kPageName, 'createimage 1 1 1\nfont f "DejaVu Sans" 12\nsavedibimage p.png\n').folder;
  const help = spawnSync(opts.keldraw, ['render', '--help'], {encoding: 'utf8'}).stdout;
  const threads = help.includes('--threads') ? ['--threads', '1'] : [];
  const times = {page: [], native: [], startUp: []};
  // The first runs also compile the module's hot code with the optimising compiler.
  for (let i = 0; i < kWarmUpRuns; ++i) await typeScript(page, i % 2 === 0 ? `${gallery}\n` : gallery);
  for (let i = 0; i < kTimingRuns; ++i) {
    await settle(page);
    await typeScript(page, i % 2 === 0 ? gallery : `${gallery}\n`);
    times.page.push(Number(await page.evaluate(() => document.body.dataset.renderMs)));
    times.native.push(nativeRunMs(galleryFolder, threads));
    times.startUp.push(nativeRunMs(startUpFolder, threads));
  }
  const best = (values) => Math.min(...values);
  const native = best(times.native) - best(times.startUp);
  console.log(`     gallery: page ${best(times.page).toFixed(1)} ms, native ${native.toFixed(1)} ms ` +
              `(one thread; start-up of ${best(times.startUp).toFixed(1)} ms taken off), ` +
              `${(best(times.page) / native).toFixed(2)}x (best of ${kTimingRuns} each)`);
}

async function main() {
  rmSync(opts.work, {recursive: true, force: true});
  mkdirSync(opts.work, {recursive: true});
  const server = await serve(opts.site, 0);
  const browser = await launch();
  try {
    const page = await openPage(browser, `http://127.0.0.1:${server.address().port}/`);
    check(await page.evaluate(() => document.body.dataset.error === ''),
          'the page opens with the gallery rendered');
    await checkPixelReadout(page);
    await page.screenshot({path: opts.screenshot});
    for (const [name, script] of examples()) {
      await checkAgainstNative(page, `${name} as natively`, script);
    }
    for (let type = 0; type <= 10; ++type) {
      await checkAgainstNative(page, `pixel type ${type} as natively`, pixelTypeScript(type));
    }
    await checkAgainstNative(page, 'fonts by generic and unknown family names as natively',
                             kFontNamesScript);
    // A BMP save is shown as the PNG the host makes of the image the BMP file holds.
    await checkAgainstNative(page, 'a BMP save as the native PNG', pixelTypeScript(7, 'bmp'),
                             {nativeScript: pixelTypeScript(7)});
    await checkError(page);
    await checkWorkLimit(page);
    await checkUpload(page);
    await checkSharedLink(browser, page);
    reportSize();
    await reportSpeed(page);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`screenshot: ${opts.screenshot}`);
  if (failures > 0) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
}

await main();
