#!/usr/bin/env bash
# Times zolta against `LC_ALL=C grep -qiF`, `rg -qiF` (where installed) and `cat FILE > /dev/null`
# (the page-cache read limit) over several inputs and patterns, each pattern occurring only at
# the very end of its file. Prints one Markdown table row per input and pattern.
#   bench/zolta_vs_grep.sh [ZOLTA_BINARY] [REPETITIONS] [SIZE_IN_BYTES]
# Defaults: build/zolta/zolta, 5 repetitions, 512 MiB (the periodic inputs are half that).
# Inputs: random bytes without NUL and "~"; English text (the copyright and licence files
# under /usr/share, without "~", repeated); base64 of random bytes; "A" repeated; "AB"
# repeated. A pattern holds a byte or a pair of bytes its input lacks ("~", "b", "bb"), so it
# occurs only where it is appended. "AB" repeated with patterns made of "ab" is the worst case
# for sifting by two bytes. Patterns are stored in upper case and searched in lower case. The
# files live in a temporary directory removed afterwards; the run needs about 2 GiB there and
# in the page cache.
set -euo pipefail
cd "$(dirname "$0")/.."
zolta=$(realpath "${1:-build/zolta/zolta}")
repetitions=${2:-5}
size=${3:-536870912}
[[ -x "$zolta" ]] || { echo "no zolta binary at $zolta (build it first)" >&2; exit 2; }
have_rg=0; command -v rg >/dev/null && have_rg=1
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Repeats standard input into exactly $1 bytes of the file $2.
fill() {
  local piece="$work/piece"
  cat > "$piece"
  [[ -s "$piece" ]] || { echo "no text to repeat" >&2; return 1; }
  while (( $(stat -c %s "$piece") < (1 << 20) )); do cat "$piece" "$piece" > "$piece.2"; mv "$piece.2" "$piece"; done
  : > "$2"
  while (( $(stat -c %s "$2") < $1 )); do cat "$piece" >> "$2"; done
  truncate -s "$1" "$2"
  rm -f "$piece"
}

echo "creating the inputs in $work ..." >&2
set +o pipefail  # tr and head end on SIGPIPE when head has enough
tr -d '\000~' < /dev/urandom | head -c "$size" > "$work/random"
head -c $((size / 4 * 3)) /dev/urandom | base64 -w 76 | head -c "$size" > "$work/base64"
set -o pipefail
find /usr/share/doc /usr/share/common-licenses -type f \( -name copyright -o -path '*common-licenses*' \) -print0 |
  sort -z | xargs -0 cat | tr -d '\000~' | fill "$size" "$work/text"
head -c $((size / 2)) /dev/zero | tr '\000' 'A' > "$work/periodic"
printf 'AB%.0s' $(seq 1024) | fill $((size / 2)) "$work/alternating"

repeat() { printf "%${2}s" '' | tr ' ' "$1"; }
pairs() { printf 'ab%.0s' $(seq "$1"); }
# A piece of the input itself, in one line, with "~" in its middle.
excerpt() {
  local text; text=$(tail -c +$((1 << 20)) "$work/$1" | head -c "$2" | tr '\n\t' '  ' | tr -cd ' -}' | tr 'A-Z' 'a-z')
  printf '%s~%s' "${text:0:$(($2 / 2))}" "${text:$(($2 / 2 + 1))}"
}
random_base64() { head -c $(($1 * 2)) /dev/urandom | base64 -w 0 | tr -d '+/=' | tr 'A-Z' 'a-z' | head -c "$1"; }

# input|what the first byte is|pattern
rows=(
  "random|rare (absent)|~"
  "random|letter|e~"
  "random|letter|zolta~42"
  "random|rare (absent)|~zoltaen"
  "random|letter|$(repeat x 31)~$(repeat y 32)"
  "random|letter|$(random_base64 1500)~$(random_base64 1499)"
  "text|rare (absent)|~"
  "text|frequent|e~"
  "text|frequent|the~ende"
  "text|rare|zolta~qx"
  "text|frequent|$(excerpt text 64)"
  "text|frequent|$(excerpt text 3000)"
  "base64|letter|a~"
  "base64|letter|$(random_base64 8)"
  "base64|letter|$(random_base64 15)"
  "base64|letter|$(random_base64 64)"
  "base64|letter|$(random_base64 3000)"
  "periodic|rare (absent)|b"
  "periodic|every byte|ab"
  "periodic|every byte|$(repeat a 3)b$(repeat a 4)"
  "periodic|every byte|$(repeat a 14)b$(repeat a 15)"
  "periodic|every byte|$(repeat a 31)b$(repeat a 32)"
  "periodic|every byte|$(repeat a 1500)b$(repeat a 1499)"
  "alternating|every other byte|abababbb"
  "alternating|every other byte|$(pairs 15)abbb$(pairs 15)"
  "alternating|every other byte|$(pairs 749)abbb$(pairs 749)"
)

# Milliseconds for one run of the command given.
milliseconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}
median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '
  { v[NR] = $1 } END { printf "%.0f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" -v goal="$3" 'BEGIN {
  if (b == "" || b == 0) { printf "-"; exit }
  r = a / b; printf "%.2f%s", r, (goal != "" && r > goal) ? " **miss**" : "" }'; }

tools=(zolta grep cat)
(( have_rg )) && tools=(zolta grep rg cat)
echo "$repetitions repetitions, medians in ms; inputs of $size bytes, periodic and alternating $((size / 2))"
echo "| input | first byte | n | zolta | grep | rg | cat | zolta/grep | zolta/rg | zolta/cat | zolta peak KB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r input first pattern <<< "$row"
  file="$work/$input"
  original=$(stat -c %s "$file")
  printf '%s' "$pattern" | tr 'a-z' 'A-Z' >> "$file"
  cat "$file" > /dev/null
  # The answers must be right before the times mean anything: zolta 1 (found), the others 0.
  status=0; peak=$(/usr/bin/time -q -f %M "$zolta" "$pattern" "$file" 2>&1 >/dev/null | tail -n 1) || status=$?
  [[ $status -eq 1 ]] || { echo "zolta exit code $status on $input, n=${#pattern}" >&2; exit 2; }
  grep -qiF -- "$pattern" "$file" || { echo "grep did not find the pattern in $input" >&2; exit 2; }
  if (( have_rg )); then rg -qiF -- "$pattern" "$file" || { echo "rg did not find the pattern" >&2; exit 2; }; fi
  declare -A times=()
  for ((round = 1; round <= repetitions; round++)); do
    times[zolta]+="$(milliseconds "$zolta" "$pattern" "$file") "
    times[grep]+="$(milliseconds grep -qiF -- "$pattern" "$file") "
    (( have_rg )) && times[rg]+="$(milliseconds rg -qiF -- "$pattern" "$file") "
    times[cat]+="$(milliseconds cat "$file") "
  done
  z=$(median "${times[zolta]}"); g=$(median "${times[grep]}"); c=$(median "${times[cat]}"); r=""
  (( have_rg )) && r=$(median "${times[rg]}")
  # Goals: never slower than grep; on random bytes and text at most 1.5 x cat and not slower than rg.
  rg_goal=""; cat_goal=""
  [[ $input == random || $input == text ]] && { rg_goal=1; cat_goal=1.5; }
  echo "| $input | $first | ${#pattern} | $z | $g | ${r:--} | $c | $(ratio "$z" "$g" 1) | $(ratio "$z" "$r" "$rg_goal") | $(ratio "$z" "$c" "$cat_goal") | $peak |"
  truncate -s "$original" "$file"
  unset times
done
