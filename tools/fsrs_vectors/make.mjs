// Writes the memory model's reference vectors: random rating sequences replayed through the
// published TypeScript scheduler (npm ts-fsrs, a development dependency), default parameters,
// retention 0.9, no fuzz. The C++ model is tested against the file this writes:
//   node tools/fsrs_vectors/make.mjs > tests/fixtures/fsrs_vectors.json
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { FSRSAlgorithm, generatorParameters } from 'ts-fsrs';

const packageFile = createRequire(import.meta.url).resolve('ts-fsrs').replace(/dist\/.*$/, 'package.json');
const version = JSON.parse(readFileSync(packageFile, 'utf8')).version;

const algorithm = new FSRSAlgorithm(generatorParameters({ request_retention: 0.9, enable_fuzz: false }));

// A small linear congruential generator: the same file every time.
let seed = 20270101;
function next() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
const gaps = [0, 0, 1, 1, 2, 3, 5, 8, 13, 21, 40, 90, 200];

const sequences = [];
for (let n = 0; n < 1000; n++) {
  const steps = [];
  let state = null;
  const length = 2 + Math.floor(next() * 7);
  for (let i = 0; i < length; i++) {
    const days = i === 0 ? 0 : gaps[Math.floor(next() * gaps.length)];
    const rating = 1 + Math.floor(next() * 4);
    state = algorithm.next_state(state, days, rating);
    steps.push([days, rating, state.stability, state.difficulty,
      algorithm.next_interval(state.stability, 0)]);
  }
  sequences.push(steps);
}
process.stdout.write(JSON.stringify({
  made: 'ts-fsrs ' + version,
  columns: ['days', 'rating', 'stability', 'difficulty', 'interval'],
  sequences
}) + '\n');
