#!/usr/bin/env bash
# The build line of scripts/run makes every program a run starts: the host and the programs its
# tray menu and installer start (the map page, the uninstaller's runner), the messenger plug-in
# with regsvr, and the local server's service bot. Asked of the build's own graph (ninja), so a
# program the line leaves out is found without building anything.
#   run_builds_programs.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
line="$(grep -E -- '--build .*--target ' "$src/scripts/run")" || fail "scripts/run builds no target"
targets="${line##*--target }"
# shellcheck disable=SC2086 # the targets are words
commands="$(ninja -C "$build" -t commands $targets)" || fail "ninja does not know: $targets"
for output in bin/ardovan bin/ardovan-map bin/uninstrunner lib/Telvora.so bin/regsvr bin/servicebot; do
    grep -qE -- "-o $output( |\$)" <<<"$commands" || fail "scripts/run does not build $output"
done
echo "ok"
