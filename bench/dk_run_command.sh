#!/usr/bin/env bash
# Enter on "true" on DK's command line until the panels are back, in a tmux
# pane (80 x 25), on the normal path (a fresh interpreter per command) and
# with quick execute (one persistent interpreter).
#   bench/dk_run_command.sh [BUILD_DIRECTORY] [RUNS] [EXEC_FLAGS]
# EXEC_FLAGS 0 keeps the image (no reload through loader mode); the default
# is DK's own (the image given back and reloaded).
# For each path DK starts on a fresh home whose DK.INI sets quick execute;
# each run types "true", notes the moment, presses Enter and polls
# capture-pane until the command line holds the prompt alone again below
# the panel frame and the key bar. Prints every run and the median
# (milliseconds). One tmux client per capture bounds the resolution at
# about a millisecond.
set -euo pipefail
build="$(realpath "${1:-build}")"
runs="${2:-20}"
flags="${3:-}"
dk="$build/dk/dk"
setup="$build/bench/dk_bench_setup"
work="$(mktemp -d)"
trap 'tmux -L dk-run-bench kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/files"
for i in $(seq 1 40); do echo "file $i" > "$work/files/file$i.txt"; done

screen() { tmux -L dk-run-bench capture-pane -p 2>/dev/null || true; }
# Row 23 (the command line) with the prompt alone, the frame above, the key bar below.
panels_back() {
  local rows
  mapfile -t rows < <(screen)
  [[ "${rows[24]:-}" == 1Help* && "${rows[22]:-}" == *"╚"* ]] || return 1
  local line="${rows[23]:-}"
  line="${line%"${line##*[! ]}"}"
  [[ "$line" == *">" ]]
}

for quick in 0 1; do
  rm -rf "$work/home"
  mkdir -p "$work/home"
  "$setup" "$work/home" "$quick" $flags
  tmux -L dk-run-bench kill-server 2>/dev/null || true
  tmux -L dk-run-bench -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work/files' && export HOME='$work/home' DK='$work/home' SHELL=/bin/sh; unset COMSPEC; exec '$dk'"
  until panels_back; do :; done
  times=()
  for run in $(seq 1 "$runs"); do
    tmux -L dk-run-bench send-keys -l true
    until [[ "$(screen)" == *">true"* ]]; do :; done
    start=$(date +%s%N)
    tmux -L dk-run-bench send-keys Enter
    until panels_back; do :; done
    now=$(date +%s%N)
    times+=("$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')")
  done
  name=$([[ $quick == 1 ]] && echo "quick execute" || echo "normal path")
  echo "$name: ${times[*]}"
  printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%s, median of %d: %.1f ms\n", name, NR, m }'
  tmux -L dk-run-bench send-keys F10
  sleep 0.1
  tmux -L dk-run-bench send-keys Enter 2>/dev/null || true
  sleep 0.2
done
