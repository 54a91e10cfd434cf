#!/usr/bin/env bash
# campaign from the command line, with stand-in runners that misbehave on
# purpose: an image corrupted behind the runner's back, a run that never ends,
# a run that ends on its budget. Each must fail the campaign with its kind and
# a replay line; --allow turns a kind into a known fault; the same seed and
# scenario number give the same faults; the scenario files are cleaned up; a
# run the runner refuses is the campaign's own error; --allow takes only the
# kinds that --help lists; a SIGINT the caller ignores stays ignored.
set -u
CAMPAIGN=$1
FWPROG_HOST=$2
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"

# Runs the real runner without the scenario's faults (but with its
# factory-bad blocks), then, when the run succeeded: as "corrupting", zeroes
# the first 512 bytes of the bootloader's first page (block 3), more bit
# errors than the code corrects; as "marking", writes a mark of the utility's
# own into block 0 (page 2's spare) while the record still calls the bootstrap
# programmed; as "unmarking", erases the maker's mark of the first factory-bad
# block (page 0's spare); as "latewriting", reports the flash last written
# after the last console byte.
cat >"$T/corrupting" <<EOF
#!/usr/bin/env bash
keep=()
bad=
while [ \$# -gt 0 ]; do
  case "\$1" in
    --payload|--nand|--record|--transcript|--stats-json) keep+=("\$1" "\$2"); shift 2 ;;
    --bad-blocks) keep+=("\$1" "\$2"); bad=\${2%%,*}; shift 2 ;;
    --quiet) keep+=("\$1"); shift ;;
    --*) shift 2 ;;
    *) shift ;;
  esac
done
"$FWPROG_HOST" "\${keep[@]}" || exit \$?
for ((i = 0; i < \${#keep[@]}; i++)); do
  [ "\${keep[\$i]}" = --nand ] && nand=\${keep[\$((i + 1))]}
  [ "\${keep[\$i]}" = --stats-json ] && json=\${keep[\$((i + 1))]}
done
case "\$(basename "\$0")" in
  corrupting) dd if=/dev/zero of="\$nand" bs=512 seek=\$((3 * 64 * 2112 / 512)) count=1 conv=notrunc status=none ;;
  marking) printf '\\000' | dd of="\$nand" bs=1 seek=\$((2 * 2112 + 2048)) count=1 conv=notrunc status=none ;;
  unmarking) printf '\\377' | dd of="\$nand" bs=1 seek=\$((bad * 64 * 2112 + 2048)) count=1 conv=notrunc status=none ;;
  latewriting) sed -i 's/"last_write_at_console_byte": [0-9]*/"last_write_at_console_byte": 999999999/' "\$json" ;;
esac
EOF
ln -s corrupting "$T/marking"
ln -s corrupting "$T/unmarking"
ln -s corrupting "$T/latewriting"
# A faulted run (one given --seed) of "hanging" never ends, one of "budget"
# ends on its budget; their clean runs are the real runner's.
printf '#!/usr/bin/env bash\ncase " $* " in *" --seed "*) sleep 37 ;; esac\nexec "%s" "$@"\n' "$FWPROG_HOST" >"$T/hanging"
printf '#!/usr/bin/env bash\ncase " $* " in *" --seed "*) echo "fwprog-host: run ended: budget exhausted" >&2; exit 3 ;; esac\nexec "%s" "$@"\n' "$FWPROG_HOST" >"$T/budget"
# A faulted run of "refusing" is refused as the runner refuses a bad option.
printf '#!/usr/bin/env bash\ncase " $* " in *" --seed "*) echo "fwprog-host: --dma-error: transfer 2 is given both a read and an address error" >&2; exit 2 ;; esac\nexec "%s" "$@"\n' "$FWPROG_HOST" >"$T/refusing"
chmod +x "$T/corrupting" "$T/hanging" "$T/budget" "$T/refusing"
mkdir "$T/work"

run() { "$CAMPAIGN" --tmpdir "$T/work" "$@" >"$T/out" 2>&1; }

# Scenario 0 of seed 7 has no power cut: a clean base run, then the run
# without its faults, both of which succeed.
run --seed 7 --scenarios 1 --jobs 1 --fwprog-host "$T/corrupting"
rc=$?
check "corrupted image: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "corrupted image: kind named" 'grep -q "^FAILED scenario 0: programmed image not intact: partition 2 Bootloader" "$T/out"'
check "corrupted image: replay line" 'grep -q "replay: .*campaign --seed 7 --scenario 0 --payload .* --fwprog-host " "$T/out"'
check "corrupted image: closing line" 'grep -qx "campaign: 0 passed, 1 failed" "$T/out"'

run --seed 7 --scenarios 1 --jobs 1 --fwprog-host "$T/corrupting" --allow "programmed image not intact"
rc=$?
check "allowed kind: exit status 0 (got $rc)" '[ $rc -eq 0 ]'
check "allowed kind: reported as known" 'grep -q "^KNOWN scenario 0: programmed image not intact" "$T/out"'
check "allowed kind: closing line" 'grep -qx "campaign: 1 passed, 0 failed" "$T/out"'

