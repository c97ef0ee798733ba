# Source this file in a POSIX shell to get the function novipar: it runs the NOVIPAR
# program found in PATH and brings the PCI0, PCI1, ... variables it returns into the
# calling shell. The exit code is the program's.
#
# The assignments come back through a pipe (NOVIPAR_ENV_FILE=/dev/fd/3), so no
# temporary file is left behind, whatever ends the script (set -e, a signal). The only
# state the function keeps is its own positional parameters, which no caller sees.
novipar() {
  # $1: the assignments NOVIPAR wrote to fd 3, then its exit code; its standard output
  # goes straight to the caller's (fd 4).
  {
    set -- "$(
      (NOVIPAR_ENV_FILE=/dev/fd/3; export NOVIPAR_ENV_FILE; exec novipar "$@") 3>&1 >&4 4>&- &&
        printf '0' || printf '%s' "$?"
    )"
  } 4>&1
  # $1: the exit code (the text after the last line feed), $2: the assignments.
  set -- "${1##*
}" "$1"
  set -- "$1" "${2%"$1"}"
  eval "$2"
  return "$1"
}
