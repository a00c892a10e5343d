#!/usr/bin/env bash
# How often the window's process wakes up: the context switches of all its threads over SECONDS,
# read from /proc outside the process, per second (and per reading sent while streaming).
# Voluntary switches are the wake-ups (a thread that blocks and is woken again); nonvoluntary
# ones (a thread pushed off a processor) are printed beside them.
#
#   bench/window-wakeups.sh MODE SECONDS [BUILD_DIR...]
#
# MODE is one of
#   idle    the window started, no simulator, nothing connected;
#   quiet   "COM Connect" pressed on a pseudo-terminal where the meter sends nothing (the
#           simulator at one reading in 1000 s, its one reading sent before the measurement);
#   RATE    the simulator streaming RATE readings per second, "COM Connect" pressed.
# Each BUILD_DIR (default: METERLINK_BUILD_DIR, or build) gets an Xvfb, a simulator and a window
# of its own; all are started together and measured over the same seconds, so that a change can
# be set beside the build before it. One line per build. "yardstick:BUILD_DIR" stands for the
# least a Qt window can do with the same line (bench/minimal_window --follow: the port read as
# bytes arrive, each reading shown in a label), which is the floor of any Qt window on X.
#
# Environment: WINDOW_WAKEUPS_SCRIPT the simulator's script (default dcv), WINDOW_WAKEUPS_WARMUP
# seconds between connecting and measuring (default 5), WINDOW_WAKEUPS_THREADS=1 also prints
# each thread's voluntary switches per second.
set -euo pipefail

