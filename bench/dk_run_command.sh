#!/usr/bin/env bash
# Enter on "true" on DK's command line until the panels are back, on the
# normal path (a fresh interpreter per command) and with quick execute (one
# persistent interpreter), with the image given back and reloaded (DK's
# default) and kept; and mc's subshell doing the same when mc is installed.
#   bench/dk_run_command.sh [BUILD_DIRECTORY] [RUNS]
# Each program runs on a pseudo-terminal of 80 x 25 kept by libvterm
# (build/bench/dk_round_trip): "true" typed, Enter, and the time until the
# screen, having given way to the commands' screen, is the one from before
# again. DK starts on a fresh home whose DK.INI sets quick execute and the
# memory option; mc on a fresh home with the hint bar off (its hints change)
# and bash as its subshell. Prints every run and the median (milliseconds).
set -euo pipefail
build="$(realpath "${1:-build}")"
runs="${2:-20}"
dk="$build/dk/dk"
setup="$build/bench/dk_bench_setup"
round_trip="$build/bench/dk_round_trip"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
for i in $(seq 1 40); do echo "file $i" > "$work/files/file$i.txt"; done
cd "$work/files"

for flags in 1 0; do
  for quick in 0 1; do
    rm -rf "$work/home"
    mkdir -p "$work/home"
    "$setup" "$work/home" "$quick" "$flags"
    name=$([[ $quick == 1 ]] && echo "quick execute" || echo "normal path")
    image=$([[ $flags == 1 ]] && echo "image given back and reloaded" || echo "image kept")
    echo "DK, $name, $image:"
    env -u COMSPEC HOME="$work/home" DK="$work/home" SHELL=/bin/sh TERM=xterm-256color \
      "$round_trip" "$runs" true "$dk"
  done
done

if command -v mc >/dev/null; then
  mkdir -p "$work/mchome/.config/mc"
  printf '[Layout]\nmessage_visible=false\n' > "$work/mchome/.config/mc/ini"
  echo "mc $(mc --version | head -1 | awk '{print $NF}'), subshell (bash):"
  env -u COMSPEC HOME="$work/mchome" SHELL=/bin/bash TERM=xterm-256color "$round_trip" "$runs" true mc
else
  echo "mc is not installed: no comparison."
fi
