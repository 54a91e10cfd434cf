#!/usr/bin/env bash
# What the host programs do with files and command lines: no output over an
# input (by path, symlink and hard link), outputs whole or not at all with
# write errors named, a directory refused by every program, the flash file
# locked for one run and made as a new file, outputs where their symlinks
# lead and with names at the file system's limit, signals during a run and
# during the write-back, kill -9 and the temporaries killed programs left, a
# flash file cut short under a run, earlier outputs removed, fwcheck's verdict
# on images not recorded and on a payload without images, numbers and ranges
# of every option, the campaign's check of its payload and runner and its
# environment problems, and the main job's own files and its lock on out/.
#
#   files_cli.sh FWPROG_HOST FWPROG_EMU FWPACK FWCHECK CAMPAIGN BENCH_LOOP MANIFEST TARGET_IMAGE SOURCE_DIR
set -u
HOST=$1 EMU=$2 FWPACK=$3 FWCHECK=$4 CAMPAIGN=$5 BENCH=$6 MANIFEST=$7 IMAGE=$8 SRC=$9
. "$(dirname "${BASH_SOURCE[0]}")/../support/cli.sh"
cd "$T" || exit 1
set -m   # background runs get SIGINT like foreground ones
sum() { md5sum <"$1"; }
nolitter() { [ -z "$(ls -A "${1:-.}" | grep '^\.')" ]; }
# The spare byte 0 of page 0 of block $2 in flash file $1, in hex.
mark() { xxd -s $(($2 * 64 * 2112 + 2048)) -l 1 -p "$1"; }

