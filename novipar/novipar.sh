# Source this file in a POSIX shell to get the function novipar: it runs the NOVIPAR
# program found in PATH and brings the PCI0, PCI1, ... variables it returns into the
# calling shell. The exit code is the program's.
novipar() {
  _novipar_env=$(mktemp) || return 255
  NOVIPAR_ENV_FILE=$_novipar_env command novipar "$@"
  _novipar_status=$?
  if [ -s "$_novipar_env" ]; then . "$_novipar_env"; fi
  rm -f "$_novipar_env"
  unset _novipar_env
  return $_novipar_status
}
