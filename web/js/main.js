// The playground page: the editor, the rendered images, the examples, the shared link, the
// uploads and the pixel under the pointer. A script is rendered a moment after the last key
// (kDebounceMs), in a worker. For tests and tools, document.body.dataset holds `renders`
// (finished renders), `error` (the last render's error, empty after a success), `renderMs`
// (the time the last successful run took in the interpreter) and `pending` ('1' while a
// render waits or runs).
import {Editor} from './editor.js';
import {Renderer, loadAssets} from './renderer.js';
import {decodeScript, encodeScript} from './share_link.js';

const kDebounceMs = 250;
const kSharedName = 'script.kds';

const $ = (id) => document.getElementById(id);
const editor = new Editor($('script'), $('gutter'));
const state = {
  name: kSharedName,  // the name the script's messages carry
  uploads: new Map(),  // file name -> ArrayBuffer
  images: [],  // the images of the last good render
  shown: null,  // the image drawn in the main canvas
  renders: 0,
  timer: null,
  latest: 0,  // numbers each request for a render; the latest one clears `pending`
};
let renderer = null;

function setPending(pending) {
  if (pending) document.body.dataset.pending = '1';
  else delete document.body.dataset.pending;
}

// A render of what was typed a moment ago: the one running, drawing an older text, stops.
function scheduleRender() {
  clearTimeout(state.timer);
  renderer.stop('superseded');
  ++state.latest;
  setPending(true);
  state.timer = setTimeout(renderNow, kDebounceMs);
}

async function renderNow() {
  clearTimeout(state.timer);
  const request = ++state.latest;
  setPending(true);
  const script = editor.text;
  const uploads = [...state.uploads].map(([name, bytes]) => ({name, bytes}));
  $('status').textContent = 'rendering...';
  const result = await renderer.render(state.name, script, uploads);
  if (result.stopped === 'superseded') return;  // a newer render is on its way
  history.replaceState(null, '', await encodeScript(script));
  if (result.stopped === 'timeout') {
    showError(`${state.name}: stopped after ${result.timeoutMs / 1000} s`, '');
  } else if (result.stopped === 'failed') {
    showError(`${state.name}: the render failed (${result.message})`, '');
  } else if (result.status !== 0) {
    showError(result.messages.trim(), result.report);
  } else {
    showImages(result);
  }
  document.body.dataset.renders = String(++state.renders);
  if (request === state.latest) setPending(false);
}

// The host's message starts with NAME:LINE: for an error on a line.
function errorLine(message) {
  const match = /^[^\n]*?:(\d+): /.exec(message);
  return match ? Number(match[1]) : 0;
}

function showError(message, report) {
  document.body.dataset.error = message;
  $('error').textContent = message;
  $('error').hidden = false;
  $('report').textContent = report;
  editor.markError(errorLine(message), message);
  $('status').textContent = state.images.length > 0 ? 'error: showing the last good image' : 'error';
}

function showImages(result) {
  document.body.dataset.error = '';
  $('error').hidden = true;
  $('report').textContent = result.report + result.messages;
  editor.markError(0, '');
  state.images = result.images;
  $('status').textContent = `rendered in ${result.renderMs.toFixed(1)} ms`;
  document.body.dataset.renderMs = result.renderMs.toFixed(2);
  const list = $('saved');
  for (const link of list.querySelectorAll('a')) URL.revokeObjectURL(link.href);
  list.replaceChildren();
  for (const image of result.images) list.append(savedEntry(image));
  if (result.images.length === 0) list.textContent = 'The script saves no image (add savedibimage).';
  show(result.images[0] ?? null);
}

function pixelsOf(image) {
  return new ImageData(new Uint8ClampedArray(image.rgba), image.width, image.height);
}

