#!/usr/bin/env bash
# How well each voice is understood, with a recogniser standing in for a listener: a fixed
# sample of 300 CET-6 words is said in every voice through the program's own synthesis
# (build/bench/speak_words) and recognised by pocketsphinx (US English model, 16 kHz) against
# a closed grammar of about 2,050 CET-6 words, the same settings for every voice. Prints, per
# voice, the share of words recognised as the word said, the share when a word heard as another
# of the same sound counts (heal/heel: no listener can tell them apart, the meaning on the card
# does), and the synthesis time per word.
# A benchmark: it asserts nothing. Installs pocketsphinx for itself.
set -euo pipefail
cd "$(dirname "$0")/.."

for pkg in pocketsphinx pocketsphinx-en-us; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$pkg" >/dev/null
  fi
done
[ -x build/bench/speak_words ] || { echo "build the benchmarks first (scripts/build.sh)"; exit 1; }

MODEL=/usr/share/pocketsphinx/model/en-us
work=build/voice-bench
rm -rf "$work"
mkdir -p "$work"

# The vocabulary: CET-6 words of letters only that the recogniser's dictionary can say, every
# other one (about 2,050); the sample: every seventh of those (300), in list order.
cut -f1 words/cet6.txt | grep -E '^[a-z]+$' | sort -u >"$work/cet6"
cut -d' ' -f1 "$MODEL/cmudict-en-us.dict" | grep -E '^[a-z]+$' | sort -u >"$work/known"
comm -12 "$work/cet6" "$work/known" | awk 'NR % 2 == 1' >"$work/vocabulary"
awk 'NR % 7 == 1' "$work/vocabulary" | head -n 300 >"$work/sample"
{
  echo '#JSGF V1.0;'
  echo 'grammar words;'
  printf 'public <word> = %s;\n' "$(paste -sd'|' "$work/vocabulary" | sed 's/|/ | /g')"
} >"$work/words.gram"
awk '{ print NR - 1 }' "$work/sample" >"$work/files.ctl"

printf '%d words in the grammar, %d said\n\n' "$(wc -l <"$work/vocabulary")" "$(wc -l <"$work/sample")"
printf '%-8s %12s %22s %14s\n' voice recognised "homophones counted" "ms per word"
for voice in rms slt awb kal16; do
  mkdir -p "$work/$voice"
  ms=$(build/bench/speak_words "$voice" "$work/$voice" <"$work/sample")
  pocketsphinx_batch -hmm "$MODEL/en-us" -dict "$MODEL/cmudict-en-us.dict" \
    -jsgf "$work/words.gram" -adcin yes -cepdir "$work/$voice" -cepext .wav \
    -ctl "$work/files.ctl" -hyp "$work/$voice.hyp" -samprate 16000 >"$work/$voice.log" 2>&1
  # Each hypothesis line: the word heard, then "(<file> <score>)"; a dictionary line: the word
  # (with "(2)" and so on for its other pronunciations), then its phones.
  read -r right alike < <(awk '
    FILENAME == ARGV[1] { w = $1; sub(/\(.*/, "", w); $1 = ""; sounds[w] = sounds[w] "|" $0 "|"; next }
    FILENAME == ARGV[2] { said[FNR - 1] = $1; next }
    { id = $(NF - 1); sub(/^\(/, "", id); w = said[id]
      if ($1 == w) { n++; m++; next }
      split(sounds[$1], heard, "|")
      for (i in heard) if (heard[i] != "" && index(sounds[w], "|" heard[i] "|")) { m++; break } }
    END { print n + 0, m + 0 }' "$MODEL/cmudict-en-us.dict" "$work/sample" "$work/$voice.hyp")
  total=$(wc -l <"$work/sample")
  printf '%-8s %11.1f%% %21.1f%% %14s\n' "$voice" "$(echo "100 * $right / $total" | bc -l)" \
    "$(echo "100 * $alike / $total" | bc -l)" "$ms"
done
