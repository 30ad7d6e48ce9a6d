# Helpers of the script tests (sourced).

# A port free on the loopback address now.
freeport() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Runs the command until it succeeds, for at most the given seconds: waitfor SECONDS COMMAND...
waitfor() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}
