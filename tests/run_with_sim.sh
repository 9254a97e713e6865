#!/usr/bin/env bash
# Runs a test command against a fresh plcwire-sim control server:
#   run_with_sim.sh SIM_BINARY TEST_COMMAND [ARGS...]
# Starts "SIM_BINARY --control 0 --exit-with-parent", reads its "ready control=<port>"
# line, exports PLCWIRE_SIM_CONTROL=127.0.0.1:<port> (Wine passes it on to Windows
# programs), runs the test command, stops the simulator and exits with the test command's
# status. Should this script itself be killed, the simulator ends with it.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 SIM_BINARY TEST_COMMAND [ARGS...]" >&2
    exit 2
fi
sim=$1
shift

coproc SIM { exec "$sim" --control 0 --exit-with-parent; }
sim_pid=$SIM_PID
sim_out=${SIM[0]}

stop_sim() {
    if kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The ready line comes as soon as the control port is bound; the time-out only guards
# against a simulator that dies or hangs before it.
if ! IFS= read -r -t 30 line <&"$sim_out"; then
    echo "$0: $sim printed no ready line" >&2
    exit 1
fi
case $line in
    "ready control="*) port=${line#ready control=} ;;
    *)
        echo "$0: unexpected first line from $sim: $line" >&2
        exit 1
        ;;
esac
export PLCWIRE_SIM_CONTROL="127.0.0.1:$port"

"$@"
status=$?
stop_sim
trap - EXIT
exit "$status"
