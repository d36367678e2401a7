#!/usr/bin/env bash
# The program's command line without any display: --help and --version
# print and exit 0, an unknown option is an error (exit 2) that names it.
set -u
velmora="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out/o" "$out/e" 2>/dev/null; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$velmora" "$@" >"$out/o" 2>"$out/e"; }

run --help; rc=$?
[ $rc -eq 0 ] || fail "--help exited with $rc"
grep -q "^Usage: velmora" "$out/o" || fail "--help printed no usage"
run --version; rc=$?
[ $rc -eq 0 ] || fail "--version exited with $rc"
grep -Eq "^velmora [0-9]+\.[0-9]+" "$out/o" || fail "--version printed no version"
run --bogus song.mid; rc=$?
[ $rc -eq 2 ] || fail "an unknown option exited with $rc"
grep -q "unknown option --bogus" "$out/e" || fail "the unknown option is not named"
echo "ok"