# Block 0 is never entered bad in the table: that passes only while the
# bootstrap is reported failed, not when the record calls it programmed.
run --seed 7 --scenarios 1 --jobs 1 --fwprog-host "$T/marking"
rc=$?
check "block 0 marked, bootstrap ok: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "block 0 marked, bootstrap ok: kind named" 'grep -q "^FAILED scenario 0: block 0 marked bad but good in the table" "$T/out"'

# Scenario 2 of seed 7 has blocks 349 and 360 factory-bad.
for c in "unmarking:factory mark lost: factory-bad block(s) 349 no longer carry" \
         "latewriting:end-of-run check wrote to the flash: the flash was last written after console byte 999999999"; do
  run --seed 7 --scenario 2 --fwprog-host "$T/${c%%:*}"
  rc=$?
  check "${c%%:*}: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
  check "${c%%:*}: kind named" 'grep -qF "FAILED scenario 2: ${c#*:}" "$T/out"'
done

# The timeout leaves the clean run before the scenarios time to end on a
# busy machine.
run --seed 5 --scenarios 2 --jobs 2 --timeout 5 --fwprog-host "$T/hanging"
rc=$?
check "hanging run: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "hanging run: kind named" '[ "$(grep -c "^FAILED scenario [01]: hang: still running after 5 s, killed" "$T/out")" -eq 2 ]'
# Whether a process runs with this command line.
running() { for c in /proc/[0-9]*/cmdline; do [ "$(tr '\0' ' ' <"$c" 2>/dev/null)" = "$* " ] && return 0; done; return 1; }
check "hanging run: nothing it started is left running" '! running sleep 37'

run --seed 5 --scenarios 1 --fwprog-host "$T/budget"
rc=$?
check "budget: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "budget: kind named" 'grep -q "^FAILED scenario 0: no end: budget exhausted" "$T/out"'

# A run the runner refuses is the campaign's own error, which stops it: no
# verdict on the utility.
run --seed 5 --scenarios 3 --jobs 1 --fwprog-host "$T/refusing"
rc=$?
check "refused run: exit status 3 (got $rc)" '[ $rc -eq 3 ]'
check "refused run: the campaign's own error" '[ "$(tail -n 1 "$T/out")" = "campaign: internal error: scenario 0: the runner refused the first run: fwprog-host: --dma-error: transfer 2 is given both a read and an address error" ]'
check "refused run: no verdict on the utility" '! grep -q "^FAILED" "$T/out" && grep -qx "campaign: 0 passed, 0 failed" "$T/out"'

# The same seed and number give the same scenario, another seed another one.
run --seed 9 --scenario 4 --fwprog-host "$T/budget"
a=$(grep "^faults:" "$T/out")
run --seed 9 --scenario 4 --fwprog-host "$T/budget"
b=$(grep "^faults:" "$T/out")
run --seed 10 --scenario 4 --fwprog-host "$T/budget"
c=$(grep "^faults:" "$T/out")
check "replay: same faults for the same seed and number" '[ -n "$a" ] && [ "$a" = "$b" ]'
check "replay: other faults for another seed" '[ "$a" != "$c" ]'

check "scenario files removed" '[ -z "$(ls -A "$T/work")" ]'

run --seed 1 --scenarios 1 --payload "$T/nosuch.fwp"
rc=$?
check "missing payload: exit status 2 (got $rc)" '[ $rc -eq 2 ]'

# --help lists the failure kinds that --allow takes, and another kind is
# refused with a line that names every one of them; --tmpdir names a folder.
"$CAMPAIGN" --help >"$T/help" 2>&1
kinds=$(sed -n '/^Failure kinds that --allow takes/,/^$/s/^  \(.\)/\1/p' "$T/help")
check "help: the kinds listed" '[ "$(grep -c . <<<"$kinds")" -ge 20 ] && grep -qx "programmed image not intact" <<<"$kinds" && grep -qx "hang" <<<"$kinds"'
check "help: --tmpdir a folder" 'grep -q "^  --tmpdir DIR " "$T/help"'
run --allow foo --seed 1 --scenarios 1 --jobs 1
rc=$?
check "unknown kind: exit status 2 (got $rc)" '[ $rc -eq 2 ]'
check "unknown kind: one line naming it" '[ "$(wc -l <"$T/out")" -eq 1 ] && grep -q "^campaign: --allow: \"foo\" is not a failure kind (the kinds: \"hang\", " "$T/out"'
named() { while read -r k; do grep -qF "\"$k\"" "$T/out" || return 1; done <<<"$kinds"; }
check "unknown kind: every kind named" '[ -n "$kinds" ] && named'

# A SIGINT the caller ignores (nohup, a background job) stays ignored: the
# campaign runs to its end.
(trap '' INT; exec "$CAMPAIGN" --tmpdir "$T/work" --seed 1 --scenarios 4 --jobs 1 >"$T/out" 2>&1) &
pid=$!
sleep 1
kill -INT $pid
wait $pid
rc=$?
check "ignored SIGINT: the campaign runs to its end (got $rc: $(tail -1 "$T/out"))" '[ $rc -eq 0 ] && grep -qx "campaign: 4 passed, 0 failed" "$T/out"'

finish