// A saved image: its thumbnail (an img of its PNG, so that the large view is the page's one
// canvas) and its download link.
function savedEntry(image) {
  const url = URL.createObjectURL(new Blob([image.png], {type: 'image/png'}));
  const thumbnail = document.createElement('img');
  thumbnail.src = url;
  thumbnail.alt = image.path;
  thumbnail.title = 'show in the large view';
  thumbnail.addEventListener('click', () => show(image));
  const link = document.createElement('a');
  const base = image.path.split('/').pop().replace(/\.[^.]*$/, '');
  link.download = `${base}.png`;
  link.href = url;
  link.textContent = `${link.download} (${image.width} x ${image.height})`;
  const caption = document.createElement('figcaption');
  caption.append(link);
  const entry = document.createElement('figure');
  entry.append(thumbnail, caption);
  return entry;
}

function show(image) {
  state.shown = image;
  const canvas = $('image');
  canvas.width = image?.width ?? 0;
  canvas.height = image?.height ?? 0;
  if (image !== null) canvas.getContext('2d').putImageData(pixelsOf(image), 0, 0);
  $('pixel').textContent = '';
}

function hex(value) {
  return value.toString(16).padStart(2, '0');
}

function showPixel(event) {
  const image = state.shown;
  const canvas = $('image');
  if (image === null || canvas.clientWidth === 0) return;
  const x = Math.floor((event.offsetX * image.width) / canvas.clientWidth);
  const y = Math.floor((event.offsetY * image.height) / canvas.clientHeight);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  const pixel = new Uint8Array(image.rgba, (y * image.width + x) * 4, 4);
  const alpha = pixel[3] === 255 ? '' : ` alpha ${pixel[3]}`;
  $('pixel').textContent = `x ${x}, y ${y}: #${hex(pixel[0])}${hex(pixel[1])}${hex(pixel[2])}${alpha}`;
}

function loadScript(name, text) {
  state.name = name;
  editor.text = text;
  renderNow();
}

function fillExamples(examples) {
  const menu = $('examples');
  for (const example of examples) {
    const option = document.createElement('option');
    option.value = example.name;
    option.textContent = example.name;
    menu.append(option);
  }
  menu.addEventListener('change', () => {
    const example = examples.find((entry) => entry.name === menu.value);
    if (example !== undefined) loadScript(example.name, example.text);
    menu.value = '';
  });
}

function showUploads() {
  const list = $('uploads');
  list.replaceChildren();
  for (const name of state.uploads.keys()) {
    const item = document.createElement('li');
    const remove = document.createElement('button');
    remove.textContent = 'x';
    remove.title = `remove ${name}`;
    remove.addEventListener('click', () => {
      state.uploads.delete(name);
      showUploads();
      scheduleRender();
    });
    item.append(name, ' ', remove);
    list.append(item);
  }
}

async function addUploads(files) {
  for (const file of files) state.uploads.set(file.name, await file.arrayBuffer());
  showUploads();
  scheduleRender();
}

async function copyLink() {
  $('link').value = location.href;
  $('link').hidden = false;
  $('link').select();
  try {
    await navigator.clipboard.writeText(location.href);
    $('status').textContent = 'link copied';
  } catch {
    $('status').textContent = 'copy the selected link';
  }
}

async function start() {
  setPending(true);
  const manifest = await (await fetch('manifest.json')).json();
  fillExamples(manifest.examples);
  renderer = new Renderer(await loadAssets(manifest));
  editor.onInput(scheduleRender);
  $('error').addEventListener('click', () => {
    if (editor.errorLine > 0) editor.goToLine(editor.errorLine);
  });
  $('image').addEventListener('mousemove', showPixel);
  $('upload').addEventListener('change', (event) => addUploads(event.target.files));
  $('share').addEventListener('click', copyLink);
  window.addEventListener('hashchange', async () => {
    const script = await decodeScript(location.hash);
    if (script !== null && script !== editor.text) loadScript(kSharedName, script);
  });
  const shared = await decodeScript(location.hash);
  const gallery = manifest.examples[0];
  if (shared !== null) loadScript(kSharedName, shared);
  else loadScript(gallery.name, gallery.text);
}

start().catch((error) => {
  $('status').textContent = `the playground could not start: ${error.message}`;
  document.body.dataset.error = String(error);
});
