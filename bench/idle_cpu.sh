#!/usr/bin/env bash
# CPU used by an idle program waiting for a key: starts it in a detached tmux
# pane of 80 x 25 on a private server, lets it settle, then reads its user and
# system time from /proc over the measuring period.
#   bench/idle_cpu.sh [--clock] [BINARY] [SECONDS]
# BINARY defaults to build/dk/dk; build/tests/frame_demo is a smaller program
# waiting for keys through the host display services. DK runs on a fresh home
# in a directory of 40 files. With --clock, DK first saves its setup there
# (Shift-F9) and the setup file gets the clock option (247) switched on, so
# that the measured DK draws the clock while it waits.
set -euo pipefail
cd "$(dirname "$0")/.."
clock=0
if [[ "${1:-}" == "--clock" ]]; then
  clock=1
  shift
fi
binary=${1:-build/dk/dk}
seconds=${2:-10}
[[ -x "$binary" ]] || { echo "no program at $binary (build first)" >&2; exit 2; }
binary=$(realpath "$binary")
dir=$(mktemp -d)
trap 'tmux -S "$dir/socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/files"
for i in $(seq 1 40); do echo "file $i" > "$dir/files/file$i.txt"; done
printf 'set -g status off\n' > "$dir/tmux.conf"
run() {
  tmux -S "$dir/socket" -f "$dir/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$dir/files' && export HOME='$dir/home' DK='$dir/home' XDG_CONFIG_HOME='$dir/home/config'; exec '$binary'"
}
wait_for() {  # text on the screen, within 10 s
  for _ in $(seq 1 200); do
    tmux -S "$dir/socket" capture-pane -p -t 0 2>/dev/null | grep -qF "$1" && return 0
    sleep 0.05
  done
  echo "\"$1\" did not appear" >&2
  exit 1
}

if [[ $clock == 1 ]]; then
  run
  wait_for "10Quit"
  tmux -S "$dir/socket" send-keys -t 0 S-F9
  wait_for "Do you wish to save"
  tmux -S "$dir/socket" send-keys -t 0 Enter
  ini=""
  for _ in $(seq 1 100); do
    ini=$(find "$dir/home" -maxdepth 1 -iname dk.ini -size 461c)
    [[ -n "$ini" ]] && break
    sleep 0.05
  done
  tmux -S "$dir/socket" kill-server
  [[ -n "$ini" ]] || { echo "DK.INI was not saved" >&2; exit 1; }
  # Option 247 is byte 179 + 247 of the 461-byte file; the last two bytes are
  # the 16-bit sum of the bytes before them.
  printf '\001' | dd of="$ini" bs=1 seek=426 conv=notrunc status=none
  sum=$(head -c 459 "$ini" | od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s % 65536 }')
  printf "\\$(printf '%03o' $((sum & 255)))\\$(printf '%03o' $((sum >> 8)))" |
    dd of="$ini" bs=1 seek=459 conv=notrunc status=none
fi

run
if [[ $clock == 1 ]]; then
  wait_for "10Quit"
  sleep 1
  top=$(tmux -S "$dir/socket" capture-pane -p -t 0 | head -1)
  grep -Eq '[0-9][: ][0-9]{2}[ap]? *$' <<<"$top" || { echo "no clock on the screen: $top" >&2; exit 1; }
else
  sleep 1
fi
pid=$(tmux -S "$dir/socket" display-message -p -t 0 '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_time=$(date +%s.%N)
sleep "$seconds"
end_ticks=$(ticks)
end_time=$(date +%s.%N)
label="$binary"
[[ $clock == 1 ]] && label="$binary (clock on)"
awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v a="$start_time" -v b="$end_time" -v p="$label" \
  'BEGIN { cpu = t / hz; wall = b - a; printf "%s: %.3f s CPU in %.2f s idle = %.3f%% of one core\n", p, cpu, wall, 100 * cpu / wall }'
