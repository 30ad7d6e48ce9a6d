#!/usr/bin/env bash
# Two local servers on two IRC ports side by side: each comes up with a service bot of its own
# (its look-up service on an address of its own, the look-up port being the members' one), a
# second start on a port says the servers run already, and stopping one port's servers leaves
# the other's running.
#   local_server_ports.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
tmp="$(mktemp -d)"
ports=()
fail() {
    echo "FAIL: $*" >&2
    for log in "$tmp"/*.log "$tmp"/tmp/ardovan-local-irc-*/servicebot.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}
cleanup() {
    for p in "${ports[@]}"; do
        ARDOVAN_LOCAL_IRC_PORT="$p" "$src/scripts/local-server" stop "$build" >/dev/null 2>&1
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/tmp"
# ngircd started as root runs as "nobody", which must reach the server folders under TMPDIR.
chmod 755 "$tmp" "$tmp/tmp"
export TMPDIR="$tmp/tmp"
# shellcheck source=script_helpers.sh
. "$(dirname "$0")/script_helpers.sh"
open_at() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }
dir_of() { echo "$TMPDIR/ardovan-local-irc-$(id -u)-$1"; }
alive() { [ -f "$(dir_of "$1")/$2" ] && kill -0 "$(cat "$(dir_of "$1")/$2")" 2>/dev/null; }
lookup_address() { echo "127.1.$(($1 / 256)).$(($1 % 256))"; }

# Both bots offer their look-up service on the one port members ask.
ARDOVAN_LOCAL_LOOKUP_PORT="$(freeport)"
export ARDOVAN_LOCAL_LOOKUP_PORT
first="$(freeport)"
second="$(freeport)"
ports=("$first" "$second")

ARDOVAN_LOCAL_IRC_PORT="$first" "$src/scripts/local-server" start "$build" >"$tmp/first.log" 2>&1 ||
    fail "the first server did not start"
ARDOVAN_LOCAL_IRC_PORT="$second" "$src/scripts/local-server" start "$build" >"$tmp/second.log" 2>&1 ||
    fail "the server on the second port did not start while the first runs"
for p in "$first" "$second"; do
    open_at 127.0.0.1 "$p" || fail "no IRC server answers on port $p"
    waitfor 10 open_at "$(lookup_address "$p")" "$ARDOVAN_LOCAL_LOOKUP_PORT" ||
        fail "the look-up service of port $p does not answer"
    alive "$p" ngircd.pid || fail "port $p has no server of its own"
    alive "$p" servicebot.pid || fail "the service bot of port $p ended"
done
[ "$(cat "$(dir_of "$first")/ngircd.pid")" != "$(cat "$(dir_of "$second")/ngircd.pid")" ] ||
    fail "both ports name one server"

# A second start on a running port leaves its servers to whoever started them.
status=0
ARDOVAN_LOCAL_IRC_PORT="$second" "$src/scripts/local-server" start "$build" >"$tmp/again.log" 2>&1 ||
    status=$?
[ "$status" -eq 3 ] || fail "a start on a running port ended with $status, not 3"

# Stopping the second port's servers leaves the first's.
server="$(cat "$(dir_of "$second")/ngircd.pid")"
ARDOVAN_LOCAL_IRC_PORT="$second" "$src/scripts/local-server" stop "$build" ||
    fail "the second port's servers did not stop"
waitfor 5 eval '! kill -0 "$server" 2>/dev/null' || fail "the second port's server still runs"
[ ! -e "$(dir_of "$second")" ] || fail "the second port's folder stayed"
open_at 127.0.0.1 "$first" || fail "stopping the second port stopped the first"
alive "$first" servicebot.pid || fail "stopping the second port ended the first's bot"
echo "ok"
