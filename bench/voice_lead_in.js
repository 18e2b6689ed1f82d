#!/usr/bin/env node
// The silence before a word begins in the synthesised voice's audio: 100 CET-6 words said
// through the program's own synthesis (build/bench/speak_words, or QM_SPEAK_WORDS= another
// build's), each WAV read up to its first sample above -40 dBFS. Prints the median and the
// longest lead-in per voice. Prints figures; asserts nothing.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const SPEAK = process.env.QM_SPEAK_WORDS || path.join(ROOT, 'build', 'bench', 'speak_words');
const LOUD = 328; // -40 dBFS of 16-bit samples
const VOICES = ['rms', 'slt'];

const words = fs.readFileSync(path.join(ROOT, 'words', 'cet6.txt'), 'utf8').split(/\r?\n/)
  .filter((l) => l && !l.startsWith('#')).map((l) => l.split('\t')[0]).filter((w) => /^[a-z]+$/.test(w))
  .slice(0, 100);

// Milliseconds before the first loud sample of a 16-bit PCM WAV.
function leadInMs(file) {
  const b = fs.readFileSync(file);
  let at = 12;
  let rate = 0;
  let channels = 1;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      channels = b.readUInt16LE(at + 10);
      rate = b.readUInt32LE(at + 12);
    } else if (id === 'data') {
      const end = Math.min(b.length, at + 8 + size);
      for (let i = at + 8; i + 1 < end; i += 2) {
        if (Math.abs(b.readInt16LE(i)) > LOUD) return ((i - at - 8) / 2 / channels / rate) * 1000;
      }
      return NaN;
    }
    at += 8 + size + (size & 1);
  }
  return NaN;
}

for (const voice of VOICES) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-lead-in-'));
  try {
    execFileSync(SPEAK, [voice, dir], { input: words.join('\n') + '\n', stdio: ['pipe', 'ignore', 'inherit'] });
    const leads = words.map((_, i) => leadInMs(path.join(dir, `${i}.wav`))).filter((v) => !Number.isNaN(v))
      .sort((a, b) => a - b);
    console.log(`${voice}: lead-in of silence over ${leads.length} words, median ${leads[leads.length >> 1].toFixed(0)} ms, ` +
      `longest ${leads[leads.length - 1].toFixed(0)} ms`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
