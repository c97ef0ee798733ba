#!/usr/bin/env bash
# CPU used by an idle program waiting for a key: starts it in a detached tmux
# pane of 80 x 25 on a private server, lets it settle, then reads its user and
# system time from /proc over the measuring period.
#   bench/idle_cpu.sh [BINARY] [SECONDS]
# BINARY defaults to build/tests/frame_demo (a program waiting for keys through
# the host display services); give build/dk/dk once DK waits for keys.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/tests/frame_demo}
seconds=${2:-10}
[[ -x "$binary" ]] || { echo "no program at $binary (build first)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'tmux -S "$dir/socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
printf 'set -g status off\n' > "$dir/tmux.conf"
tmux -S "$dir/socket" -f "$dir/tmux.conf" new-session -d -x 80 -y 25 -- "$(realpath "$binary")"
sleep 1
pid=$(tmux -S "$dir/socket" display-message -p -t 0 '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_time=$(date +%s.%N)
sleep "$seconds"
end_ticks=$(ticks)
end_time=$(date +%s.%N)
awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v a="$start_time" -v b="$end_time" -v p="$binary" \
  'BEGIN { cpu = t / hz; wall = b - a; printf "%s: %.3f s CPU in %.2f s idle = %.3f%% of one core\n", p, cpu, wall, 100 * cpu / wall }'
