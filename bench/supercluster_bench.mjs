// Times supercluster on the points the clustering benchmark wrote: load() once per round and
// getClusters() for each viewport, in the same process. Prints one JSON line: medians in seconds and
// the memory (heap and array buffers) the index keeps per point.
// Usage: node --expose-gc supercluster_bench.mjs <supercluster folder> <points file> <rounds> <viewports JSON>
import fs from 'fs';
import path from 'path';
import {pathToFileURL} from 'url';

const [dir, pointsFile, roundsText, viewportsText] = process.argv.slice(2);
const {default: Supercluster} = await import(pathToFileURL(path.join(dir, 'node_modules', 'supercluster', 'index.js')));
const rounds = Number(roundsText || 5);
const viewports = JSON.parse(viewportsText);

const bytes = fs.readFileSync(pointsFile);
const coords = new Float64Array(bytes.buffer, bytes.byteOffset, bytes.length / 8);
const points = [];
for (let i = 0; i + 1 < coords.length; i += 2)
  points.push({type: 'Feature', properties: {i: i / 2}, geometry: {type: 'Point', coordinates: [coords[i], coords[i + 1]]}});

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}
function seconds(start) {
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const loads = [];
let index = null;
let heapPerPoint = 0;
for (let r = 0; r < rounds; ++r) {
  index = null;
  global.gc && global.gc();
  const usage = () => { const m = process.memoryUsage(); return m.heapUsed + m.external; };
  const before = usage();
  const start = process.hrtime.bigint();
  index = new Supercluster({radius: 40, maxZoom: 16}).load(points);
  loads.push(seconds(start));
  global.gc && global.gc();
  heapPerPoint = (usage() - before) / points.length;
}

const queries = [];
for (const v of viewports) {
  const times = [];
  let clusters = 0;
  // Warm, then as many passes as fit in a fifth of a second (at least 15).
  index.getClusters(v.bbox, v.zoom);
  const until = process.hrtime.bigint() + 200000000n;
  while (times.length < 15 || process.hrtime.bigint() < until) {
    const start = process.hrtime.bigint();
    clusters = index.getClusters(v.bbox, v.zoom).length;
    times.push(seconds(start));
    if (times.length >= 5000) break;
  }
  queries.push({zoom: v.zoom, median: median(times), clusters});
}
console.log(JSON.stringify({load: median(loads), heapPerPoint, queries, points: points.length}));
