// Renders scripts in a worker (render_worker.js). The module is compiled once and handed to
// each worker. One render runs at a time: a new one stops the one still running by ending
// its worker, and a render that outlasts kRenderTimeoutMs is ended the same way (the host's
// work limits end a script long before that; this is the backstop that keeps the tab alive).

const kRenderTimeoutMs = 30000;

export class Renderer {
  // assets: {module: WebAssembly.Module, fonts: [{name, bytes}], shapes: ArrayBuffer}
  constructor(assets) {
    this.assets = assets;
    this.worker = null;
    this.pending = null;  // {id, resolve, timer}
    this.nextId = 1;
  }

  // Resolves with the worker's result, or with {stopped: 'superseded' | 'timeout' | 'failed'}
  // (a failed worker gives its message).
  render(name, script, uploads) {
    this.stop('superseded');
    const worker = this.xWorker();
    const id = this.nextId++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.stop('timeout'), kRenderTimeoutMs);
      this.pending = {id, resolve, timer};
      worker.postMessage({type: 'render', id, name, script, uploads});
    });
  }

  stop(reason, message = '') {
    if (this.pending === null) return;
    clearTimeout(this.pending.timer);
    this.pending.resolve({stopped: reason, timeoutMs: kRenderTimeoutMs, message});
    this.pending = null;
    this.worker.terminate();
    this.worker = null;
  }

  xWorker() {
    if (this.worker === null) {
      this.worker = new Worker(new URL('./render_worker.js', import.meta.url));
      this.worker.onmessage = (event) => this.xDone(event.data);
      this.worker.onerror = (event) => this.stop('failed', event.message);
      const {module, fonts, shapes} = this.assets;
      this.worker.postMessage({type: 'init', module, fonts, shapes});
    }
    return this.worker;
  }

  xDone(result) {
    if (this.pending === null || result.id !== this.pending.id) return;
    clearTimeout(this.pending.timer);
    const {resolve} = this.pending;
    this.pending = null;
    resolve(result);
  }
}

// Fetches and compiles what the worker needs, as the manifest lists it.
export async function loadAssets(manifest) {
  const fetchBytes = async (url) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  };
  const [module, shapes, ...fontBytes] = await Promise.all([
    fetchBytes('keldraw.wasm').then((bytes) => WebAssembly.compile(bytes)),
    fetchBytes(manifest.shapes),
    ...manifest.fonts.map(fetchBytes),
  ]);
  const fonts = manifest.fonts.map((url, i) => ({name: url.split('/').pop(), bytes: fontBytes[i]}));
  return {module, fonts, shapes};
}