usage() {
    echo "usage: bench/window-wakeups.sh idle|quiet|RATE SECONDS [BUILD_DIR...]" >&2
    exit 2
}
mode=${1:-}
seconds=${2:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    usage
fi
case "$mode" in
    idle | quiet) rate="" ;;
    *)
        [[ "$mode" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
        rate=$mode
        ;;
esac
shift 2
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("${METERLINK_BUILD_DIR:-build}")

script=${WINDOW_WAKEUPS_SCRIPT:-dcv}
warmup=${WINDOW_WAKEUPS_WARMUP:-5}
cd "$(dirname "$0")/.."
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "window-wakeups: $tool is not installed" >&2; exit 1; }
done
meterlinks=() metersims=() window_args=()
for build in "${builds[@]}"; do
    if [[ "$build" == yardstick:* ]]; then
        build=${build#yardstick:}
        meterlink=$(realpath -m "$build/bench/minimal_window")
        window_args+=(--follow)
    else
        meterlink=$(realpath -m "$build/src/meterlink")
        window_args+=("")
    fi
    metersim=$(realpath -m "$build/tools/metersim/metersim")
    for program in "$meterlink" "$metersim"; do
        [ -x "$program" ] || { echo "window-wakeups: $program is not built" >&2; exit 1; }
    done
    meterlinks+=("$meterlink")
    metersims+=("$metersim")
done

top=$(mktemp -d "${TMPDIR:-/tmp}/meterlink-wakeups.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2> /dev/null || true
    done
    wait 2> /dev/null || true
    rm -rf "$top"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "window-wakeups: $1" >&2
    [ -z "${2:-}" ] || sed 's/^/  /' "$2" >&2
    exit 1
}

# Each build's own X server: Xvfb picks a free display number itself and writes it to the file.
displays=()
for i in "${!builds[@]}"; do
    work=$top/$i
    mkdir -p "$work"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" \
        > "$work/xvfb.log" 2>&1 &
    pids+=($!)
done
for i in "${!builds[@]}"; do
    work=$top/$i
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start" "$work/xvfb.log"
    display=":$(head -n 1 "$work/display")"
    x_up=0
    for _ in $(seq 1 50); do
        if DISPLAY=$display xdotool getmouselocation > /dev/null 2>&1; then
            x_up=1
            break
        fi
        sleep 0.1
    done
    [ "$x_up" = 1 ] || fail "the X server on $display does not answer; its output:" "$work/xvfb.log"
    displays+=("$display")
done

# The simulators, then the windows. Idle, the window is pointed at a line that is not there.
if [ "$mode" != idle ]; then
    for i in "${!builds[@]}"; do
        work=$top/$i
        "${metersims[$i]}" --rate "${rate:-0.001}" --script "$script" --link "$work/line" \
            --verbose > "$work/frames" 2> /dev/null &
        pids+=($!)
    done
    for i in "${!builds[@]}"; do
        work=$top/$i
        for _ in $(seq 1 100); do
            [ -e "$work/line" ] && break
            sleep 0.1
        done
        [ -e "$work/line" ] || fail "the simulator did not start"
    done
fi
window_pids=()
for i in "${!builds[@]}"; do
    work=$top/$i
    mkdir -m 700 "$work/runtime"
    DISPLAY=${displays[$i]} XDG_RUNTIME_DIR=$work/runtime XDG_STATE_HOME=$work/state \
        QT_QPA_PLATFORM=xcb METERLINK_COM1="$work/line" "${meterlinks[$i]}" ${window_args[$i]} \
        > "$work/meterlink.log" 2>&1 &
    window_pids+=($!)
    pids+=($!)
done

holds_line() {
    local tty fd
    tty=$(readlink -f "$top/$1/line") || return 1
    for fd in /proc/"${window_pids[$1]}"/fd/*; do
        [ "$(readlink "$fd" 2> /dev/null)" = "$tty" ] && return 0
    done
    return 1
}

wids=()
for i in "${!builds[@]}"; do
    wid=""
    for _ in $(seq 1 100); do
        wid=$(DISPLAY=${displays[$i]} xdotool search --onlyvisible --pid "${window_pids[$i]}" \
            2> /dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || fail "the window of ${builds[$i]} did not appear; its output:" \
        "$top/$i/meterlink.log"
    wids+=("$wid")
done

# Press "COM Connect" (the client area's 84,3 94x25, below the menu bar), then move the pointer
# out of the window, so that no hover effect repaints a button.
sleep 1
for i in "${!builds[@]}"; do
    export DISPLAY=${displays[$i]}
    if [ "$mode" != idle ]; then
        connected=0
        for y in 40 36 44 32 48 28 52; do
            xdotool mousemove --window "${wids[$i]}" 131 "$y" click 1
            sleep 1.5
            if holds_line "$i"; then
                connected=1
                break
            fi
        done
        [ "$connected" = 1 ] || fail "could not press COM Connect in ${builds[$i]}"
    fi
    xdotool mousemove 1000 760
done
unset DISPLAY
sleep "$warmup"

# Every thread's switch counts, read every second: a thread that ends takes its counts with it,
# so an ended thread counts with the last ones read (only its last second is missed). A thread
# born during the run counts from zero. Bash builtins alone, so that the reading costs little.
declare -A first_v=() first_n=() last_v=() last_n=()
read_counts() {
    local i f tid line v n lines
    for i in "${!builds[@]}"; do
        for f in /proc/"${window_pids[$i]}"/task/*/status; do
            tid=${f%/status}
            tid=${tid##*/}
            mapfile -t lines < "$f" 2> /dev/null || continue
            v="" n=""
            for line in "${lines[@]}"; do
                case $line in
                    voluntary_ctxt_switches:*) v=${line##*[[:space:]]} ;;
                    nonvoluntary_ctxt_switches:*) n=${line##*[[:space:]]} ;;
                esac
            done
            if [ -z "$v" ] || [ -z "$n" ]; then
                continue
            fi
            last_v[$i:$tid]=$v
            last_n[$i:$tid]=$n
        done
    done
}
sent() { [ -e "$top/$1/frames" ] && { grep -c '^A' "$top/$1/frames" || true; } || echo 0; }

s0=()
for i in "${!builds[@]}"; do
    s0+=("$(sent "$i")")
done
start=$(date +%s%N)
read_counts
for key in "${!last_v[@]}"; do
    first_v[$key]=${last_v[$key]}
    first_n[$key]=${last_n[$key]}
done
finish=$((start + seconds * 1000000000))
while :; do
    now=$(date +%s%N)
    [ "$now" -ge "$finish" ] && break
    left=$(((finish - now) / 1000000))
    if [ "$left" -ge 1000 ]; then
        sleep 1
    else
        sleep "$(printf '0.%03d' "$left")"
    fi
    read_counts
done
end=$(date +%s%N)
s1=()
for i in "${!builds[@]}"; do
    s1+=("$(sent "$i")")
done

for i in "${!builds[@]}"; do
    kill -0 "${window_pids[$i]}" 2> /dev/null || fail "the window of ${builds[$i]} ended early" \
        "$top/$i/meterlink.log"
    if [ "$mode" != idle ]; then
        holds_line "$i" || fail "the window of ${builds[$i]} let go of the line"
    fi
done

wall_ns=$((end - start))
for i in "${!builds[@]}"; do
    v=0 n=0 threads=0
    for key in "${!last_v[@]}"; do
        [ "${key%%:*}" = "$i" ] || continue
        threads=$((threads + 1))
        v=$((v + last_v[$key] - ${first_v[$key]:-0}))
        n=$((n + last_n[$key] - ${first_n[$key]:-0}))
        if [ "${WINDOW_WAKEUPS_THREADS:-}" = 1 ]; then
            tid=${key#*:}
            comm=$(cat "/proc/${window_pids[$i]}/task/$tid/comm" 2> /dev/null || echo "(ended)")
            awk -v d="$((last_v[$key] - ${first_v[$key]:-0}))" -v ns="$wall_ns" -v t="$tid" \
                -v c="$comm" 'BEGIN { printf "  thread %s %-16s %8.2f voluntary/s\n", t, c, d / ns * 1e9 }'
        fi
    done
    awk -v v="$v" -v n="$n" -v ns="$wall_ns" -v readings="$((s1[i] - s0[i]))" -v mode="$mode" \
        -v threads="$threads" -v build="${builds[$i]}" 'BEGIN {
            wall = ns / 1e9
            line = sprintf("%-6s voluntary %8.2f/s", mode, v / wall)
            if (mode != "idle" && mode != "quiet")
                line = line sprintf(" (%6.2f per reading, %d sent)",
                                    readings > 0 ? v / readings : 0, readings)
            else if (readings > 0)
                line = line sprintf(" (%d readings sent)", readings)
            printf "%s, nonvoluntary %6.2f/s, %d threads, %.1f s  %s\n",
                   line, n / wall, threads, wall, build
        }'
done
