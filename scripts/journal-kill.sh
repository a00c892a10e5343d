#!/usr/bin/env bash
# What a kill -9 costs: the simulator streams RATE readings a second (default 70, about what a
# 9600 bit/s line carries) into meterlog, which is killed with SIGKILL after 2 to 6 s, KILLS
# times (default 20), once with --json and once without. Each run's journal is recovered with
# meterlog --recover and set beside the readings the simulator had sent by the kill and, with
# --json, the rows meterlog had shown as recorded.
#
#   scripts/journal-kill.sh [BUILD_DIR] [KILLS] [RATE]
#
# Prints one line per kill and a summary per mode; exits 1 when a kill lost more rows than
# one second of readings, or a row shown as recorded.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
kills=${2:-20}
rate=${3:-70}
meterlog=$build/tools/meterlog/meterlog
metersim=$build/tools/metersim/metersim
for program in "$meterlog" "$metersim"; do
    [ -x "$program" ] || { echo "$program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
sim=""
log=""
cleanup() {
    [ -n "$log" ] && kill -9 "$log" 2>/dev/null || true
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failed=0
for mode in json plain; do
    total_sent=0 total_shown=0 total_recovered=0 worst=0 shown_lost=0
    for ((i = 1; i <= kills; i++)); do
        run=$work/$mode-$i
        mkdir -p "$run"
        "$metersim" --rate "$rate" --script dcv --start-with-lf --verbose >"$run/sim.out" 2>/dev/null &
        sim=$!
        for _ in $(seq 100); do
            [ -s "$run/sim.out" ] && break
            sleep 0.05
        done
        pty=$(head -n 1 "$run/sim.out")
        json=()
        [ "$mode" = json ] && json=(--json)
        XDG_STATE_HOME=$run/state "$meterlog" --port "$pty" "${json[@]}" >"$run/json" 2>"$run/err" &
        log=$!
        # Not the shell's job any more: it would report the kill.
        disown "$log"
        sleep "$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.2f", 2 + 4 * rand() }')"
        kill -9 "$log"
        sent=$(($(wc -l <"$run/sim.out") - 1))
        while kill -0 "$log" 2>/dev/null; do sleep 0.01; done
        log=""
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
        sim=""

        shown=$(grep -c '"recorded":true' "$run/json" || true)
        recovered=0
        journal=$(find "$run/state/meterlink" -name '*.journal' 2>/dev/null | head -n 1)
        if [ -n "$journal" ] && "$meterlog" --recover "$journal" "$run/rows.txt" 2>"$run/recover.err"; then
            recovered=$(($(wc -l <"$run/rows.txt") - 1))
        fi
        lost=$((sent - recovered))
        ((lost > worst)) && worst=$lost
        if [ "$mode" = json ] && ((shown > recovered)); then
            shown_lost=$((shown_lost + shown - recovered))
        fi
        printf '%-5s kill %2d: sent %5d  shown %5d  recovered %5d  not recovered %3d\n' \
            "$mode" "$i" "$sent" "$shown" "$recovered" "$lost"
        total_sent=$((total_sent + sent))
        total_shown=$((total_shown + shown))
        total_recovered=$((total_recovered + recovered))
    done
    printf '%-5s total: sent %d, shown %d, recovered %d; at most %d not recovered in one kill' \
        "$mode" "$total_sent" "$total_shown" "$total_recovered" "$worst"
    printf ' (%.2f s of readings); rows shown as recorded and lost: %d\n' \
        "$(awk -v n="$worst" -v r="$rate" 'BEGIN { print n / r }')" "$shown_lost"
    if ((worst > rate || shown_lost > 0)); then
        failed=1
    fi
done
exit $failed
