#!/usr/bin/env bash
# fwpack from the command line: exit statuses, the one error line, and that a
# bad manifest touches no file: an earlier output stays as it was.
set -u
FWPACK=$1
REFERENCE=$2
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"

# A good manifest writes all three outputs.
"$FWPACK" "$REFERENCE" --payload "$T/ref.fwp" --asm "$T/ref.S" --depfile "$T/ref.d" 2>"$T/err"
check "reference manifest exits 0" '[ $? -eq 0 ]'
check "reference payload written" '[ -s "$T/ref.fwp" ] && [ -s "$T/ref.S" ] && [ -s "$T/ref.d" ]'
check "nothing on stderr" '[ ! -s "$T/err" ]'

printf 'hello' >"$T/data.bin"
truncate -s 129M "$T/big.bin"   # sparse: more than the flash holds
ok='"version": "1.0.0", "date": "2020/5/22"'
# name | manifest text | text the error line must hold
cases=(
  "syntax|{\"images\": [ {\"name\": \"BST\", }|JSON syntax error"
  "unknown-name|{\"images\": [{\"name\": \"XYZ\", \"data\": \"data.bin\", $ok}]}|images[0]: unknown image name \"XYZ\""
  "twice|{\"images\": [{\"name\": \"BLD\", \"data\": \"data.bin\", $ok}, {\"name\": \"BLD\", \"data\": \"data.bin\", $ok}]}|images[1] (BLD): image BLD is given twice"
  "version|{\"images\": [{\"name\": \"SYS\", \"data\": \"data.bin\", \"version\": \"1.0\", \"date\": \"2020/5/22\"}]}|images[0] (SYS): version \"1.0\" is not valid"
  "date|{\"images\": [{\"name\": \"SYS\", \"data\": \"data.bin\", \"version\": \"1.0.0\", \"date\": \"2020-5-22\"}]}|images[0] (SYS): date \"2020-5-22\" is not valid"
  "missing-file|{\"images\": [{\"name\": \"ROM\", \"data\": \"nosuch.bin\", $ok}]}|images[0] (ROM): data file \"nosuch.bin\" cannot be read"
  "length|{\"images\": [{\"name\": \"DSP\", \"data\": {\"synthetic\": {\"length\": 4294967296, \"seed\": 1}}, $ok}]}|images[0] (DSP): length 4294967296 does not fit 32 bits"
  "empty||empty, not a manifest"
  "data-larger-than-the-flash|{\"images\": [{\"name\": \"ROM\", \"data\": \"big.bin\", $ok}]}|images[0] (ROM): data file \"big.bin\" is larger than 134217728 bytes, more than the flash holds"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name text want <<<"$c"
  printf '%s' "$text" >"$T/$name.json"
  # An earlier output is left as it was.
  cp "$T/ref.fwp" "$T/$name.fwp"
  "$FWPACK" "$T/$name.json" --payload "$T/$name.fwp" --asm "$T/$name.S" 2>"$T/$name.err"
  rc=$?
  check "$name: exit status 2 (got $rc)" '[ $rc -eq 2 ]'
  check "$name: one line on stderr" '[ "$(wc -l <"$T/$name.err")" -eq 1 ]'
  check "$name: line names the entry: $want (got: $(cat "$T/$name.err"))" 'grep -qF -- "$want" "$T/$name.err"'
  check "$name: no file touched" 'cmp -s "$T/ref.fwp" "$T/$name.fwp" && [ ! -e "$T/$name.S" ] && [ -z "$(ls -A "$T" | grep "^\.")" ]'
done

rm -f "$T/big.bin"

# Bad command line: exit 2.
"$FWPACK" "$REFERENCE" 2>/dev/null
check "missing --payload exits 2" '[ $? -eq 2 ]'

finish
