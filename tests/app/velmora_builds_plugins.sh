#!/usr/bin/env bash
# Building the program alone (as scripts/run does) also builds every plugin it
# loads at run time: the archivers, the Recomposer converter, the WRD engine.
# Usage: velmora_builds_plugins.sh NINJA BUILD_DIR PROGRAM
set -u
ninja=$1 build=$2 program=$3
[ -x "$ninja" ] || exit 77
target=$(realpath --relative-to="$build" "$program")
deps=$(cd "$build" && "$ninja" -t query "$target") || exit 1
status=0
for plugin in rcpcv unlha32 unzip32 dswrd; do
  if ! grep -q "/$plugin\.so\$" <<<"$deps"; then
    echo "building $target does not build $plugin.so"
    status=1
  fi
done
exit $status
