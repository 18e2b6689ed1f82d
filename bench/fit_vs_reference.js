// The memory model's fit beside the reference optimizer (npm @open-spaced-repetition/binding,
// installed by this script into build/bench-node at its first run: its packages for other
// platforms are not published at this version, which a lock file of the project's own
// cannot take), on the same generated review logs: learners whose forgetting is
// FSRS-shaped (per-learner parameters) and learners whose forgetting is not (an exponential
// curve with its own growth rule), at 300 to 5,000 reviews. Both fit the reviews before the
// held-out time that build/bench/fit_bench names; both are scored by it on the reviews after,
// the same way. Prints a table; asserts nothing.
//   node bench/fit_vs_reference.js [seeds]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const BUILD = path.join(__dirname, '..', 'build');
const BENCH = path.join(BUILD, 'bench', 'fit_bench');
const REFERENCE = '@open-spaced-repetition/binding@0.5.0';

function loadReference() {
  const prefix = path.join(BUILD, 'bench-node');
  const where = path.join(prefix, 'node_modules', '@open-spaced-repetition', 'binding');
  if (!fs.existsSync(where)) {
    fs.mkdirSync(prefix, { recursive: true });
    execFileSync('npm', ['install', '--no-save', '--no-package-lock', '--prefix', prefix, REFERENCE],
      { stdio: 'inherit' });
  }
  return require(where);
}
const binding = loadReference();
const SIZES = [300, 700, 1500, 5000];
const SEEDS = Number(process.argv[2] || 3);
const DAY = 86400;
const START = 1_700_000_000 - (1_700_000_000 % DAY) + 9 * 3600;  // 09:00 UTC

const DEFAULTS = [0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666,
  0.796, 1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542];

// A small seeded generator: the same logs every run.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
function normal(rand) {
  return Math.sqrt(-2 * Math.log(1 - rand())) * Math.cos(2 * Math.PI * rand());
}
function pick(rand, probabilities) {
  let u = rand();
  for (let i = 0; i < probabilities.length; i++) {
    u -= probabilities[i];
    if (u < 0) return i + 1;
  }
  return probabilities.length;
}

// FSRS-6 as the program computes it (checked against the reference's vectors in the tests).
function fsrs(w) {
  const factor = Math.pow(0.9, -1 / w[20]) - 1;
  const recall = (t, s) => Math.pow(1 + factor * t / s, -w[20]);
  const d0 = (g) => Math.min(10, Math.max(1, w[4] - Math.exp(w[5] * (g - 1)) + 1));
  return {
    recall,
    interval: (s) => Math.max(1, Math.round(s / factor * (Math.pow(0.9, -1 / w[20]) - 1))),
    first: (g) => ({ s: w[g - 1], d: d0(g) }),
    next(m, t, g) {
      const damped = m.d - w[6] * (g - 3) * (10 - m.d) / 9;
      const d = Math.min(10, Math.max(1, w[7] * d0(4) + (1 - w[7]) * damped));
      const r = recall(t, m.s);
      let s;
      if (g === 1) {
        s = Math.min(w[11] * Math.pow(m.d, -w[12]) * (Math.pow(m.s + 1, w[13]) - 1) * Math.exp(w[14] * (1 - r)),
          m.s / Math.exp(w[17] * w[18]));
      } else {
        s = m.s * (1 + Math.exp(w[8]) * (11 - m.d) * Math.pow(m.s, -w[9]) * (Math.exp(w[10] * (1 - r)) - 1) *
          (g === 2 ? w[15] : 1) * (g === 4 ? w[16] : 1));
      }
      return { s: Math.min(36500, Math.max(0.001, s)), d };
    },
  };
}

// What a learner's memory does. FSRS-shaped: the defaults with each learner's own spread.
function fsrsMemory(rand) {
  const w = DEFAULTS.slice();
  for (const i of [0, 1, 2, 3, 8, 10, 11, 14, 15, 16]) w[i] *= Math.exp(0.35 * normal(rand));
  w[20] = Math.min(0.8, Math.max(0.1, w[20] * Math.exp(0.3 * normal(rand))));
  const m = fsrs(w);
  return { first: m.first, next: m.next, recall: (state, t) => m.recall(t, state.s) };
}
// Not FSRS-shaped: exponential forgetting, whose time constant grows by a fixed factor per
// recall (less the harder the word) and falls to a fraction at a lapse; about as much is
// recalled at the scheduled reviews as an FSRS-shaped learner recalls.
function otherMemory(rand) {
  const growth = 4 * Math.exp(0.2 * normal(rand));
  return {
    first: (g) => ({ tau: [3, 15, 30, 100][g - 1] * Math.exp(0.3 * normal(rand)), hard: 0.5 + rand() }),
    next: (state, t, g) => ({
      tau: g === 1 ? state.tau * 0.35 : state.tau * (1 + (growth - 1) / state.hard * (g === 2 ? 0.6 : g === 4 ? 1.5 : 1)),
      hard: state.hard,
    }),
    recall: (state, t) => Math.exp(-t / state.tau),
  };
}

