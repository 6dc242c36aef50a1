// A link that carries a script: '#s=' and the base64url of the script's UTF-8 bytes
// compressed as raw deflate. The link holds nothing but the script, which the page only
// ever hands to the drawing interpreter.

const kPrefix = '#s=';
// A link that inflates beyond this is refused rather than read on (a small link can hold a
// huge run of one byte).
const kMaxScriptBytes = 4 << 20;

async function throughStream(bytes, stream) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > kMaxScriptBytes) {
      reader.cancel();
      throw new Error('the script is too long');
    }
    chunks.push(value);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

export async function encodeScript(script) {
  const bytes = new TextEncoder().encode(script);
  return kPrefix + toBase64Url(await throughStream(bytes, new CompressionStream('deflate-raw')));
}

// The script of a location hash, or null when it carries none (or a broken one).
export async function decodeScript(hash) {
  if (!hash.startsWith(kPrefix)) return null;
  try {
    const bytes = await throughStream(fromBase64Url(hash.slice(kPrefix.length)),
                                      new DecompressionStream('deflate-raw'));
    return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
  } catch {
    return null;
  }
}
