#!/usr/bin/env bash
# The program's command line without any display: --help and --version
# print and exit 0, an unknown option is an error (exit 2) that names it,
# and a start that finds no display says so in one line and exits 1.
set -u
velmora="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out/o" "$out/e" 2>/dev/null; exit 1; }
# A socket of its own, so that no running copy takes the paths.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VELMORA_INSTANCE_SOCKET="$out/instance" \
    XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" "$velmora" "$@" >"$out/o" 2>"$out/e"
}

run --help; rc=$?
[ $rc -eq 0 ] || fail "--help exited with $rc"
grep -q "^Usage: velmora" "$out/o" || fail "--help printed no usage"
for type in .mid .midi .kar .smf .rmi .rcp .r36 .g36 .g18 .r18 .mlt .lzh .zip; do
  grep -q -- "$type" "$out/o" || fail "--help does not name $type"
done
run --version; rc=$?
[ $rc -eq 0 ] || fail "--version exited with $rc"
grep -Eq "^velmora [0-9]+\.[0-9]+" "$out/o" || fail "--version printed no version"
run --bogus song.mid; rc=$?
[ $rc -eq 2 ] || fail "an unknown option exited with $rc"
grep -q "unknown option --bogus" "$out/e" || fail "the unknown option is not named"
run -q; rc=$?
[ $rc -eq 2 ] || fail "-q exited with $rc"
grep -q "unknown option -q" "$out/e" || fail "-q is not named as an unknown option"
run "$out/song.mid"; rc=$?
[ $rc -eq 1 ] || fail "a start without a display exited with $rc"
[ "$(wc -l <"$out/e")" -eq 1 ] && grep -q "no display found" "$out/e" || fail "no one line about the missing display"
echo "ok"
