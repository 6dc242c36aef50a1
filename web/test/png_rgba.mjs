// Decodes a PNG file into 8-bit RGBA the way the playground shows one: palette and grey
// pixels expanded, transparency chunks as alpha, a 16-bit sample narrowed to its high byte,
// other pixels opaque. Written apart from the page's decoder (libpng in the module) so that
// the test checks it. Non-interlaced files only (the host writes no other).
import {inflateSync} from 'node:zlib';

const kChannels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4};

function chunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const found = [];
  for (let at = 8; at < bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    found.push({type, data: bytes.subarray(at + 8, at + 8 + length)});
    at += 12 + length;
  }
  return found;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The filtered rows undone: height rows of rowBytes bytes.
function unfilter(data, height, rowBytes, pixelBytes) {
  const rows = new Uint8Array(height * rowBytes);
  for (let y = 0; y < height; ++y) {
    const filter = data[y * (rowBytes + 1)];
    const source = data.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1));
    const row = rows.subarray(y * rowBytes, (y + 1) * rowBytes);
    const above = y > 0 ? rows.subarray((y - 1) * rowBytes, y * rowBytes) : new Uint8Array(rowBytes);
    for (let i = 0; i < rowBytes; ++i) {
      const a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const b = above[i];
      const c = i >= pixelBytes ? above[i - pixelBytes] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
      row[i] = (source[i] + predictor) & 0xff;
    }
  }
  return rows;
}

export function pngToRgba(file) {
  const bytes = new Uint8Array(file);
  const parts = chunks(bytes);
  const header = new DataView(parts[0].data.buffer, parts[0].data.byteOffset);
  const width = header.getUint32(0), height = header.getUint32(4);
  const depth = parts[0].data[8], colour = parts[0].data[9], interlace = parts[0].data[12];
  if (interlace !== 0) throw new Error('interlaced PNG files are not decoded here');
  const palette = parts.find((part) => part.type === 'PLTE')?.data;
  const transparency = parts.find((part) => part.type === 'tRNS')?.data;
  const compressed = Buffer.concat(parts.filter((part) => part.type === 'IDAT').map((part) => part.data));
  const channels = kChannels[colour];
  const rowBytes = Math.ceil((width * channels * depth) / 8);
  const rows = unfilter(inflateSync(compressed), height, rowBytes, Math.max(1, (channels * depth) >> 3));
  const sample = (y, index) => {
    // Sample `index` of row y at its full depth.
    const row = y * rowBytes;
    if (depth === 16) return (rows[row + index * 2] << 8) | rows[row + index * 2 + 1];
    if (depth === 8) return rows[row + index];
    const bit = index * depth;
    return (rows[row + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  const toByte = (value) =>
    depth === 16 ? value >> 8 : depth === 8 ? value : (value * 255) / ((1 << depth) - 1);
  // A grey or colour file's transparency chunk: the one sample value (or RGB) that is clear.
  let key = null;
  if (transparency && colour !== 3) {
    key = Array.from({length: transparency.length / 2},
                     (_, i) => (transparency[2 * i] << 8) | transparency[2 * i + 1]);
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const s = Array.from({length: channels}, (_, c) => sample(y, x * channels + c));
      let pixel;
      if (colour === 3) {
        const i = s[0];
        pixel = [palette[3 * i], palette[3 * i + 1], palette[3 * i + 2],
                 transparency && i < transparency.length ? transparency[i] : 255];
      } else {
        const grey = colour === 0 || colour === 4;
        const rgb = grey ? [s[0], s[0], s[0]] : s.slice(0, 3);
        const hasAlpha = colour === 4 || colour === 6;
        const keyed = key !== null && (grey ? s[0] === key[0] : s.every((v, c) => v === key[c]));
        pixel = [...rgb.map(toByte), hasAlpha ? toByte(s[channels - 1]) : keyed ? 0 : 255];
      }
      rgba.set(pixel, (y * width + x) * 4);
    }
  }
  return {width, height, rgba};
}
