#!/usr/bin/env bash
# The folder direction check must refuse a tree with an include against the direction, and
# name the file, and pass the same tree once the include is gone.
set -uo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")" && printf '%s\n' "$2" >"$tree/$1"; }

# A tree whose includes all point down.
put platform/hub/Hub.h '#pragma once'
put messenger/core/Context.h '#include "platform/hub/Hub.h"'
put messenger/irc/Serv.h '#include "messenger/core/Context.h"'
put messenger/chat/Window.h '#include "messenger/irc/Serv.h"'
put messenger/main/Root.cpp '#include "messenger/chat/Window.h"'
put host/core/HostContext.h '#include "host/net/Client.h"'
put host/net/Client.h '#include "platform/hub/Hub.h"'
put host/shell/Main.cpp '#include "host/popups/About.h"'
put host/popups/About.h '#include "host/core/HostContext.h"'
if ! bash "$check" "$tree" >/dev/null; then
    echo "FAIL: a tree whose includes all point down was refused"
    exit 1
fi

status=0
# Each wrong include on its own: the check fails and names the file.
expect_refused() {
    local file="$1" include="$2"
    local saved
    saved="$(cat "$tree/$file" 2>/dev/null || true)"
    put "$file" "#include \"$include\""
    if out="$(bash "$check" "$tree")"; then
        echo "FAIL: $file including $include was let through"
        status=1
    elif ! grep -q "^$file: includes \"$include\"" <<<"$out"; then
        echo "FAIL: the refusal of $file does not name it: $out"
        status=1
    fi
    if [ -n "$saved" ]; then put "$file" "$saved"; else rm -f "$tree/$file"; fi
}
expect_refused messenger/core/Context.h messenger/chat/Window.h  # core below the windows
expect_refused messenger/irc/Serv.h messenger/main/Root.h        # protocol below the root
expect_refused messenger/chat/Window.h messenger/panels/List.h   # windows side by side
expect_refused messenger/mail/Mail.h messenger/chat/Window.h
expect_refused host/popups/About.h host/shell/Main.h             # a window knowing the shell
expect_refused host/core/HostContext.h host/popups/About.h
expect_refused host/tools/Tool.h host/apcheck/Check.h
expect_refused host/net/Client.h host/core/HostContext.h
expect_refused platform/hub/Hub.h messenger/core/Context.h        # platform below everything
expect_refused messenger/chat/Window.h host/core/HostContext.h   # the two programs apart
[ "$status" = 0 ] && echo "ok: every wrong include was refused"
exit "$status"
