#!/usr/bin/env bash
# Time to the first screen of a 1 GiB text file in a tmux pane (80 x 25):
# DK's viewer (F3 on the file in the panels, from the key to the file's
# first line on the screen) against `less FILE` (from its start to the same
# line), in the same run. DK runs twice per round: with the default options
# (the "Reading the file" box zooms open over five timer ticks) and with a
# setup file that has zooming boxes off.
#   bench/viewer_vs_less.sh [DK_BINARY] [RUNS]
# Prints every run and the medians (milliseconds). Polling capture-pane
# bounds the resolution at about a millisecond.
set -euo pipefail
dk="$(realpath "${1:-build/dk/dk}")"
runs="${2:-10}"
work="$(mktemp -d)"
socket=dk-viewer-bench-$$-0
sessions=0
# Every session on a server of its own: a server that is going away never
# takes the next one with it.
newServer() { tmux -L "$socket" kill-server 2>/dev/null || true; socket=dk-viewer-bench-$$-$((++sessions)); }
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/home"
{ echo "first line of the big file"; head -c $((1024 * 1024 * 1024 - 27)) < <(base64 -w 63 /dev/urandom); } \
  > "$work/files/big.txt"

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
waitFor() {
  while :; do
    screen="$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)"
    local all=1
    for text in "$@"; do [[ "$screen" == *"$text"* ]] || all=0; done
    ((all)) && return 0
  done
}
median() { sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m }'; }

startDk() {
  newServer
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work/files' && export HOME='$1' DK='$1'; exec '$dk'"
  waitFor "big      txt" "10Quit"
}

# A setup file with zooming boxes off: DK's own (Shift-F9) with the option
# byte (options block at 179, option 257) cleared and the sum made anew.
mkdir -p "$work/plain"
startDk "$work/plain"
tmux -L "$socket" send-keys S-F9
waitFor "current setup"
tmux -L "$socket" send-keys Enter
ini() { find "$work/plain" -maxdepth 1 -iname dk.ini | head -1; }
while [[ -z "$(ini)" || ! -s "$(ini)" ]]; do sleep 0.05; done
sleep 0.2
tmux -L "$socket" kill-server 2>/dev/null || true
python3 - "$(ini)" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[179 + 257] = 0
total = sum(data[:459]) & 0xFFFF
data[459:461] = bytes([total & 0xFF, total >> 8])
open(path, "wb").write(data)
PY

viewOnce() {
  startDk "$1"
  tmux -L "$socket" send-keys Down
  sleep 0.2
  local start
  start=$(now)
  tmux -L "$socket" send-keys F3
  waitFor "first line of the big file" "View:"
  ms "$start" "$(now)"
  tmux -L "$socket" kill-server 2>/dev/null || true
}

zoom_times=()
plain_times=()
less_times=()
for run in $(seq 1 "$runs"); do
  rm -rf "$work/home"/*
  zoom_times+=("$(viewOnce "$work/home")")
  plain_times+=("$(viewOnce "$work/plain")")
  newServer
  start=$(now)
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "cd '$work/files' && exec less big.txt"
  waitFor "first line of the big file"
  less_times+=("$(ms "$start" "$(now)")")
  tmux -L "$socket" kill-server 2>/dev/null || true
  echo "run $run: dk ${zoom_times[-1]} ms (zooming boxes off: ${plain_times[-1]} ms), less ${less_times[-1]} ms"
done
echo "median of $runs: dk $(printf '%s\n' "${zoom_times[@]}" | median) ms," \
  "zooming boxes off $(printf '%s\n' "${plain_times[@]}" | median) ms," \
  "less $(printf '%s\n' "${less_times[@]}" | median) ms"