// One learner's log: ten new words a day, each review when the program's default schedule
// says (give or take), recall drawn from the learner's memory, ratings drawn as the
// reference simulator draws them; until `reviews` reviews after a first sight.
function learner(shape, reviews, seed) {
  const rand = random(seed);
  const memory = shape === 'fsrs' ? fsrsMemory(rand) : otherMemory(rand);
  const schedule = fsrs(DEFAULTS);
  const words = [];
  let judged = 0;
  for (let day = 0; judged < reviews; day++) {
    const now = START + day * DAY;
    for (let k = 0; k < 10; k++) {
      const g = pick(rand, [0.24, 0.094, 0.495, 0.171]);
      words.push({ log: [[now, g]], truth: memory.first(g), model: schedule.first(g), due: 0, last: day });
      const w = words[words.length - 1];
      w.due = day + Math.max(1, Math.round(schedule.interval(w.model.s) * (0.8 + 0.7 * rand())));
    }
    for (const w of words) {
      if (w.due !== day || judged >= reviews) continue;
      const t = day - w.last;
      const g = rand() < memory.recall(w.truth, t) ? pick(rand, [0.3, 0.6, 0.1]) + 1 : 1;
      w.truth = memory.next(w.truth, t, g);
      w.model = schedule.next(w.model, t, g);
      w.log.push([now, g]);
      w.last = day;
      w.due = day + Math.max(1, Math.round(schedule.interval(w.model.s) * (0.8 + 0.7 * rand())));
      judged++;
    }
  }
  return words;
}

function run(shape, reviews, seed) {
  const words = learner(shape, reviews, seed);
  const file = path.join(os.tmpdir(), `qm-fit-${process.pid}-${shape}-${reviews}-${seed}.tsv`);
  fs.writeFileSync(file, words.map((w, i) => w.log.map(([at, g]) => `w${i}\t${at}\t${g}`).join('\n')).join('\n') + '\n');
  const env = { ...process.env, TZ: 'UTC' };
  const cutoff = Number(execFileSync(BENCH, ['split', file], { env }).toString());
  const items = [];
  for (const w of words) {
    for (let i = 1; i < w.log.length && w.log[i][0] < cutoff; i++) {
      items.push(new binding.FSRSBindingItem(w.log.slice(0, i + 1).map(([at, g], k) =>
        new binding.FSRSBindingReview(g, k === 0 ? 0 : Math.round((at - w.log[k - 1][0]) / DAY)))));
    }
  }
  return binding.computeParameters(items, { enableShortTerm: true }).then((reference) => {
    const out = JSON.parse(execFileSync(BENCH, ['eval', file, reference.join(',')], { env }).toString());
    fs.unlinkSync(file);
    let recalled = 0, n = 0;
    for (const w of words) for (let i = 1; i < w.log.length; i++, n++) recalled += w.log[i][1] > 1 ? 1 : 0;
    out.recalled = n ? recalled / n : 0;
    return out;
  });
}

async function main() {
  if (!fs.existsSync(BENCH)) throw new Error('build first: ' + BENCH);
  const f = (v) => v.toFixed(4);
  console.log('held-out log loss (the last fifth of each learner\'s reviews), mean of ' + SEEDS + ' learners');
  console.log('forgetting  reviews  defaults  reference  ours(fit)  ours(in use)  in use-ref  fits used  our fit s  recalled');
  for (const shape of ['fsrs', 'other']) {
    for (const n of SIZES) {
      const rows = [];
      for (let seed = 1; seed <= SEEDS; seed++) rows.push(await run(shape, n, seed * 7919 + n));
      const mean = (k) => rows.reduce((a, r) => a + r[k], 0) / rows.length;
      console.log([shape === 'fsrs' ? 'FSRS-shaped' : 'other      ', String(n).padStart(7), f(mean('defaults')).padStart(9),
        f(mean('reference')).padStart(10), f(mean('fitted')).padStart(10), f(mean('inUse')).padStart(13),
        (mean('inUse') - mean('reference') >= 0 ? '+' : '') + f(mean('inUse') - mean('reference')).padStart(9),
        (rows.filter((r) => r.used).length + '/' + rows.length).padStart(10), mean('seconds').toFixed(2).padStart(10),
        (Math.round(mean('recalled') * 100) + '%').padStart(9)].join(' '));
    }
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
