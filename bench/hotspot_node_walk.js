// Times JSON.parse of a hotspot data file followed by a walk that builds the same entries the
// program reads. Prints the median and best wall-clock times and the median CPU time (of all of
// Node's threads) in seconds of the given number of runs as one JSON line.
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

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

const times = [];
const cpuTimes = [];
let count = 0;
for (let i = 0; i < runs; ++i) {
  const cpu = process.cpuUsage();
  const start = process.hrtime.bigint();
  count = read(file).length;
  times.push(Number(process.hrtime.bigint() - start) / 1e9);
  const used = process.cpuUsage(cpu);
  cpuTimes.push((used.user + used.system) / 1e6);
}
console.log(JSON.stringify({median: median(times), best: Math.min(...times), cpuMedian: median(cpuTimes),
                            entries: count}));
