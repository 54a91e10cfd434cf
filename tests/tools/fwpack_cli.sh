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
# name | manifest text (printf %b: \0 is a NUL byte) | text the error line must hold
cases=(
  "syntax|{\"images\": [ {\"name\": \"BST\", }|JSON syntax error"
  "unknown-name|{\"images\": [{\"name\": \"XYZ\", \"data\": \"data.bin\", $ok}]}|images[0]: unknown image name \"XYZ\""
  "twice|{\"images\": [{\"name\": \"BLD\", \"data\": \"data.bin\", $ok}, {\"name\": \"BLD\", \"data\": \"data.bin\", $ok}]}|images[1] (BLD): image BLD is given twice"
  "version|{\"images\": [{\"name\": \"SYS\", \"data\": \"data.bin\", \"version\": \"1.0\", \"date\": \"2020/5/22\"}]}|images[0] (SYS): version \"1.0\" is not valid"
  "date|{\"images\": [{\"name\": \"SYS\", \"data\": \"data.bin\", \"version\": \"1.0.0\", \"date\": \"2020-5-22\"}]}|images[0] (SYS): date \"2020-5-22\" is not valid"
  "missing-file|{\"images\": [{\"name\": \"ROM\", \"data\": \"nosuch.bin\", $ok}]}|images[0] (ROM): data file \"nosuch.bin\" cannot be read"
  "length|{\"images\": [{\"name\": \"DSP\", \"data\": {\"synthetic\": {\"length\": 4294967296, \"seed\": 1}}, $ok}]}|images[0] (DSP): length 4294967296 does not fit 32 bits"
  "empty||empty, not a manifest"
  "data-name-with-a-newline|{\"images\": [{\"name\": \"ROM\", \"data\": \"no\\\\nsuch.bin\", $ok}]}|images[0] (ROM): data file \"no\\012such.bin\" cannot be read"
  "data-larger-than-the-flash|{\"images\": [{\"name\": \"ROM\", \"data\": \"big.bin\", $ok}]}|images[0] (ROM): data file \"big.bin\" is larger than 134217728 bytes, more than the flash holds"
  "name-twice|{\"images\": [{\"name\": \"BST\", \"name\": \"BLD\", \"data\": \"data.bin\", $ok}]}|JSON syntax error at byte 29: \"name\" is given twice in one object"
  "nul-after-the-value|{\"images\": []}\\0{\"images\": [{\"name\": \"BST\", \"data\": \"data.bin\", $ok}]}|JSON syntax error at byte 15: a NUL byte after the JSON value"
  "tree-without-kernel|{\"images\": [{\"name\": \"BST\", \"data\": \"data.bin\", $ok}, {\"name\": \"DTB\", \"data\": \"data.bin\", $ok}]}|images[1] (DTB): a device tree needs a Linux kernel image (LNX): the utility writes it only into the Linux kernel's partition"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name text want <<<"$c"
  printf '%b' "$text" >"$T/$name.json"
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

# The dependency file, read by make itself: with every target a day old and
# every prerequisite two, each target is up to date (make found every
# prerequisite under the name it read), and each prerequisite made newer puts
# each target out of date (make took it for a prerequisite). No built-in
# rules: the one rule, which does nothing, makes every file.
makeReads() {  # DEPFILE TARGET... -- PREREQUISITE...
  local dep=$1 targets=() prereqs=() t p
  shift
  while [ "$1" != -- ]; do targets+=("$1"); shift; done
  shift
  prereqs=("$@")
  printf 'include %s\n%%: ; @:\n' "$dep" >"$T/dep/Makefile"
  touch -d '-2 days' -- "${prereqs[@]}" && touch -d '-1 day' -- "${targets[@]}" || return 1
  for t in "${targets[@]}"; do
    make -r -s -C "$T/dep" -q -- "$t" || { echo "make: $t is not up to date"; return 1; }
    for p in "${prereqs[@]}"; do
      touch -- "$p"
      make -r -s -C "$T/dep" -q -- "$t"
      [ $? -eq 1 ] || { echo "make: $t does not depend on $p"; return 1; }
      touch -d '-2 days' -- "$p"
    done
  done
}
mkdir "$T/dep"
# Data files whose names hold what make reads as rule syntax.
data=('my data$#:x.bin' 'back\slash \ #|%.bin' 'tab	\\#.bin' ' lead.bin')
for d in "${data[@]}"; do printf 'x' >"$T/dep/$d"; done
json=$(printf '{"name": "%s", "data": "%s", '"$ok"'}, ' BST "${data[0]}" BLD 'back\\slash \\ #|%.bin' PBA 'tab\t\\\\#.bin' SYS ' lead.bin')
printf '{"images": [%s{"name": "ROM", "data": "data.bin", %s}]}' "$json" "$ok" >"$T/dep/m.json"
cp "$T/data.bin" "$T/dep/"
# Payloads and assemblies: names that need escaping as targets, and a payload
# that is one of make's directives.
fwps=('out put#%:$.fwp' 'export')
asms=('a\%b|c.S' 'x.S')
for i in "${!fwps[@]}"; do
  fwp=${fwps[i]} asm=${asms[i]}
  (cd "$T/dep" && "$FWPACK" m.json --payload "$fwp" --asm "$asm" --depfile deps.d 2>"$T/dep.err")
  check "depfile for \"$fwp\" and \"$asm\": exit 0 ($(cat "$T/dep.err"))" '[ $? -eq 0 ] && [ ! -s "$T/dep.err" ]'
  check "make reads the depfile for \"$fwp\" back ($(cat "$T/dep/deps.d"))" \
    '(cd "$T/dep" && makeReads deps.d "$fwp" "$asm" -- m.json "${data[@]}" data.bin)'
  rm -f -- "$T/dep/$fwp" "$T/dep/$asm" "$T/dep/deps.d"
done
# A name make cannot read back is refused: exit 2, one line, no file made.
# name | text the error line must hold
refused=(
  "new\nline.fwp|make cannot read the name \"new\\012line.fwp\" back from a dependency file: it holds a newline"
  "semi;colon.fwp|make reads \";\" as the start of a recipe"
  "a=b.fwp|make reads \"=\" as a variable assignment"
  "wild*.fwp|make expands \"*\", \"?\" and \"[\" as wildcards"
  "~home.fwp|make expands a \"~\" at the start as a home folder"
  "ends.fwp\\|make drops a backslash or a blank at the end of a name"
  "ends.fwp |make drops a backslash or a blank at the end of a name"
  "lib(member.o)|make reads NAME(MEMBER) as a member of an archive"
)
for c in "${refused[@]}"; do
  IFS='|' read -r name want <<<"$c"
  name=$(printf '%b' "$name")
  (cd "$T/dep" && "$FWPACK" m.json --payload "$name" --depfile deps.d 2>"$T/dep.err")
  rc=$?
  check "depfile with \"$name\": exit status 2 (got $rc)" '[ $rc -eq 2 ]'
  check "depfile with \"$name\": one line: $want (got: $(cat "$T/dep.err"))" \
    '[ "$(wc -l <"$T/dep.err")" -eq 1 ] && grep -qF -- "--depfile: " "$T/dep.err" && grep -qF -- "$want" "$T/dep.err"'
  check "depfile with \"$name\": no file made" '[ ! -e "$T/dep/$name" ] && [ ! -e "$T/dep/deps.d" ]'
done

# The assembly of a payload whose name holds a quote, backslashes, a newline,
# a tab, another control character and "*/": the assembler, and the C
# preprocessor the target build runs first, take the name as it is, and the
# section holds the payload's bytes.
odd=$(printf 'odd"\\n\nz*')
mkdir "$T/$odd"
fwp="$T/$odd/$(printf 'p\t\001"\\.fwp')"
"$FWPACK" "$REFERENCE" --payload "$fwp" --asm "$T/odd.S" 2>"$T/odd.err"
check "odd payload name: exit 0 ($(cat "$T/odd.err"))" '[ $? -eq 0 ]'
tail -c +2049 "$fwp" >"$T/odd.want"
check "as --32 takes the odd payload name" \
  'as --32 "$T/odd.S" -o "$T/odd.o" && objcopy -O binary -j .fwdata "$T/odd.o" "$T/odd.bin" && cmp "$T/odd.want" "$T/odd.bin"'
check "the C preprocessor and as take the odd payload name" \
  'cc -m32 -c "$T/odd.S" -o "$T/odd2.o" && objcopy -O binary -j .fwdata "$T/odd2.o" "$T/odd2.bin" && cmp "$T/odd.want" "$T/odd2.bin"'

# Bad command line: exit 2.
"$FWPACK" "$REFERENCE" 2>/dev/null
check "missing --payload exits 2" '[ $? -eq 2 ]'

finish
