// Times JSON.parse of a hotspot data file followed by a walk that builds the same entries the
// program reads. Prints the best time in seconds of the given number of runs as one JSON line.
const fs = require('fs');

const [file, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const unknown = 'unknow';

function read(path) {
  const text = fs.readFileSync(path, 'utf8');
  const collection = JSON.parse(text);
  const features = Array.isArray(collection && collection.features) ? collection.features : [];
  const entries = [];
  for (const f of features) {
    if (!f || typeof f !== 'object') continue;
    const g = f.geometry;
    const c = g && typeof g === 'object' ? g.coordinates : undefined;
    const p = f.properties;
    if (!Array.isArray(c) || c.length < 2 || typeof c[0] !== 'number' || typeof c[1] !== 'number') continue;
    if (!p || typeof p !== 'object' || Array.isArray(p)) continue;
    entries.push({
      indentifier: p.Id === undefined ? null : p.Id,
      name: typeof p.Name === 'string' ? p.Name : unknown,
      address: typeof p.Address === 'string' ? p.Address : unknown,
      type: null,
      latitude: c[1],
      longitude: c[0],
      distance: 0,
    });
  }
  return entries;
}

let best = Infinity;
let count = 0;
for (let i = 0; i < runs; ++i) {
  const start = process.hrtime.bigint();
  count = read(file).length;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.min(best, seconds);
}
console.log(JSON.stringify({seconds: best, entries: count}));