# Fixtures: a payload, a programmed flash with its copy and links to it, a
# manifest, files to keep, an empty folder.
"$FWPACK" "$MANIFEST" --payload p.fwp || exit 1
"$HOST" --payload p.fwp --nand f.nand --quiet 2>/dev/null || exit 1
ln -s f.nand sym.nand
ln f.nand hard.nand
F=$(sum f.nand)
cp "$MANIFEST" g.json
printf '{bad' >bad.json
printf 'keep' >keep.txt
cp p.fwp p2.fwp
cp p.fwp old.fwp
printf 'old' >old.S
mkdir dir
ln -s /proc/self/fd/1 stdout.lnk
# A payload without images, and its flash over factory-bad partition-table
# blocks; a command run under a file-size limit of 0, a full folder's stand-in
# for it and its children (its standard error reaches ours through a pipe,
# which the limit does not stop); out/ of the checkout, held locked by a
# command of a row as a run of the main job holds it.
printf '{"images": []}' >none.json
"$FWPACK" none.json --payload none.fwp || exit 1
"$HOST" --payload none.fwp --nand nonebb.nand --bad-blocks 1,2 --quiet 2>/dev/null || exit 1
printf '#!/usr/bin/env bash\ntrap "" XFSZ\n(ulimit -f 0; exec "$@" 2>&1 >/dev/null) | cat >&2\nexit "${PIPESTATUS[0]}"\n' >nospace
chmod +x nospace
made_out=0
[ -d "$SRC/out" ] || { mkdir "$SRC/out" && made_out=1; }
trap '[ $made_out -eq 0 ] || rmdir "$SRC/out"; rm -rf "$T"' EXIT
out_before=$(ls -lA --full-time "$SRC/out")
outsame() { [ "$(ls -lA --full-time "$SRC/out")" = "$out_before" ]; }
# A checkout of the main job's own, for the rows that get past its checks:
# its scripts/run and scripts/test, the presets over a project that builds
# nothing, with a make of its own that notes its arguments in the build
# folder and, while hold is there, holds the build up (held tells it has
# started); the runner and the image linked in; out/ with a last run's files,
# which cokept compares and puts back. J: a number of build jobs that is not
# the number of processors.
mkdir -p co/scripts co/cmake co/mk co/build/host/bin co/build/target/fwprog
cp "$SRC/scripts/run" "$SRC/scripts/test" co/scripts/
printf '#!/bin/sh\nexit 0\n' >co/scripts/setup
cp "$SRC/CMakePresets.json" co/
cp "$SRC/cmake/arm-none-eabi.cmake" co/cmake/
printf 'cmake_minimum_required(VERSION 3.25)\nproject(co NONE)\n' >co/CMakeLists.txt
cp co/CMakeLists.txt co.cmake
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >make.args\n[ -e "%s/hold" ] || exit 0\n: >"%s/held"\nexec sleep 30\n' "$T" "$T" >co/mk/make
chmod +x co/scripts/setup co/mk/make
ln -s make co/mk/gmake
(cd co && export PATH="$T/co/mk:$PATH" && cmake --preset host && cmake --preset target) >/dev/null 2>&1 || exit 1
ln -s "$EMU" co/build/host/bin/fwprog-emu
ln -s "$IMAGE" co/build/target/fwprog/fwprog.bin
ln -s "${IMAGE%.bin}.elf" co/build/target/fwprog/fwprog.elf
coout() { ls -lA --full-time co/out && cat co/out/*; }
co_reset() {
  rm -rf co/out && mkdir co/out || return 1
  for f in flash.nand record.bin transcript.txt build.log; do printf "the last run's %s\n" $f >co/out/$f; done
  co_before=$(coout)
}
cokept() { local r=0; [ "$(coout)" = "$co_before" ] || r=1; co_reset; return $r; }
co_reset
J=$(($(nproc) + 1))
# Wrappers that put a command's standard output on a full disk or close it
# and give it too little memory, and an input larger than the flash (sparse).
printf '#!/bin/sh\nexec "$@" >/dev/full\n' >outfull
printf '#!/bin/sh\nexec "$@" >&-\n' >outclosed
printf '#!/bin/sh\nulimit -v 100000\nexec "$@"\n' >lowmem
chmod +x outfull outclosed lowmem
# Wrappers that give a command a memory limit (KiB of address space, the
# first argument), put its standard output into a pipe whose reader has gone,
# and hand it a FIFO gone.fifo whose reader leaves after 100 bytes.
printf '#!/bin/sh\nulimit -v "$1" || exit 125\nshift\nexec "$@"\n' >limited
printf '#!/usr/bin/env bash\nd=$(mktemp -d) && mkfifo "$d/p" || exit 125\nexec 3<>"$d/p" 4>"$d/p" 3<&-\nrm -rf "$d"\nexec "$@" >&4 4>&-\n' >pipegone
printf '#!/usr/bin/env bash\nrm -f gone.fifo && mkfifo gone.fifo || exit 125\nhead -c 100 gone.fifo >/dev/null &\nexec "$@"\n' >fifogone
chmod +x limited pipegone fifogone
truncate -s 1100M big.bin
have_image=0
[ -f "$IMAGE" ] && [ -f "${IMAGE%.bin}.elf" ] && cp "$IMAGE" img.bin && cp "${IMAGE%.bin}.elf" img.elf && have_image=1

# Fixtures of where outputs land: a record reached through a symlink, earlier
# outputs, dangling symlinks, names of 250 characters (one new, one there).
cp f.nand st.nand
cp f.nand st2.nand
"$HOST" --payload p.fwp --nand st.nand --record real.rec --quiet 2>/dev/null || exit 1
cp real.rec real2.rec
cp real.rec t.rec
ln -s real.rec st.link
ln -s real2.rec st2.link
printf old >t.txt
printf old >t.json
ln -s tgt.nand dang.nand
cp real.rec tg.rec
ln -s tgt.rec dang.rec
long() { printf "$1%.0s" $(seq 250); }
L250=$(long l) R250=$(long r) N250=$(long n) P250=$(long p)
printf old >"$R250"
# Fixtures of the command lines: a control character for file names (a
# newline or a tab would split the rows' commands), the other bench program.
ESC=$(printf '\033')
BCH=$(dirname "$BENCH")/bench-bch

# name | command | exit status | text of the last line on standard error | what must hold afterwards
cases=(
  "record over the flash|$HOST --payload p.fwp --nand f.nand --record f.nand|2|--record f.nand names the same file as the output --nand f.nand|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "transcript over the flash by symlink|$HOST --payload p.fwp --nand f.nand --transcript sym.nand|2|--transcript sym.nand names the same file|[ \"\$(sum f.nand)\" = \"$F\" ] && [ -L sym.nand ]"
  "statistics over the flash by hard link|$HOST --payload p.fwp --nand f.nand --stats-json hard.nand|2|--stats-json hard.nand names the same file|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "trace over the flash|$HOST --payload p.fwp --nand f.nand --trace f.nand|2|--trace f.nand names the same file|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "transcript over the payload|$HOST --payload p.fwp --nand f.nand --transcript ./p.fwp|2|--transcript ./p.fwp names the same file as the input --payload p.fwp|cmp -s p.fwp p2.fwp"
  "two outputs on one file|$HOST --payload p.fwp --nand f.nand --record r.rec --transcript r.rec|2|--transcript r.rec names the same file as the output --record r.rec|[ ! -e r.rec ]"
  "packer: payload over a bad manifest|$FWPACK bad.json --payload bad.json|2|--payload bad.json names the same file as the input MANIFEST bad.json|[ \"\$(cat bad.json)\" = '{bad' ]"
  "packer: manifest missing|$FWPACK typo.json --payload keep.txt|2|typo.json: cannot be read (No such file or directory)|[ \"\$(cat keep.txt)\" = keep ]"
  "packer: payload over a good manifest|$FWPACK g.json --payload g.json|2|names the same file as the input MANIFEST g.json|cmp -s g.json $MANIFEST"
  "packer: assembly over the payload|$FWPACK g.json --payload p2.fwp --asm p2.fwp|2|--asm p2.fwp names the same file as the output --payload p2.fwp|cmp -s p.fwp p2.fwp"
  "packer: dependency file over the manifest|$FWPACK g.json --payload new.fwp --depfile ./g.json|2|names the same file as the input MANIFEST g.json|cmp -s g.json $MANIFEST && [ ! -e new.fwp ]"
  "packer: payload a directory|$FWPACK g.json --payload dir|2|dir: cannot be written (Is a directory)|[ -d dir ] && [ -z \"\$(ls -A dir)\" ]"
  "packer: manifest a directory|$FWPACK dir --payload new.fwp|2|dir: cannot be read (Is a directory)|[ ! -e new.fwp ]"
  "runner: payload a directory|$HOST --payload dir --nand f.nand|2|dir: cannot be read (Is a directory)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: flash a directory|$HOST --payload p.fwp --nand dir|2|dir: cannot be opened (Is a directory)|[ -d dir ]"
  "runner: record a directory|$HOST --payload p.fwp --nand f.nand --record dir|2|dir: cannot be written (Is a directory)|[ -d dir ] && [ \"\$(sum f.nand)\" = \"$F\" ]"
  "emulator: image a directory|$EMU --image dir --nand f.nand|2|dir: cannot be read (Is a directory)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "checker: flash a directory|$FWCHECK dir p.fwp|2|dir: cannot be read (Is a directory)|true"
  "checker: payload a directory|$FWCHECK f.nand dir|2|dir: cannot be read (Is a directory)|true"
  "campaign: payload a directory|$CAMPAIGN --payload dir --tmpdir $T/dir|2|dir: cannot be read (Is a directory)|[ -z \"\$(ls -A dir)\" ]"
  "bench-loop: a directory for its number|$BENCH dir|2|instructions: \"dir\" is not a number|true"
  "record to /dev/full|$HOST --payload p.fwp --nand f.nand --record /dev/full|4|/dev/full: cannot be written (No space left on device)|nolitter"
  "trace to /dev/full|$HOST --payload p.fwp --nand f.nand --trace /dev/full|4|/dev/full: cannot be written (No space left on device)|nolitter"
  "packer: payload to /dev/full|$FWPACK g.json --payload /dev/full|1|/dev/full: cannot be written (No space left on device)|nolitter"
  "packer: earlier outputs of a run that cannot write its dependency file|$FWPACK g.json --payload old.fwp --asm old.S --depfile /dev/full|1|/dev/full: cannot be written (No space left on device)|[ ! -e old.fwp ] && [ ! -e old.S ] && nolitter"
  "record and transcript to /dev/null|$HOST --payload p.fwp --nand f.nand --record /dev/null --transcript /dev/null|0||[ -c /dev/null ]"
  "packer: payload through a symlink to standard output|$FWPACK g.json --payload stdout.lnk|0||[ -L stdout.lnk ] && [ \"\$(head -c 8 out)\" = ZELVFWPK ]"
  "record in a missing folder|$HOST --payload p.fwp --nand f.nand --record nodir/r.rec|2|nodir/r.rec: cannot be written (No such file or directory)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "packer: payload in a missing folder|$FWPACK g.json --payload nodir/x.fwp|2|nodir/x.fwp: cannot be written (No such file or directory)|nolitter"
  "bad blocks in decimal with a leading zero|$HOST --payload p.fwp --nand dec.nand --bad-blocks 010,08|0||[ \"\$(mark dec.nand 10)\" = 00 ] && [ \"\$(mark dec.nand 8)\" = 00 ] && [ \"\$(mark dec.nand 9)\" = ff ]"
  "bad blocks in hexadecimal|$HOST --payload p.fwp --nand hex.nand --bad-blocks 0x10-0x11|0||[ \"\$(mark hex.nand 16)\" = 00 ] && [ \"\$(mark hex.nand 17)\" = 00 ]"
  "bad blocks in octal-looking garbage|$HOST --payload p.fwp --nand f.nand --bad-blocks 0o7|2|--bad-blocks: bad value \"0o7\"|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "budget of zero|$EMU --image dir --max-instructions 0|2|--max-instructions: 0 is out of range (1 to 18446744073709551615)|true"
  "budget with a sign|$EMU --max-instructions -5|2|--max-instructions: \"-5\" is not a number|true"
  "MPIDR beyond 32 bits|$EMU --mpidr 0x100000000|2|--mpidr: 0x100000000 is out of range (0 to 4294967295)|true"
  "campaign: scenarios -1|$CAMPAIGN --scenarios -1 --tmpdir $T/dir|2|--scenarios: \"-1\" is not a number|[ -z \"\$(ls -A dir)\" ]"
  "campaign: scenario -5|$CAMPAIGN --scenario -5 --tmpdir $T/dir|2|--scenario: \"-5\" is not a number|[ -z \"\$(ls -A dir)\" ]"
  "campaign: timeout 0|$CAMPAIGN --timeout 0 --tmpdir $T/dir|2|--timeout: 0 is out of range|[ -z \"\$(ls -A dir)\" ]"
  "campaign: timeout below 0|$CAMPAIGN --timeout -1 --tmpdir $T/dir|2|--timeout: \"-1\" is not a number of seconds|true"
  "campaign: jobs 0|$CAMPAIGN --jobs 0 --tmpdir $T/dir|2|--jobs: 0 is out of range (1 to 256)|true"
  "bench-loop: -1|$BENCH -1|2|instructions: \"-1\" is not a number|true"
  "bench-loop: 1e9|$BENCH 1e9|2|instructions: \"1e9\" is not a number|true"
  "bench-loop: help|$BENCH --help|0||grep -q 'Numbers are decimal' out"
  "runner: help says how numbers are read|$HOST --help|0||grep -q 'Numbers are decimal (010 is ten) or hexadecimal after 0x' out && grep -q 'TRANSFER\[:read|:addr\]' out"
  "campaign: runner missing|$CAMPAIGN --fwprog-host $T/none --tmpdir $T/dir|3|campaign: environment: $T/none: cannot be run (No such file or directory)|[ -z \"\$(ls -A dir)\" ]"
  "campaign: runner a folder|$CAMPAIGN --fwprog-host dir --tmpdir $T/dir|3|campaign: environment: dir: cannot be run (Is a directory)|[ -z \"\$(ls -A dir)\" ]"
  "campaign: temporary folder a file|$CAMPAIGN --tmpdir $T/keep.txt|3|campaign: environment: $T/keep.txt: cannot hold the scenarios' folder (Not a directory)|true"
  "main job: flash is the script's|$SRC/scripts/run --nand x.nand|2|scripts/run: --nand is set by this script|[ ! -e x.nand ]"
  "main job: image is the script's|$SRC/scripts/run --seed 3 --image=x.bin|2|scripts/run: --image is set by this script|true"
  # Where outputs land and what a run leaves of the earlier ones
  "record through a symlink, run without a record|$HOST --payload p.fwp --nand st.nand --record st.link --power-cut 3|3|the run did not reach the jump to address 0 (power cut)|[ -L st.link ] && [ ! -e real.rec ]"
  "earlier outputs of a run that cannot write its trace|$HOST --payload p.fwp --nand f.nand --record t.rec --transcript t.txt --stats-json t.json --trace /dev/full|4|/dev/full: cannot be written (No space left on device)|[ ! -e t.rec ] && [ ! -e t.txt ] && [ ! -e t.json ]"
  "new flash through a dangling symlink|$HOST --payload p.fwp --nand dang.nand|0||[ -L dang.nand ] && [ \"\$(stat -c %s tgt.nand)\" -eq 138412032 ]"
  "record through a dangling symlink|$HOST --payload p.fwp --nand f.nand --record dang.rec|0||[ -L dang.rec ] && [ \"\$(stat -c %s tgt.rec)\" -eq 68 ]"
  "new record of 250 characters|$HOST --payload p.fwp --nand f.nand --record $L250|0||[ \"\$(stat -c %s $L250)\" -eq 68 ]"
  "record of 250 characters replaced|$HOST --payload p.fwp --nand f.nand --record $R250|0||[ \"\$(stat -c %s $R250)\" -eq 68 ]"
  "new flash of 250 characters|$HOST --payload p.fwp --nand $N250|0||[ \"\$(stat -c %s $N250)\" -eq 138412032 ]"
  "packer: payload of 250 characters|$FWPACK g.json --payload $P250|0||[ \"\$(head -c 8 $P250)\" = ZELVFWPK ]"
  "packer: dependency file in /proc|$FWPACK g.json --payload new.fwp --depfile /proc/version|2|/proc/version: cannot be written (|[ ! -e new.fwp ] && ! grep -qF 'No such file' err"
  # The campaign's input, its environment, fwcheck's verdict and the main job's files
  "campaign: a manifest for its payload|$CAMPAIGN --payload $MANIFEST --tmpdir $T/dir --scenarios 2|2|campaign: fwprog-host: $MANIFEST: not a payload file (fwpack output)|[ ! -s out ] && [ -z \"\$(ls -A dir)\" ]"
  "campaign: the checker for its runner|$CAMPAIGN --payload p.fwp --fwprog-host $FWCHECK --tmpdir $T/dir|3|campaign: environment: $FWCHECK: not a host runner: it refused a clean run: fwcheck: |[ \"\$(wc -l <err)\" -eq 1 ] && [ ! -s out ] && [ -z \"\$(ls -A dir)\" ]"
  "campaign: a runner that does nothing|$CAMPAIGN --payload p.fwp --fwprog-host /bin/true --tmpdir $T/dir|3|campaign: environment: /bin/true: did not complete a clean run: no end reported (exit status 0)|[ \"\$(wc -l <err)\" -eq 1 ] && [ ! -s out ] && [ -z \"\$(ls -A dir)\" ]"
  "campaign: a full folder named as such|$T/nospace $CAMPAIGN --payload p.fwp --tmpdir $T/dir --scenarios 2 --jobs 1|3|.nand: cannot be written back (File too large)|[ \"\$(wc -l <err)\" -eq 1 ] && [ -z \"\$(ls -A dir)\" ]"
  "checker: no images over factory-bad partition-table blocks|$FWCHECK nonebb.nand none.fwp|0||tail -1 out | grep -qxF 'fwcheck: consistent'"
  "campaign: no images over factory-bad partition-table blocks|$CAMPAIGN --payload none.fwp --seed 1 --scenario 14 --tmpdir $T/dir|0||grep -q -- '--bad-blocks 1,2,' out && grep -qxF 'campaign: 1 passed, 0 failed' out"
  "main job: out/ held by another run|flock $SRC/out $SRC/scripts/run --quiet|2|scripts/run: out/: in use by another run of scripts/run|outsame"
  "main job: trace over the script's flash by a path from the caller's folder|$T/co/scripts/run --trace co/out/flash.nand|2|scripts/run: --trace co/out/flash.nand names the script's own out/flash.nand|cokept"
  "main job: statistics over the build log by its full path|$SRC/scripts/run --stats-json=$SRC/out/build.log|2|names the script's own out/build.log|outsame"
  "main job: help keeps the last run's files|$T/co/scripts/run --help|0||cokept && grep -q -- '--nand FILE' out"
  "main job: -h keeps the last run's files|$T/co/scripts/run -h|0||cokept && grep -q -- '--nand FILE' out"
  "main job: build jobs from CMAKE_BUILD_PARALLEL_LEVEL|env CMAKE_BUILD_PARALLEL_LEVEL=$J $T/co/scripts/run --help|0||grep -qxF -- '-f Makefile -j$J' co/build/host/make.args && grep -qxF -- '-f Makefile -j$J' co/build/target/make.args && cokept"
  "main job: build jobs not a number|env CMAKE_BUILD_PARALLEL_LEVEL=0 $T/co/scripts/run --help|2|scripts/run: CMAKE_BUILD_PARALLEL_LEVEL: \"0\" is not a number of build jobs (1 or more)|cokept"
  "tests: as many build jobs as processors when the variable is unset|env -u CMAKE_BUILD_PARALLEL_LEVEL $T/co/scripts/test|0||grep -qxF -- '-f Makefile -j$(nproc)' co/build/host/make.args && grep -qxF -- '-f Makefile -j$(nproc)' co/build/target/make.args"
  # Command lines, input bounds, exceptions and standard output
  "runner: payload from a device that never ends|$HOST --payload /dev/zero --nand f.nand|2|fwprog-host: /dev/zero: larger than 134217728 bytes, not a payload|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "checker: payload from a device that never ends|$FWCHECK f.nand /dev/zero|2|fwcheck: /dev/zero: larger than 134217728 bytes, not a payload|true"
  "packer: manifest from a device that never ends|$FWPACK /dev/zero --payload new.fwp|2|fwpack: /dev/zero: larger than 134217728 bytes, not a manifest|[ ! -e new.fwp ]"
  "campaign: payload from a device that never ends|$CAMPAIGN --payload /dev/zero --tmpdir $T/dir|2|campaign: /dev/zero: larger than 134217728 bytes, not a payload|[ -z \"\$(ls -A dir)\" ]"
  "packer: manifest of 1100 MiB|$FWPACK big.bin --payload new.fwp|2|fwpack: big.bin: larger than 134217728 bytes, not a manifest|[ ! -e new.fwp ]"
  "checker: payload of 1100 MiB|$FWCHECK f.nand big.bin|2|fwcheck: big.bin: larger than 134217728 bytes, not a payload|true"
  "campaign: payload of 1100 MiB|$CAMPAIGN --payload big.bin --tmpdir $T/dir|2|campaign: big.bin: larger than 134217728 bytes, not a payload|[ -z \"\$(ls -A dir)\" ]"
  "runner: empty payload|$HOST --payload /dev/null --nand f.nand|2|fwprog-host: /dev/null: empty, not a payload|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "checker: empty payload|$FWCHECK f.nand /dev/null|2|fwcheck: /dev/null: empty, not a payload|true"
  "empty name: runner record|$HOST --payload p.fwp --nand f.nand --quiet --record=|2|fwprog-host: --record needs a file name|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "empty name: runner flash|$HOST --payload p.fwp --quiet --nand=|2|fwprog-host: --nand needs a file name|true"
  "empty name: packer payload|$FWPACK g.json --payload=|2|fwpack: --payload needs a file name|true"
  "empty name: campaign folder|$CAMPAIGN --tmpdir=|2|campaign: --tmpdir needs a file name|true"
  "runner: power cut given twice|$HOST --payload p.fwp --nand f.nand --power-cut 5 --power-cut 100000|2|fwprog-host: --power-cut given twice|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: flash given twice|$HOST --payload p.fwp --nand a.nand --nand b.nand|2|fwprog-host: --nand given twice|[ ! -e a.nand ] && [ ! -e b.nand ]"
  "packer: payload given twice|$FWPACK g.json --payload a.fwp --payload=b.fwp|2|fwpack: --payload given twice|[ ! -e a.fwp ] && [ ! -e b.fwp ]"
  "campaign: jobs given twice|$CAMPAIGN -j 2 --jobs 3 --tmpdir $T/dir|2|campaign: --jobs given twice|true"
  "runner: --quiet=false|$HOST --payload p.fwp --nand f.nand --quiet=false|2|fwprog-host: --quiet takes no value|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: --stats=false|$HOST --payload p.fwp --nand f.nand --stats=false|2|fwprog-host: --stats takes no value|true"
  "checker: --recorded-only=true|$FWCHECK --recorded-only=true f.nand p.fwp|2|fwcheck: --recorded-only takes no value|true"
  "campaign: --keep=1|$CAMPAIGN --keep=1 --tmpdir $T/dir|2|campaign: --keep takes no value|true"
  "runner: --quiet given twice|$HOST --payload p.fwp --nand f.nand --quiet --quiet|2|fwprog-host: --quiet given twice|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: --stats given twice|$HOST --payload p.fwp --nand f.nand --quiet --stats --stats|2|fwprog-host: --stats given twice|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: --write-protect given twice|$HOST --payload p.fwp --nand f.nand --quiet --write-protect --write-protect|2|fwprog-host: --write-protect given twice|true"
  "campaign: --keep given twice|$CAMPAIGN --keep --keep --scenarios 1 --jobs 1 --tmpdir $T/dir|2|campaign: --keep given twice|[ -z \"\$(ls -A dir)\" ]"
  "runner: unknown option|$HOST --payload p.fwp --nand f.nand --quiet --bogus|2|fwprog-host: --bogus: unknown option|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "emulator: unknown option|$EMU -q|2|fwprog-emu: -q: unknown option|true"
  "packer: --version|$FWPACK --version|2|fwpack: --version: unknown option|true"
  "packer: an unknown option before the payload|$FWPACK -m.json --payload new.fwp|2|fwpack: -m.json: unknown option|[ ! -e new.fwp ]"
  "campaign: unknown option|$CAMPAIGN --frob --scenarios 1 --jobs 1 --tmpdir $T/dir|2|campaign: --frob: unknown option|[ -z \"\$(ls -A dir)\" ]"
  "bench-loop: unknown option|$BENCH -z|2|bench-loop: -z: unknown option|true"
  "bench-bch: unknown option|$BCH --rounds 3|2|bench-bch: --rounds: unknown option|true"
  "packer: usage names the program|$FWPACK --help|0||grep -q '^Usage: fwpack ' out"
  "checker: usage names the program|$FWCHECK --help|0||grep -q '^Usage: fwcheck ' out"
  "campaign: usage names the program|$CAMPAIGN --help|0||grep -q '^Usage: campaign ' out"
  "emulator: image from a device that never ends|$EMU --image /dev/zero|2|fwprog-emu: /dev/zero: more than the 19791872 bytes from 0x00100000 to 0x013E0000, not a target image|true"
  "emulator: empty image|$EMU --image /dev/null|2|fwprog-emu: /dev/null: empty, not a target image|true"
  "runner: record named with a control character|$HOST --payload p.fwp --nand f.nand --record nodir$ESC/r.rec|2|fwprog-host: 'nodir'\$'\\033''/r.rec': cannot be written (No such file or directory)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: two outputs named with a control character|$HOST --payload p.fwp --nand f.nand --record e${ESC}.rec --transcript e${ESC}.rec|2|fwprog-host: --transcript 'e'\$'\\033''.rec' names the same file as the output --record 'e'\$'\\033''.rec'|[ ! -e e${ESC}.rec ]"
  "packer: manifest named with a control character|$FWPACK e${ESC}.json --payload new.fwp|2|fwpack: 'e'\$'\\033''.json': cannot be read (No such file or directory)|[ ! -e new.fwp ]"
  "campaign: timeout in hexadecimal, past its range|$CAMPAIGN --timeout 0x15181 --tmpdir $T/dir|2|campaign: --timeout: 0x15181 is out of range (1 to 86400)|true"
  "campaign: timeout below a second|$CAMPAIGN --timeout 0.5 --tmpdir $T/dir|2|campaign: --timeout: \"0.5\" is not a number of seconds|true"
  "checker: report to a full disk|$T/outfull $FWCHECK f.nand p.fwp|4|fwcheck: standard output: cannot be written (No space left on device)|true"
  "runner: console to a full disk|$T/outfull $HOST --payload p.fwp --nand f.nand|4|fwprog-host: standard output: cannot be written (No space left on device)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: console with standard output closed, flash untouched|$T/outclosed $HOST --payload p.fwp --nand f.nand --write-protect|4|fwprog-host: standard output: cannot be written (Bad file descriptor)|[ \"\$(sum f.nand)\" = \"$F\" ]"
  "runner: quiet, nothing for a full disk|$T/outfull $HOST --payload p.fwp --nand f.nand --quiet|0||true"
  "packer: help to a full disk|$T/outfull $FWPACK --help|1|fwpack: standard output: cannot be written (No space left on device)|true"
  "campaign: totals to a full disk|$T/outfull $CAMPAIGN --payload p.fwp --scenarios 1 --jobs 1 --tmpdir $T/dir|4|campaign: standard output: cannot be written|[ -z \"\$(ls -A dir)\" ]"
  # A reader that went away: an output that cannot be written, as any other
  "runner: console into a pipe with no reader, the run whole|$T/pipegone $HOST --payload p.fwp --nand f.nand|4|fwprog-host: standard output: cannot be written (Broken pipe)|[ \"\$(sum f.nand)\" = \"$F\" ] && $FWCHECK f.nand p.fwp >/dev/null"
  "runner: trace into a FIFO whose reader goes away|$T/fifogone $HOST --payload p.fwp --nand f.nand --quiet --trace gone.fifo --record tg.rec|4|fwprog-host: gone.fifo: cannot be written (Broken pipe)|[ ! -e tg.rec ] && [ \"\$(sum f.nand)\" = \"$F\" ]"
  "checker: report into a pipe with no reader|$T/pipegone $FWCHECK f.nand p.fwp|4|fwcheck: standard output: cannot be written (Broken pipe)|true"
  "packer: payload into a pipe with no reader|$T/pipegone $FWPACK g.json --payload /dev/stdout|1|fwpack: /dev/stdout: cannot be written (Broken pipe)|nolitter"
  "campaign: totals into a pipe with no reader|$T/pipegone $CAMPAIGN --payload p.fwp --scenarios 1 --jobs 1 --tmpdir $T/dir|4|campaign: standard output: cannot be written (Broken pipe)|[ -z \"\$(ls -A dir)\" ]"
  "bench-loop: help into a pipe with no reader|$T/pipegone $BENCH --help|4|bench-loop: standard output: cannot be written (Broken pipe)|true"
)
# Command lines: an exception that escapes, out of memory, with memory held
# short (not under AddressSanitizer, which needs the address space for itself).
grep -qa __asan_init "$FWCHECK" || cases+=(
  "checker: out of memory|$T/lowmem $FWCHECK f.nand p.fwp|2|fwcheck: out of memory|true"
)
# The main job's run from another folder: its output where the caller is,
# the run's files in out/ (no record after a power cut); bench/run's count
# of runs.
[ $have_image -eq 1 ] && cases+=(
  "main job: a path on the command line is the caller's|$T/co/scripts/run --quiet --power-cut 100 --stats-json CMakeLists.txt|3|the run did not reach the jump to address 0 (power cut)|grep -qF '\"runner\": \"fwprog-emu\"' CMakeLists.txt && cmp -s co/CMakeLists.txt co.cmake && [ \"\$(stat -c %s co/out/flash.nand)\" -eq 138412032 ] && [ ! -e co/out/record.bin ] && [ -s co/out/transcript.txt ] && ! grep -q 'the last run' co/out/* && co_reset"
)
command -v python3 >/dev/null && cases+=(
  "bench: repeat 0|$SRC/bench/run --repeat 0|2|bench/run: --repeat: 0 is out of range (1 or more)|true"
  "bench: repeat -1|$SRC/bench/run --repeat -1|2|bench/run: --repeat: \"-1\" is not a number|true"
)
# The memory limits (KiB of address space) at which a runner, the command
# line given (making a new flash), runs out of memory, found by running it
# under them: lim_least, the least at which it loads at all (start-up: the
# first thing it reserves); lim_run, the least at which its run starts (some
# of the console printed) and runs out midway; lim_last, the greatest below
# that at which its run does not start (within 1000 KiB). Empty when not found.
started_under() {
  rm -f oomp.nand
  "$T/limited" "$@" >out 2>err
  local rc=$?
  rm -f oomp.nand
  [ $rc -ne 127 ] && [ -s out ]
}
probe_memory() {
  local lo hi mid v rc
  lim_least= lim_last= lim_run=
  for v in $(seq 10000 5000 400000); do
    "$T/limited" $v "$@" >/dev/null 2>&1
    rc=$?
    rm -f oomp.nand
    [ $rc -ne 127 ] && { lim_least=$v; break; }
  done
  [ -n "$lim_least" ] || return
  lo=$lim_least hi=
  for v in $(seq $((lim_least + 20000)) 20000 2000000); do
    if started_under $v "$@"; then hi=$v; break; fi
    lo=$v
  done
  [ -n "$hi" ] || return
  while [ $((hi - lo)) -gt 1000 ]; do
    mid=$(((lo + hi) / 2))
    if started_under $mid "$@"; then hi=$mid; else lo=$mid; fi
  done
  lim_last=$lo lim_run=$hi
}
# Out of memory in a runner, at start-up and midway through its run: one
# line naming the program and the cause, status 3, no flash file made. The
# emulator's start-up is taken where its library cannot set itself up: the
# greatest limit below lim_last at which standard error has the library's
# words for it ("translator buffer").
if ! grep -qa __asan_init "$HOST"; then
  probe_memory "$HOST" --payload p.fwp --nand oomp.nand
  check "memory probe of the runner: limits found ($lim_least, $lim_run)" '[ -n "$lim_least" ] && [ -n "$lim_run" ]'
  cases+=(
    "runner: out of memory at start-up|$T/limited ${lim_least:-0} $HOST --payload p.fwp --nand oom1.nand|3|fwprog-host: out of memory|[ \"\$(wc -l <err)\" -eq 1 ] && [ ! -e oom1.nand ]"
    "runner: out of memory midway through the run|$T/limited ${lim_run:-0} $HOST --payload p.fwp --nand oom2.nand|3|fwprog-host: out of memory|[ \"\$(wc -l <err)\" -eq 1 ] && [ -s out ] && [ ! -e oom2.nand ]"
  )
  if [ $have_image -eq 1 ]; then
    probe_memory "$EMU" --image img.bin --nand oomp.nand
    lim_setup=
    for v in $(seq "${lim_last:-0}" -1000 $((${lim_last:-0} - 40000))); do
      started_under $v "$EMU" --image img.bin --nand oomp.nand
      grep -q 'translator buffer' err && { lim_setup=$v; break; }
    done
    check "memory probe of the emulator: limits found ($lim_setup, $lim_run)" '[ -n "$lim_setup" ] && [ -n "$lim_run" ]'
    cases+=(
      "emulator: out of memory as its library sets itself up|$T/limited ${lim_setup:-0} $EMU --image img.bin --nand oom3.nand|3|fwprog-emu: out of memory|[ \"\$(wc -l <err)\" -eq 1 ] && [ ! -s out ] && [ ! -e oom3.nand ]"
      "emulator: out of memory midway through the run|$T/limited ${lim_run:-0} $EMU --image img.bin --nand oom4.nand|3|fwprog-emu: out of memory|[ \"\$(wc -l <err)\" -eq 1 ] && [ -s out ] && [ ! -e oom4.nand ]"
    )
  fi
fi
[ $have_image -eq 1 ] && cases+=(
  "emulator: record over the image|$EMU --image img.bin --record img.bin|2|--record img.bin names the same file as the input --image img.bin|cmp -s img.bin $IMAGE"
  "emulator: transcript over the ELF beside the image|$EMU --image img.bin --transcript img.elf|2|--transcript img.elf names the same file as the input ELF img.elf|cmp -s img.elf ${IMAGE%.bin}.elf"
  # Where outputs land and what a run leaves of the earlier ones
  "emulator: record through a symlink, run without a record|$EMU --image img.bin --nand st2.nand --record st2.link --power-cut 3|3|the run did not reach the jump to address 0 (power cut)|[ -L st2.link ] && [ ! -e real2.rec ]"
  "emulator: console into a pipe with no reader, the run whole|$T/pipegone $EMU --image img.bin --nand f.nand|4|fwprog-emu: standard output: cannot be written (Broken pipe)|[ \"\$(sum f.nand)\" = \"$F\" ]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name cmd want text after <<<"$c"
  # shellcheck disable=SC2086
  $cmd >out 2>err
  rc=$?
  check "$name: exit status $want (got $rc: $(tail -1 err))" '[ $rc -eq $want ]'
  if [ -n "$text" ]; then
    check "$name: \"$text\" (got: $(tail -1 err))" 'tail -1 err | grep -qF -- "$text"'
    check "$name: no temporary name in the line" '! tail -1 err | grep -qE "\.[A-Za-z0-9]{6}\b"'
  fi
  [ "$want" -eq 2 ] && check "$name: one line on standard error" '[ "$(wc -l <err)" -eq 1 ]'
  check "$name: afterwards" "$after"
  check "$name: no temporary file left" 'nolitter && nolitter dir'
  rm -f out err r.rec new.fwp dec.nand hex.nand
done
rm -f big.bin

# A file name with a newline, which a row cannot hold, and a tab, a quote and
# other control characters: one line, the name quoted as the shell reads it
# back.
odd=$'a\nb it\'s\t\001\177.nand'
"$FWCHECK" "$odd" p.fwp 2>err
rc=$?
check "odd name: exit status 2, one line (got $rc: $(cat err))" '[ $rc -eq 2 ] && [ "$(wc -l <err)" -eq 1 ]'
want="fwcheck: 'a'\$'\\n''b it'\\''s'\$'\\t\\001\\177''.nand': cannot be read (No such file or directory)"
check "odd name: quoted (got: $(cat err))" '[ "$(cat err)" = "$want" ]'
q=$(sed -n 's/^fwcheck: \(.*\): cannot be read .*/\1/p' err)
eval "back=$q"
check "odd name: the shell reads the name back" '[ "$back" = "$odd" ]'
# The campaign's lines show such a name the same way.
mkdir "$odd"
"$CAMPAIGN" --payload p.fwp --fwprog-host "$odd" --scenarios 1 2>err
rc=$?
want="campaign: environment: 'a'\$'\\n''b it'\\''s'\$'\\t\\001\\177''.nand': cannot be run (Is a directory)"
check "odd name: the campaign's runner quoted, exit 3 (got $rc: $(cat err))" '[ $rc -eq 3 ] && [ "$(cat err)" = "$want" ]'
rmdir "$odd"
# fwprog-emu's lines about the ELF beside such an image, likewise.
if [ $have_image -eq 1 ]; then
  cp img.bin "$odd.bin"
  printf 'junk' >"$odd.elf"
  "$EMU" --image "$odd.bin" --mpidr 0x80000001 --nand odd.nand 2>err
  rc=$?
  want="fwprog-emu: --mpidr needs the image's ELF beside it to find its code: 'a'\$'\\n''b it'\\''s'\$'\\t\\001\\177''.nand.elf' is not a 32-bit little-endian ELF file"
  check "odd name: the emulator's ELF quoted, exit 2 (got $rc: $(cat err))" '[ $rc -eq 2 ] && [ "$(cat err)" = "$want" ]'
  rm -f "$odd.bin" "$odd.elf"
fi

# A flash file that cannot be written whole (a file size limit standing in for
# a full disk): exit 4 with the reason; no flash file appears, none is left.
(trap '' XFSZ; ulimit -f 100000; "$HOST" --payload p.fwp --nand big.nand --record big.rec --quiet 2>err)
rc=$?
check "flash file too large: exit status 4 (got $rc)" '[ $rc -eq 4 ]'
check "flash file too large: reason" 'tail -1 err | grep -qxF "fwprog-host: big.nand: cannot be written back (File too large)"'
check "flash file too large: no flash, no record, nothing left" '[ ! -e big.nand ] && [ ! -e big.rec ] && nolitter'

# A run of the runner on flash $1, held up by its trace FIFO (standard error
# to $2, more options after), and its release, which sets rc to its exit status.
start_held() {
  local nand=$1 errf=$2
  shift 2
  mkfifo tr.fifo
  exec 3<>tr.fifo
  "$HOST" --payload p.fwp --nand "$nand" --trace tr.fifo --quiet "$@" 2>"$errf" &
  held=$!
  sleep 0.5
}
release_held() {
  cat <&3 >/dev/null &
  local d=$!
  wait $held
  rc=$?
  kill $d
  exec 3<&-
  rm -f tr.fifo
}

# A signal during the first run on a new flash (the run held up by its trace
# FIFO): no flash file appears, none is left.
for sig in INT TERM; do
  start_held new.nand err
  kill -$sig $held
  release_held
  check "SIG$sig during the first run: died of it (got $rc)" '[ $rc -gt 128 ]'
  check "SIG$sig during the first run: no flash file, nothing left" '[ ! -e new.nand ] && nolitter'
done

# kill -9 of a run making a new flash and a record: nothing is left beside
# them. Temporary names that killed programs left (where a file system has no
# unnamed files) go with the next run on the same outputs; one that a live
# program holds stays.
start_held k9.nand err --record k9.rec
kill -KILL $held
release_held
check "kill -9: died of it (got $rc)" '[ $rc -eq 137 ]'
check "kill -9: no flash, no record, nothing left" '[ ! -e k9.nand ] && [ ! -e k9.rec ] && nolitter'
printf x >.k9.nand.Abc123
printf x >.k9.rec.Def456
printf x >.k9.rec.Ghi789
exec 4<.k9.rec.Ghi789
flock 4
"$HOST" --payload p.fwp --nand k9.nand --record k9.rec --quiet 2>err
rc=$?
check "after kill -9: the next run succeeds (got $rc)" '[ $rc -eq 0 ] && [ "$(stat -c %s k9.rec)" -eq 68 ]'
check "after kill -9: abandoned temporaries removed, a live one kept" '[ ! -e .k9.nand.Abc123 ] && [ ! -e .k9.rec.Def456 ] && [ -e .k9.rec.Ghi789 ]'
exec 4<&-
rm -f .k9.rec.Ghi789 k9.nand k9.rec

# A signal during the write-back waits for it: the transcript goes to a FIFO
# whose buffer is full, so the run is held up in its write-back; the files are
# complete and in place when the signal ends the program, which says so.
for sig in INT TERM; do
  mkfifo t.fifo
  exec 3<>t.fifo
  head -c 65536 /dev/zero >&3
  "$HOST" --payload p.fwp --nand new.nand --record new.rec --transcript t.fifo --quiet 2>err &
  p=$!
  for _ in $(seq 50); do [ -e new.nand ] && break; sleep 0.1; done
  kill -$sig $p
  sleep 0.5
  check "SIG$sig during the write-back: held" 'kill -0 $p 2>/dev/null'
  head -c 65536 <&3 >/dev/null
  wait $p
  rc=$?
  exec 3<&-
  want=$((128 + $(kill -l $sig)))
  check "SIG$sig during the write-back: died of it afterwards (got $rc)" '[ $rc -eq $want ]'
  check "SIG$sig during the write-back: flash and record complete" '[ "$(stat -c %s new.nand)" -eq 138412032 ] && [ "$(stat -c %s new.rec)" -eq 68 ] && nolitter'
  check "SIG$sig during the write-back: what it left (got: $(tail -1 err))" 'tail -1 err | grep -qxF "fwprog-host: stopped by SIG$sig; this run'"'"'s files: new.nand, t.fifo, new.rec"'
  "$FWCHECK" new.nand p.fwp >/dev/null
  check "SIG$sig during the write-back: the flash is consistent" '[ $? -eq 0 ]'
  rm -f t.fifo new.nand new.rec
done

# A signal the caller ignores (trap '', as for a background job of a
# non-interactive shell) stays ignored during the write-back: it is not held,
# nothing is said of it, and the run ends as it would have.
for sig in INT TERM; do
  mkfifo t.fifo
  exec 3<>t.fifo
  head -c 65536 /dev/zero >&3
  (trap '' $sig; exec "$HOST" --payload p.fwp --nand new.nand --record new.rec --transcript t.fifo --quiet 2>err) &
  p=$!
  for _ in $(seq 50); do [ -e new.nand ] && break; sleep 0.1; done
  kill -$sig $p
  sleep 0.5
  head -c 65536 <&3 >/dev/null
  wait $p
  rc=$?
  exec 3<&-
  check "SIG$sig ignored by the caller, during the write-back: the run ends as it would have (got $rc)" '[ $rc -eq 0 ]'
  check "SIG$sig ignored by the caller, during the write-back: not a word of it (got: $(tail -1 err))" '! grep -q "stopped by" err'
  check "SIG$sig ignored by the caller, during the write-back: flash and record complete" '[ "$(stat -c %s new.nand)" -eq 138412032 ] && [ "$(stat -c %s new.rec)" -eq 68 ] && nolitter'
  rm -f t.fifo new.nand new.rec
done

# One run per flash: a run, and fwcheck, refuse a flash file another holds.
flock f.nand sleep 1.5 &
lk=$!
sleep 0.5
"$HOST" --payload p.fwp --nand f.nand --quiet 2>err
rc=$?
check "second run: exit status 2 (got $rc)" '[ $rc -eq 2 ]'
check "second run: one line" '[ "$(cat err)" = "fwprog-host: f.nand: in use by another run" ]'
"$FWCHECK" f.nand p.fwp >/dev/null 2>err
rc=$?
check "checker during a run: exit status 2 (got $rc)" '[ $rc -eq 2 ] && grep -qxF "fwcheck: f.nand: in use by another run" err'
wait $lk

# Two runs of the runner itself: the first is held up by its trace FIFO.
start_held f.nand err1
"$HOST" --payload p.fwp --nand f.nand --quiet --bad-blocks 30 2>err
rc=$?
check "two runs on one flash: the second exits 2 (got $rc)" '[ $rc -eq 2 ] && grep -qxF "fwprog-host: f.nand: in use by another run" err'
release_held
check "two runs on one flash: the first succeeds (got $rc)" '[ $rc -eq 0 ]'
check "two runs on one flash: the flash is the first run's" '[ "$(mark f.nand 30)" = ff ] && "$FWCHECK" f.nand p.fwp >/dev/null'
rm -f err1

# Two runs on one new flash file: the one that ends last finds the name taken
# and keeps the other's flash.
start_held n.nand err1
"$HOST" --payload p.fwp --nand n.nand --quiet --bad-blocks 30 2>err
rc=$?
check "two runs on one new flash: the first to end succeeds (got $rc)" '[ $rc -eq 0 ] && [ "$(mark n.nand 30)" = 00 ]'
release_held
check "two runs on one new flash: the other exits 4 (got $rc)" '[ $rc -eq 4 ] && tail -1 err1 | grep -qxF "fwprog-host: n.nand: made by another run meanwhile; this run'"'"'s flash is not kept"'
check "two runs on one new flash: the first flash stays, nothing left" '[ "$(mark n.nand 30)" = 00 ] && nolitter'
rm -f err1 n.nand

# The main job with an option the emulator refuses: the emulator's line, and
# out/ as it was, its build log too.
"$T/co/scripts/run" --bogus >out 2>err
rc=$?
check "main job, a refused option: exit status 2 (got $rc)" '[ $rc -eq 2 ]'
check "main job, a refused option: the emulator's line (got: $(tail -1 err))" 'tail -1 err | grep -qxF "fwprog-emu: --bogus: unknown option"'
check "main job, a refused option: out/ as it was" 'cokept'

# Ctrl-C during the main job's build (its make held up): one line, exit
# status 130, out/ as it was, the last build log too, and no out/.new left.
: >hold
"$T/co/scripts/run" --quiet >out 2>err &
p=$!
for _ in $(seq 100); do [ -e held ] && break; sleep 0.1; done
kill -INT -$p
wait $p
rc=$?
rm -f hold held
check "main job, Ctrl-C during the build: exit status 130 (got $rc)" '[ $rc -eq 130 ]'
check "main job, Ctrl-C during the build: the line (got: $(tail -1 err))" 'tail -1 err | grep -qxF "scripts/run: interrupted"'
check "main job, Ctrl-C during the build: out/ as it was" 'cokept'

# A flash file cut short by someone else during a run: a model error, no
# write-back, exit 4, no bus error.
cp f.nand cut.nand
start_held cut.nand err --bad-blocks 40
truncate -s 1000 cut.nand
release_held
check "flash cut short: exit status 4 (got $rc)" '[ $rc -eq 4 ]'
check "flash cut short: model error named" 'grep -qF "run ended: model error: cut.nand: cannot be read (cut short by someone else during the run)" err'
check "flash cut short: not written back" 'tail -1 err | grep -qxF "fwprog-host: cut.nand: changed size by someone else during the run (now 1000 bytes, not 138412032), not written back"'
rm -f cut.nand
# One grown under a run reads as before, and is not written back either.
cp f.nand grown.nand
start_held grown.nand err --bad-blocks 40
truncate -s 200000000 grown.nand
release_held
check "flash grown: exit status 4 (got $rc)" '[ $rc -eq 4 ]'
check "flash grown: not written back" 'tail -1 err | grep -qxF "fwprog-host: grown.nand: changed size by someone else during the run (now 200000000 bytes, not 138412032), not written back"'
check "flash grown: the flash as it was" '[ "$(head -c 138412032 grown.nand | md5sum)" = "$F" ]'
rm -f grown.nand

# The record describes the last run: a power cut leaves none, and the
# earlier run's is removed.
cp f.nand pc.nand
"$HOST" --payload p.fwp --nand pc.nand --record pc.rec --quiet 2>/dev/null
check "record of a full run" '[ "$(stat -c %s pc.rec)" -eq 68 ]'
"$HOST" --payload p.fwp --nand pc.nand --record pc.rec --power-cut 100 --quiet 2>err
rc=$?
check "power cut: exit status 3 (got $rc)" '[ $rc -eq 3 ]'
check "power cut: the earlier record is gone" '[ ! -e pc.rec ]'
"$HOST" --payload p.fwp --nand pc.nand --record keep.txt --bad-blocks 5000 --quiet 2>err
check "bad input: a file named by --record stays" '[ "$(cat keep.txt)" = keep ]'
rm -f pc.nand

# fwcheck: an image of the payload that is not recorded is inconsistent,
# unless --recorded-only; a flash from a payload without images is consistent.
"$HOST" --payload p.fwp --nand bb.nand --bad-blocks 21-276 --quiet 2>/dev/null
"$FWCHECK" bb.nand p.fwp >out
rc=$?
check "image not recorded: exit status 1 (got $rc)" '[ $rc -eq 1 ]'
check "image not recorded: its line" 'grep -qxF "inconsistent: partition 4 System Software: not recorded, though the payload has an image for it" out'
"$FWCHECK" --recorded-only bb.nand p.fwp >out
rc=$?
check "image not recorded, --recorded-only: exit status 0 (got $rc)" '[ $rc -eq 0 ] && tail -1 out | grep -qxF "fwcheck: consistent"'
rm -f bb.nand
"$HOST" --payload none.fwp --nand none.nand --quiet 2>err
rc=$?
check "no images: the run succeeds (got $rc)" '[ $rc -eq 0 ]'
"$FWCHECK" none.nand none.fwp >out
rc=$?
check "no images: consistent (got $rc)" '[ $rc -eq 0 ] && tail -1 out | grep -qxF "fwcheck: consistent"'
rm -f none.nand

# campaign: a runner that cannot write its files (exit 4) is a problem of the
# environment, not a failed scenario; so is a signal, which also removes the
# campaign's folder. The stand-ins misbehave on faulted runs (given --seed);
# the clean run before the first scenario is the real runner's.
mkdir work
printf '#!/usr/bin/env bash\ncase " $* " in *" --seed "*) echo "fwprog-host: s0.rec: cannot be written (No space left on device)" >&2; exit 4 ;; esac\nexec "%s" "$@"\n' "$HOST" >full
printf '#!/usr/bin/env bash\ncase " $* " in *" --seed "*) sleep 1 ;; esac\nexec "%s" "$@"\n' "$HOST" >slow
chmod +x full slow
"$CAMPAIGN" --payload p.fwp --fwprog-host "$T/full" --tmpdir "$T/work" --scenarios 3 --jobs 1 >out 2>err
rc=$?
check "campaign, full folder: exit status 3 (got $rc)" '[ $rc -eq 3 ]'
check "campaign, full folder: the line" 'tail -1 err | grep -qF "campaign: environment: scenario 0: fwprog-host: s0.rec: cannot be written (No space left on device)"'
check "campaign, full folder: no failed scenario" '! grep -q FAILED out'
check "campaign, full folder: folder removed" '[ -z "$(ls -A work)" ]'
"$CAMPAIGN" --payload p.fwp --fwprog-host "$T/slow" --tmpdir "$T/work" --scenarios 50 --jobs 2 >out 2>err &
p=$!
sleep 1.5
kill -TERM $p
wait $p
rc=$?
check "campaign, signal: exit status 3 (got $rc)" '[ $rc -eq 3 ]'
check "campaign, signal: the line" 'tail -1 err | grep -qF "campaign: environment: stopped by signal 15"'
check "campaign, signal: no failed scenario for it" '! grep -q "FAILED" out'
check "campaign, signal: folder removed" '[ -z "$(ls -A work)" ]'

finish
