// The render worker: runs scripts in the WebAssembly module (keldraw.js, keldraw.wasm) away
// from the page, so that typing never waits for a drawing. Every render gets a fresh
// instance of the module, compiled once by the page: the library's process-wide state (the
// shape library, the registry) starts anew as it does for each run of the keldraw program.
//
// Messages in:  {type: 'init', module, fonts: [{name, bytes}], shapes}
//               {type: 'render', id, name, script, uploads: [{name, bytes}]}
// Messages out: {type: 'done', id, status, messages, report, renderMs, images:
//                [{path, width, height, rgba, png}]}  (ArrayBuffers, transferred)
'use strict';
importScripts('../keldraw.js');

// Folders of the module's file system. The module looks fonts up in kFontFolder (its
// KD_FONT_FOLDER, web/CMakeLists.txt); scripts run in kRunFolder, which holds the shape
// library under the path the gallery names (data/_default.shp) and the uploads under their
// own names.
const kFontFolder = '/fonts';
const kRunFolder = '/playground';

let assets = null;

async function freshInstance() {
  return createKeldraw({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(assets.module, imports).then((instance) => receive(instance));
      return {};
    },
    print() {},
    printErr() {},
  });
}

function prepareFiles(kd, uploads) {
  const write = (path, bytes) => kd.FS.writeFile(path, new Uint8Array(bytes));
  kd.FS.mkdir(kFontFolder);
  for (const font of assets.fonts) write(`${kFontFolder}/${font.name}`, font.bytes);
  kd.FS.mkdir(kRunFolder);
  kd.FS.mkdir(`${kRunFolder}/data`);
  write(`${kRunFolder}/data/_default.shp`, assets.shapes);
  for (const upload of uploads) write(`${kRunFolder}/${upload.name}`, upload.bytes);
  kd.FS.chdir(kRunFolder);
}

function cString(kd, text) {
  const size = kd.lengthBytesUTF8(text) + 1;
  const pointer = kd._malloc(size);
  kd.stringToUTF8(text, pointer, size);
  return pointer;
}

function bytesAt(kd, pointer, size) {
  return kd.HEAPU8.slice(pointer, pointer + size).buffer;
}

async function render({id, name, script, uploads}) {
  const kd = await freshInstance();
  prepareFiles(kd, uploads);
  const namePointer = cString(kd, name);
  const scriptPointer = cString(kd, script);
  const start = performance.now();
  const status = kd._kd_render(namePointer, scriptPointer);
  const renderMs = performance.now() - start;
  const count = status === 0 ? kd._kd_read_images() : 0;
  const images = [];
  for (let i = 0; i < count; ++i) {
    const width = kd._kd_image_width(i);
    const height = kd._kd_image_height(i);
    images.push({
      path: kd.UTF8ToString(kd._kd_image_path(i)),
      width,
      height,
      rgba: bytesAt(kd, kd._kd_image_rgba(i), width * height * 4),
      png: bytesAt(kd, kd._kd_image_png(i), kd._kd_image_png_size(i)),
    });
  }
  const result = {
    type: 'done',
    id,
    status: count < 0 ? 1 : status,
    messages: kd.UTF8ToString(kd._kd_messages()),
    report: kd.UTF8ToString(kd._kd_report()),
    renderMs,
    images,
  };
  postMessage(result, images.flatMap((image) => [image.rgba, image.png]));
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'init') {
    assets = message;
  } else if (message.type === 'render') {
    render(message).catch((error) => {
      postMessage({type: 'done', id: message.id, status: -1, messages: `${message.name}: ${error}\n`,
                   report: '', renderMs: 0, images: []});
    });
  }
};
