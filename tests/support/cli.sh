# What every command-line test script shares; sourced, never run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"
#
# It gives $T, a scratch folder of the script's own made under ${TMPDIR:-/tmp}
# (named without a dot: the scripts look for temporary names ".XXXXXX")
# and removed when the script exits; check NAME EXPRESSION, which evaluates
# EXPRESSION in the script's variables and on failure prints "FAIL: NAME" and
# counts it; and finish, which ends the script with exit status 1 when any
# check failed, else 0.
fail=0
T=$(mktemp -d "${TMPDIR:-/tmp}/$(basename "$0" .sh)-XXXXXXXXXX") || { echo "cannot make a scratch folder"; exit 1; }
trap 'rm -rf "$T"' EXIT
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=$((fail + 1)); fi; }
finish() {
  if [ "$fail" -ne 0 ]; then
    echo "$fail check(s) failed"
    exit 1
  fi
  exit 0
}
