#!/usr/bin/env bash
# Start-up of DK to its first complete frame in a tmux pane (80 x 25).
#   bench/dk_startup.sh [DK_BINARY] [RUNS]
# Each run starts DK on a fresh home in a private tmux server, notes the
# moment just before DK is executed and polls capture-pane until the panel
# frame and the key bar are on the screen. Prints every run and the median
# (milliseconds). The polling itself (one tmux client per capture) bounds
# the resolution at about a millisecond.
set -euo pipefail
dk="$(realpath "${1:-build/dk/dk}")"
runs="${2:-10}"
work="$(mktemp -d)"
trap 'tmux -L dk-bench kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/home"
for i in $(seq 1 40); do echo "file $i" > "$work/files/file$i.txt"; done

times=()
for run in $(seq 1 "$runs"); do
  rm -rf "$work/home"/* "$work/start"
  tmux -L dk-bench kill-server 2>/dev/null || true
  tmux -L dk-bench -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work/files' && export HOME='$work/home' DK='$work/home'; date +%s%N > '$work/start'; exec '$dk'"
  while :; do
    screen="$(tmux -L dk-bench capture-pane -p 2>/dev/null || true)"
    if [[ "$screen" == *"10Quit"* && "$screen" == *"╚"* && -s "$work/start" ]]; then
      now=$(date +%s%N)
      break
    fi
  done
  start=$(cat "$work/start")
  ms=$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  times+=("$ms")
  echo "run $run: $ms ms"
  tmux -L dk-bench send-keys F10
  sleep 0.1
  tmux -L dk-bench send-keys Enter 2>/dev/null || true
  sleep 0.2
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "median of %d: %.1f ms\n", NR, m }'
