#!/usr/bin/env bash
# Times zolta against `LC_ALL=C grep -qiF` and against `cat FILE > /dev/null` (the page-cache
# read limit) on one file of random bytes without NUL whose only match is at its very end.
#   bench/zolta_vs_grep.sh [ZOLTA_BINARY] [REPETITIONS] [SIZE_IN_BYTES]
# Defaults: build/zolta/zolta, 7 repetitions, 1 GiB. The file lives in a temporary directory
# that is removed afterwards; the run needs that much free space and memory for the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
zolta=$(realpath "${1:-build/zolta/zolta}")
repetitions=${2:-7}
size=${3:-1073741824}
[[ -x "$zolta" ]] || { echo "no zolta binary at $zolta (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/random.bin"
stored="ZoltaEndMarker42"   # as it is in the file
searched="zoltaendmarker42" # as it is searched: both tools fold case

echo "creating $size bytes of random data without NUL in $work ..."
# tr ends on SIGPIPE when head has enough, and head may when grep -q stops early.
set +o pipefail
tr -d '\000' < /dev/urandom | head -c $((size - ${#stored})) > "$file"
printf '%s' "$stored" >> "$file"
[[ $(stat -c %s "$file") -eq $size ]] || { echo "file has the wrong size" >&2; exit 2; }
if head -c $((size - ${#stored})) "$file" | LC_ALL=C grep -qiF -- "$searched"; then
  echo "the pattern occurs before the end; run again" >&2; exit 2
fi
set -o pipefail

# The answers must be right before the times mean anything: zolta 1 (found), grep 0 (found).
status=0; "$zolta" "$searched" "$file" || status=$?
[[ $status -eq 1 ]] || { echo "zolta exit code $status, expected 1" >&2; exit 2; }
LC_ALL=C grep -qiF -- "$searched" "$file" || { echo "grep did not find the pattern" >&2; exit 2; }
cat "$file" > /dev/null; cat "$file" > /dev/null

# Milliseconds for one run of the command given.
milliseconds() {
  local start=$EPOCHREALTIME
  "$@" || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}
run_cat()   { cat "$file" > /dev/null; }
run_grep()  { LC_ALL=C grep -qiF -- "$searched" "$file"; }
run_zolta() { "$zolta" "$searched" "$file"; }

declare -A times=([cat]="" [grep]="" [zolta]="")
for ((round = 1; round <= repetitions; round++)); do
  for tool in cat grep zolta; do
    times[$tool]+="$(milliseconds "run_$tool") "
  done
done

# min and median of a list of numbers
summary() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '
  { v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                       printf "%s %s\n", v[1], m }'; }

echo
echo "file: $size bytes, $repetitions repetitions, times in ms"
printf '%-40s %9s %9s   %s\n' command min median "all runs"
declare -A median
for tool in cat grep zolta; do
  read -r low mid <<< "$(summary "${times[$tool]}")"
  median[$tool]=$mid
  case $tool in
    cat)   label='cat FILE > /dev/null' ;;
    grep)  label='LC_ALL=C grep -qiF PATTERN FILE' ;;
    zolta) label='zolta PATTERN FILE' ;;
  esac
  printf '%-40s %9s %9s   %s\n' "$label" "$low" "$mid" "${times[$tool]}"
done
echo
awk -v z="${median[zolta]}" -v g="${median[grep]}" -v c="${median[cat]}" 'BEGIN {
  printf "zolta / grep = %.2f (goal <= 1.00)\n", z / g
  printf "zolta / cat  = %.2f (goal <= 1.50)\n", z / c
}'
