// Writes the page's manifest.json: the fonts in SITE/fonts, the shape library and the
// examples (the gallery first), each example's script inline.
//   node web/tools/manifest.mjs SITE SCRIPT.kds...
import {readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {basename, join} from 'node:path';

const [site, ...scripts] = process.argv.slice(2);
const manifest = {
  fonts: readdirSync(join(site, 'fonts')).sort().map((name) => `fonts/${name}`),
  shapes: 'data/_default.shp',
  examples: scripts.map((file) => ({name: basename(file), text: readFileSync(file, 'utf8')})),
};
writeFileSync(join(site, 'manifest.json'), JSON.stringify(manifest));
