// The lists' phonetics as IPA, and a check of their consonants against the CMU pronouncing
// dictionary (Debian's pocketsphinx-en-us), at generation time only.
'use strict';

const fs = require('node:fs');

// ECDICT writes some IPA letters with look-alikes from other scripts, and a few with ASCII.
const LOOKALIKES = [
  ['\\\\\\\\', 'ɜ'],  // four backslashes stand for ɜ ("kɔnv\\\\:sli")
  ['\u04d9', 'ə'],  // Cyrillic schwa
  ['\u0454', 'ɛ'],  // Cyrillic ie
  ['\u03b5', 'ɛ'],  // Greek epsilon
  ['^', 'ɡ'],
  ['g', 'ɡ'],
  ['@', 'ə'],
  ["'", 'ˈ'],
  [':', 'ː'],
  ['c', 'k'],
  ['y', 'i'],
];

// The transcription between its slashes in IPA characters: "(?@)" (ECDICT's mark of an
// American variant) dropped, a comma inside a transcription and a leading dot are the
// secondary stress.
function toIpa(text) {
  let t = text.replace(/\(\?@\)\s*/g, '');
  for (const [from, to] of LOOKALIKES) t = t.split(from).join(to);
  t = t.replace(/,(?=\S)/g, 'ˌ').replace(/(^|\s)\./g, '$1ˌ');
  return t;
}

// What a normalised transcription may hold: the IPA of English, stress and length marks,
// optional sounds in brackets, and the separators between variants.
const IPA = /^[abdefhijklmnoprstuvwzɑæɒɔəɜɛɪʊʌʃʒθðŋɡɚˈˌː().,; \-]*$/;

const ARPA_CONSONANTS = {
  B: 'b', CH: 'tʃ', D: 'd', DH: 'ð', F: 'f', G: 'ɡ', HH: 'h', JH: 'dʒ', K: 'k', L: 'l', M: 'm',
  N: 'n', NG: 'ŋ', P: 'p', R: 'r', S: 's', SH: 'ʃ', T: 't', TH: 'θ', V: 'v', W: 'w', Y: 'j',
  Z: 'z', ZH: 'ʒ',
};
const ARPA_VOWELS = {
  AA: 'ɑː', AE: 'æ', AH: 'ʌ', AO: 'ɔː', AW: 'aʊ', AY: 'aɪ', EH: 'e', ER: 'ɜːr', EY: 'eɪ',
  IH: 'ɪ', IY: 'iː', OW: 'oʊ', OY: 'ɔɪ', UH: 'ʊ', UW: 'uː',
};

// Consonants only, as both sources may write them for one pronunciation: r is left out
// (British transcriptions drop it where American ones keep it); j after t, d, s, z is the
// American tʃ, dʒ, ʃ, ʒ (/ˈedjukeit/, /ˈisju/); other j and w after the first sound are left out
// (/nju:/ against /nu:/, the glide of "actual"), so is the h of "hw"; s and z are one (-ise),
// so are ʃ and ʒ; a doubled consonant is one; the n of "nk" / "ng" is ŋ in either; a final d
// is t (the -ed of "abashed").
const MERGED = { t: 'tʃ', d: 'dʒ', s: 'ʃ', z: 'ʃ' };
function skeleton(consonants, merge) {
  const out = [];
  consonants.forEach((c, i) => {
    if (c === 'r') return;
    if (c === 'h' && consonants[i + 1] === 'w') return;
    if (merge && c === 'j' && MERGED[consonants[i - 1]]) {
      out[out.length - 1] = MERGED[consonants[i - 1]];
      return;
    }
    if ((c === 'j' || c === 'w') && i > 0) return;
    const sound = c === 'z' ? 's' : c === 'ʒ' ? 'ʃ' : c === 'dʒ' && out.length ? 'dʒ' : c;
    if (sound !== out[out.length - 1]) out.push(sound);
  });
  // "-ed" is t or d as either writes it; American "nʃ" may carry a t (abstention).
  if (out[out.length - 1] === 'd') out[out.length - 1] = 't';
  return out.join(' ').replace(/\bn (k|ɡ)\b/g, 'ŋ $1').replace(/n tʃ/g, 'n ʃ');
}

// The consonants of each way a transcription may be read: its variants ("bæθ, bɑːθ"), and
// its pieces at dots, which ECDICT also parts variants with ("bæθ.bɑːθ").
function ipaVariants(ipa) {
  const pieces = ipa.split(/[,;]/).concat(ipa.split(/[,;.]/));
  return pieces.map((variant) => {
    const out = [];
    for (let i = 0; i < variant.length; i += 1) {
      const two = variant.slice(i, i + 2);
      if (two === 'tʃ' || two === 'dʒ') { out.push(two); i += 1; continue; }
      if ('bdfhjklmnprstvwzʃʒθðŋɡ'.includes(variant[i])) out.push(variant[i]);
    }
    return out;
  }).flatMap((c) => [skeleton(c, false), skeleton(c, true)]);
}

function readCmu(file) {
  const dict = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^([a-z'.-]+)(?:\(\d+\))?\s+(.+)$/.exec(line.trim());
    if (!m) continue;
    if (!dict.has(m[1])) dict.set(m[1], []);
    dict.get(m[1]).push(m[2].split(/\s+/));
  }
  return dict;
}

// CMU's phones as IPA (American). This dictionary marks no stress, so neither does the IPA;
// an unstressed-looking AH is ə where the word has more than one vowel.
function cmuToIpa(phones) {
  const vowels = phones.filter((p) => ARPA_VOWELS[p]).length;
  return phones.map((p, i) => {
    if (ARPA_CONSONANTS[p]) return ARPA_CONSONANTS[p];
    if (vowels > 1 && p === 'AH') return 'ə';
    if (vowels > 1 && p === 'ER') return 'ər';
    if (vowels > 1 && p === 'IY' && i === phones.length - 1) return 'i';
    return ARPA_VOWELS[p] || '';
  }).join('');
}

function cmuConsonants(phones) {
  return phones.map((p) => ARPA_CONSONANTS[p]).filter(Boolean);
}

// The word's transcription where CMU disagrees on its consonants, else null.
function disagreement(word, ipa, cmu) {
  const variants = cmu.get(word.toLowerCase());
  if (!variants || !ipa) return null;
  const ours = ipaVariants(ipa);
  if (variants.some((v) => ours.includes(skeleton(cmuConsonants(v), false)))) return null;
  return { word, ours: ipa, cmu: cmuToIpa(variants[0]) };
}

module.exports = { toIpa, IPA, readCmu, disagreement };
