// Times supercluster on the points the clustering benchmark wrote: load() once per round and
// getClusters() for each viewport, in the same process. Its cluster radius follows our grid: at every
// zoom it is the side of our grid cell there, in screen points (extent 256 makes the radius a screen
// point of a 256-point tile, as on our map). Prints one JSON line: every load time and each viewport's
// median in seconds, the clusters of each viewport and the memory (heap and array buffers) the index
// keeps per point, the median of the loads, each measured from the state before it with no index held.
// Usage: node --expose-gc supercluster_bench.mjs <supercluster folder> <points file> <rounds>
//        <viewports JSON> <radius per zoom JSON>
import fs from 'fs';
import path from 'path';
import {pathToFileURL} from 'url';

const [dir, pointsFile, roundsText, viewportsText, radiiText] = process.argv.slice(2);
const {default: Supercluster} = await import(pathToFileURL(path.join(dir, 'node_modules', 'supercluster', 'index.js')));
const rounds = Number(roundsText || 5);
const viewports = JSON.parse(viewportsText);
const radii = JSON.parse(radiiText);

// supercluster takes one radius for all zooms and reads it afresh for each zoom it clusters.
class MatchedSupercluster extends Supercluster {
  _cluster(data, numItems, zoom, out) {
    this.options.radius = radii[Math.min(zoom, radii.length - 1)];
    return super._cluster(data, numItems, zoom, out);
  }
}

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

// The heap and array buffers in use once what is unreachable has gone. A collection frees array
// buffers' memory a little after it returns, on a thread of its own: read until two readings agree.
async function settledUsage() {
  const usage = () => { const m = process.memoryUsage(); return m.heapUsed + m.external; };
  let last = -1;
  for (let i = 0; i < 20; ++i) {
    global.gc();
    await new Promise(resolve => setTimeout(resolve, 20));
    const now = usage();
    if (now === last) break;
    last = now;
  }
  return last;
}

// One load untimed first: every block of the benchmark starts a fresh Node, and its compiler warms up.
let index = new MatchedSupercluster({radius: radii[0], extent: 256, maxZoom: 16}).load(points);
const loads = [];
const heapPerPoint = [];
for (let r = 0; r < rounds; ++r) {
  // Each load's memory from the same state: the previous index dropped and its memory gone.
  index = null;
  const before = await settledUsage();
  const start = process.hrtime.bigint();
  index = new MatchedSupercluster({radius: radii[0], extent: 256, maxZoom: 16}).load(points);
  loads.push(seconds(start));
  heapPerPoint.push((await settledUsage() - before) / points.length);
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
console.log(JSON.stringify({loads, heapPerPoint: median(heapPerPoint), queries, points: points.length}));
