#!/usr/bin/env bash
# Two scripts/run starts against one local server, in a private home on a free loopback port:
# the second start says the host runs already and leaves the first one's servers and its
# messenger's connection alone; a --temp run beside it uses the running servers and leaves them
# too; the first run's end stops the servers and removes their folder.
#   run_twice.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
tmp="$(mktemp -d)"
first=""
fail() {
    echo "FAIL: $*" >&2
    for log in "$tmp"/*.log; do echo "--- $log" >&2; cat "$log" >&2; done
    exit 1
}
cleanup() {
    if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then
        host="$(head -n 1 "$XDG_RUNTIME_DIR/ardovan.lock" 2>/dev/null || true)"
        [ -n "$host" ] && kill "$host" 2>/dev/null
        wait "$first" 2>/dev/null
    fi
    "$src/scripts/local-server" stop "$build" >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/home" "$tmp/tmp" "$tmp/runtime"
# ngircd started as root runs as "nobody", which must reach the server folder under TMPDIR.
chmod 755 "$tmp" "$tmp/tmp"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" TMPDIR="$tmp/tmp" XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_DATA_HOME="$tmp/home/.local/share" XDG_RUNTIME_DIR="$tmp/runtime"
export ARDOVAN_BUILD_DIR="$build" ARDOVAN_SKIP_BUILD=1 QT_QPA_PLATFORM=offscreen DISPLAY=:none
unset WAYLAND_DISPLAY ARDOVAN_HOME TELVORA_HOME ARDOVAN_NO_LOCAL_SERVER
# shellcheck source=script_helpers.sh
. "$(dirname "$0")/script_helpers.sh"
# Free ports for the server and the bot's look-up service: another server on this machine
# (a real run, another test) must not make this one fail.
ARDOVAN_LOCAL_IRC_PORT="$(freeport)"
ARDOVAN_LOCAL_LOOKUP_PORT="$(freeport)"
export ARDOVAN_LOCAL_IRC_PORT ARDOVAN_LOCAL_LOOKUP_PORT
serverdir="$TMPDIR/ardovan-local-irc-$(id -u)-$ARDOVAN_LOCAL_IRC_PORT"
alive() { [ -f "$serverdir/$1" ] && kill -0 "$(cat "$serverdir/$1")" 2>/dev/null; }
host_up() { # runtime folder
    local pid
    pid="$(head -n 1 "$1/ardovan.lock" 2>/dev/null)" && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$ARDOVAN_LOCAL_IRC_PORT") 2>/dev/null; }
# The socket inode of the established connection from process $1 to the IRC port; fails when
# there is none.
irc_connection() {
    local fd inode want
    want="$(printf ':%04X' "$ARDOVAN_LOCAL_IRC_PORT")"
    for fd in /proc/"$1"/fd/*; do
        inode="$(readlink "$fd" 2>/dev/null)" || continue
        case "$inode" in socket:\[*\]) inode="${inode#socket:[}" && inode="${inode%]}" ;; *) continue ;; esac
        if awk -v i="$inode" -v p="$want" \
            '$10 == i && $4 == "01" && substr($3, length($3) - 4) == p { f = 1 } END { exit !f }' \
            /proc/net/tcp /proc/net/tcp6; then
            echo "$inode"
            return 0
        fi
    done
    return 1
}
connected() { irc_connection "$1" >/dev/null; }

# The first run's messenger talks to the server on this port.
mkdir -p "$XDG_DATA_HOME/ardovan/Telvora/System"
sed "s/^Port=.*/Port=$ARDOVAN_LOCAL_IRC_PORT/" "$src/resources/Telvora/System/defaults.ini" \
    >"$XDG_DATA_HOME/ardovan/Telvora/System/defaults.ini"
"$src/scripts/run" >"$tmp/first.log" 2>&1 &
first=$!
waitfor 30 host_up "$XDG_RUNTIME_DIR" || fail "the first host did not start"
firsthost="$(head -n 1 "$XDG_RUNTIME_DIR/ardovan.lock")"
waitfor 20 connected "$firsthost" || fail "the first messenger did not connect"
link="$(irc_connection "$firsthost")"
waitfor 10 alive servicebot.pid || fail "the first run started no service bot"
alive ngircd.pid || fail "the first run started no IRC server"
server="$(cat "$serverdir/ngircd.pid")"
bot="$(cat "$serverdir/servicebot.pid")"

# A second run in the same home.
"$src/scripts/run" >"$tmp/second.log" 2>&1
[ $? -ne 0 ] || fail "the second run reported success"
grep -q "Ardovan is already running" "$tmp/second.log" || fail "the second run did not say why it ended"
kill -0 "$server" 2>/dev/null && kill -0 "$bot" 2>/dev/null || fail "the second run stopped the servers"
host_up "$XDG_RUNTIME_DIR" || fail "the first host ended"
[ "$(irc_connection "$firsthost")" = "$link" ] || fail "the first messenger lost its connection"

# A --temp run beside it: its own host, the running servers.
"$src/scripts/run" --temp >"$tmp/temp.log" 2>&1 &
temprun=$!
templock() { ls "$TMPDIR"/tmp.*/runtime/ardovan.lock >/dev/null 2>&1; }
waitfor 30 templock || fail "the --temp host did not start"
temphost="$(head -n 1 "$TMPDIR"/tmp.*/runtime/ardovan.lock)"
waitfor 10 kill -0 "$temphost" || fail "the --temp host is gone"
waitfor 20 connected "$temphost" || fail "the --temp messenger did not reach the running server"
kill "$temphost"
wait "$temprun"
grep -q "another run started" "$tmp/temp.log" || fail "the --temp run did not use the running server"
kill -0 "$server" 2>/dev/null && kill -0 "$bot" 2>/dev/null || fail "the --temp run stopped the servers"
port_open || fail "the IRC server no longer answers"
[ "$(irc_connection "$firsthost")" = "$link" ] || fail "the first messenger lost its connection"

# The first run's end stops what it started and removes its folder.
kill "$(head -n 1 "$XDG_RUNTIME_DIR/ardovan.lock")"
wait "$first"
first=""
gone() { ! kill -0 "$server" 2>/dev/null && ! kill -0 "$bot" 2>/dev/null; }
waitfor 5 gone || fail "the first run left its servers running"
[ ! -e "$serverdir" ] || fail "the server folder stayed: $(ls -la "$serverdir")"
echo "ok"
