#!/usr/bin/env bash
# --stats and --stats-json of both runners on the reference job: the same
# flash work and array time in both, CPU time only in the emulator, the time
# by cause adding up to the total, and an unwritable JSON path refused before
# anything runs. Exit 77 (skipped) without the target image.
set -u
HOST=$1
EMU=$2
IMAGE=$3
[ -f "$IMAGE" ] || { echo "no target image at $IMAGE: skipped"; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"
# The number after "key": in a JSON file (the first one).
num() { grep -o "\"$2\": [0-9]*" "$1" | head -1 | grep -o '[0-9]*$'; }

"$HOST" --nand "$T/h.nand" --quiet --stats --stats-json "$T/h.json" 2>"$T/h.err"
check "host run exits 0" '[ $? -eq 0 ]'
"$EMU" --image "$IMAGE" --nand "$T/e.nand" --quiet --stats --stats-json "$T/e.json" 2>"$T/e.err"
check "emulator run exits 0" '[ $? -eq 0 ]'

check "host stats line" 'grep -qE "^modeled time: [0-9.]+ s \(array [0-9.]+ s, bus [0-9.]+ s, console [0-9.]+ s, cpu 0.000000 s: the host build counts the firmware.s own time as zero\)$" "$T/h.err"'
check "emulator stats line" 'grep -qE "^modeled time: [0-9.]+ s \(array .* cpu [0-9.]+ s, one cycle per instruction\)$" "$T/e.err"'
check "emulator instructions line" 'grep -qE "^instructions: [1-9][0-9]* \([0-9.]+ million per second of run wall time\)$" "$T/e.err"'
check "host prints no instructions" '! grep -q "^instructions:" "$T/h.err"'
check "wall time line" 'grep -qE "^wall time: [0-9.]+ s \(run [0-9.]+ s\)$" "$T/h.err" && grep -qE "^wall time: " "$T/e.err"'
check "host help says CPU time counts zero" '"$HOST" --help | grep -q "counts as zero"'

for k in page_reads page_programs block_erases array bus_bytes console_chars; do
  check "same $k in both runners" '[ -n "$(num "$T/h.json" $k)" ] && [ "$(num "$T/h.json" $k)" = "$(num "$T/e.json" $k)" ]'
done
check "reference job reads, programs and erases" '[ "$(num "$T/h.json" page_reads)" -gt 0 ] && [ "$(num "$T/h.json" page_programs)" -gt 0 ] && [ "$(num "$T/h.json" block_erases)" -gt 0 ]'
check "host cpu time 0" '[ "$(num "$T/h.json" cpu)" = 0 ] && grep -q "\"instructions\": null" "$T/h.json"'
check "emulator cpu time and instructions" '[ "$(num "$T/e.json" cpu)" -gt 0 ] && [ "$(num "$T/e.json" instructions)" -gt 0 ]'
for f in h e; do
  sum=$(( $(num "$T/$f.json" array) + $(num "$T/$f.json" bus) + $(num "$T/$f.json" console) + $(num "$T/$f.json" cpu) ))
  check "$f: causes add up to the total" '[ "$sum" = "$(num "$T/$f.json" total)" ]'
done
check "same flash in both runners" 'cmp -s "$T/h.nand" "$T/e.nand"'

# --stats-json alone prints nothing more.
"$HOST" --quiet --stats-json "$T/only.json" 2>"$T/only.err"
check "--stats-json alone writes the file" '[ -s "$T/only.json" ]'
check "--stats-json alone prints no stats" '! grep -q "^modeled time:" "$T/only.err"'

# An unwritable path: exit 2, one line, the flash file untouched.
sum=$(md5sum <"$T/h.nand")
for r in "$HOST" "$EMU --image $IMAGE"; do
  $r --nand "$T/h.nand" --quiet --stats-json "$T/no/such/dir/s.json" 2>"$T/bad.err"
  rc=$?
  check "$r: unwritable --stats-json exits 2 (got $rc)" '[ $rc -eq 2 ]'
  check "$r: one line" '[ "$(wc -l <"$T/bad.err")" -eq 1 ] && grep -q "s.json: cannot be written" "$T/bad.err"'
  check "$r: flash file untouched" '[ "$(md5sum <"$T/h.nand")" = "$sum" ]'
done
finish
