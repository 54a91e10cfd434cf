#!/usr/bin/env bash
# fwprog-host from the command line.
set -u
HOST=$1
FWPACK=$2
REF_RECORD=$3   # the reference job's record (tests/support/ReferenceRecord.h)
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"

# Reference payload on a blank flash: SUCCESS, the record, the summary.
"$HOST" --nand "$T/nand.bin" --record "$T/rec.bin" --transcript "$T/t.txt" --trace "$T/trace.txt" --quiet 2>"$T/err"
rc=$?
check "reference run exits 0 (got $rc)" '[ $rc -eq 0 ]'
check "record" 'cmp -s "$T/rec.bin" "$REF_RECORD"'
check "flash file of 1024 blocks" '[ "$(stat -c %s "$T/nand.bin")" -eq 138412032 ]'
check "transcript verdict" 'grep -q "Program Terminated: SUCCESS" "$T/t.txt"'
check "trace written" '[ -s "$T/trace.txt" ]'
check "summary verdict" 'grep -q "^verdict: SUCCESS$" "$T/err"'
# System Software (partition 4): its length from the reference record's word 2 + 4.
sys_len=$(printf "0x%06X" "$(( $(od -An -tu4 -j24 -N4 "$REF_RECORD") & 0xFFFFFF ))")
check "summary partition line" 'grep -qE "^ +4 System Software +code +0  length $sys_len$" "$T/err"'
check "summary counts" 'grep -qE "^flash: [0-9]+ page reads, [0-9]+ page programs, [0-9]+ block erases$" "$T/err"'

# Bad options and files: exit 2, one line, the flash file untouched.
sum=$(md5sum <"$T/nand.bin")
for args in "--bad-blocks x" "--fail-erase" "--payload $T/none.fwp" "--no-such-option" "--bitflips 1:2:99:1" "--payload $T/t.txt"; do
  "$HOST" --nand "$T/nand.bin" --quiet $args 2>"$T/err2"
  rc=$?
  check "'$args' exits 2 (got $rc)" '[ $rc -eq 2 ]'
  check "'$args' prints one line" '[ "$(wc -l <"$T/err2")" -eq 1 ]'
  check "'$args' leaves the flash file" '[ "$(md5sum <"$T/nand.bin")" = "$sum" ]'
done
head -c 1000 /dev/zero >"$T/short.bin"
"$HOST" --nand "$T/short.bin" --quiet 2>/dev/null
check "flash file of the wrong size exits 2" '[ $? -eq 2 ] && [ "$(stat -c %s "$T/short.bin")" -eq 1000 ]'

# A power cut: the run does not reach the jump.
"$HOST" --nand "$T/cut.bin" --power-cut 50 --quiet --record "$T/cut.rec" 2>"$T/err3"
rc=$?
check "power cut exits 3 (got $rc)" '[ $rc -eq 3 ]'
check "power cut reason" 'tail -1 "$T/err3" | grep -q "did not reach the jump to address 0"'

# An image with a wrong magic: the FAIL verdict.
cat >"$T/bad.json" <<JSON
{"images": [
  {"name": "BLD", "data": {"synthetic": {"length": 5000, "seed": 1}}, "version": "1.0.0", "date": "2020/5/22", "magic": "0x12345678"},
  {"name": "ROM", "data": {"synthetic": {"length": 5000, "seed": 2}}, "version": "1.0.0", "date": "2020/5/22"}]}
JSON
"$FWPACK" "$T/bad.json" --payload "$T/bad.fwp"
"$HOST" --payload "$T/bad.fwp" --quiet --record "$T/bad.rec" 2>"$T/err4"
rc=$?
check "FAIL verdict exits 1 (got $rc)" '[ $rc -eq 1 ]'
check "summary FAIL" 'grep -q "^verdict: FAIL$" "$T/err4"'
check "code in the summary" 'grep -qE "^ +2 Bootloader +code +-1  length 0x001900$" "$T/err4"'
check "code in the record" '[ "$(xxd -s 16 -l 4 -p "$T/bad.rec")" = "00190001" ]'

finish
