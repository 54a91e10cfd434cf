#!/usr/bin/env bash
# fwcheck from the command line: exit status 2 and one line on standard error
# for bad input, 1 with "inconsistent:" lines for a blank flash.
set -u
FWCHECK=$1
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"

printf '{"images": [{"name": "BLD", "data": {"synthetic": {"length": 5000, "seed": 2}}, "version": "1.0.0", "date": "2020/5/22"}]}' >"$T/m.json"
head -c 138412032 /dev/zero | tr '\0' '\377' >"$T/blank.bin"
head -c 138412031 "$T/blank.bin" >"$T/short.bin"
cp "$T/blank.bin" "$T/long.bin" && printf 'x' >>"$T/long.bin"
printf 'not json' >"$T/bad.json"
ESC=$(printf '\033')

# name | arguments | text of the error line
cases=(
  "no-flash|$T/nosuch.bin $T/m.json|nosuch.bin: cannot be read"
  "short-flash|$T/short.bin $T/m.json|short.bin: 138412031 bytes, not a flash file of 138412032 bytes"
  "long-flash|$T/long.bin $T/m.json|long.bin: 138412033 bytes, not a flash file of 138412032 bytes"
  "endless-flash|/dev/zero $T/m.json|fwcheck: /dev/zero: more than 138412032 bytes, not a flash file of 138412032 bytes"
  "flash-named-with-a-control-character|$T/e${ESC}x.bin $T/m.json|e'\$'\\033''x.bin': cannot be read (No such file or directory)"
  "no-payload|$T/blank.bin $T/nosuch.json|nosuch.json: cannot be read"
  "bad-manifest|$T/blank.bin $T/bad.json|bad.json: JSON syntax error"
  "no-arguments||flash is required"
  "unknown-option-for-the-flash|-x $T/m.json|fwcheck: -x: unknown option"
  "unknown-option-like-a-file-name|-flash.nand $T/m.json|fwcheck: -flash.nand: unknown option"
  "unknown-option-before-both|-x $T/blank.bin $T/m.json|fwcheck: -x: unknown option"
  "recorded-only-given-twice|--recorded-only --recorded-only $T/blank.bin $T/m.json|fwcheck: --recorded-only given twice"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args want <<<"$c"
  # shellcheck disable=SC2086
  "$FWCHECK" $args >"$T/$name.out" 2>"$T/$name.err"
  rc=$?
  check "$name: exit status 2 (got $rc)" '[ $rc -eq 2 ]'
  check "$name: one line on stderr" '[ "$(wc -l <"$T/$name.err")" -eq 1 ]'
  check "$name: $want (got: $(cat "$T/$name.err"))" 'grep -qF -- "$want" "$T/$name.err"'
  check "$name: nothing on stdout" '[ ! -s "$T/$name.out" ]'
done

"$FWCHECK" "$T/blank.bin" "$T/m.json" >"$T/blank.out" 2>"$T/blank.err"
rc=$?
check "blank flash: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "blank flash: bootloader not recorded" 'grep -qxF "partition 2 Bootloader: not recorded (an image was given)" "$T/blank.out"'
check "blank flash: five findings" '[ "$(grep -c "^inconsistent: " "$T/blank.out")" -eq 5 ]'
check "blank flash: the image not recorded is one" 'grep -qxF "inconsistent: partition 2 Bootloader: not recorded, though the payload has an image for it" "$T/blank.out"'
check "blank flash: verdict" 'tail -n 1 "$T/blank.out" | grep -qxF "fwcheck: 5 inconsistencies"'
check "blank flash: nothing on stderr" '[ ! -s "$T/blank.err" ]'
finish
