#!/usr/bin/env bash
# The running program's start to the register's rows on screen, beside `journal-load` of the same
# journal: `journal-gen --folder` of N records committed in a git repository, the program under
# Xvfb (1400x900) with Qt Quick's software renderer and a settings folder with the terms accepted
# and the journal as the last one opened. Each run starts the program with
# QUINTAVEL_STARTUP_TIMING set, which has it say each step of its start with the milliseconds
# since the process started, up to the first frame that draws a register row; the program is
# then ended. The runs of the program and of `journal-load` alternate.
#
#   BUILD_DIR=build-release bench/program-startup.sh
#
# Settings: N (1000000), RUNS (5), BUILD_DIR (build-release), DISPLAY_NUMBER (96), TIMEOUT
# (seconds for one start, 120), BOOKS (an existing journal folder to use instead of a generated
# one), PROGRAMS (the programs to start in turn in each run, by default the build's; each is
# reported apart), OPENS (0), SETTLE (5). Prints every step of every run, then each run's rows-shown time over the median
# `journal-load` time. With OPENS set, each start is followed by that many opens of the journal
# from the open-journal menu (clicked with xdotool), each said with the UI thread's stalls longer
# than 50 ms from the click on the journal to SETTLE seconds (5) after its load was announced and
# the longest of them. Needs Xvfb (and xdotool for OPENS).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-build-release}"
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
records="${N:-1000000}"
runs="${RUNS:-5}"
display=":${DISPLAY_NUMBER:-96}"
timeout_seconds="${TIMEOUT:-120}"
opens="${OPENS:-0}"
settle_seconds="${SETTLE:-5}"

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

books="${BOOKS:-}"
if [[ -z "$books" ]]; then
  books="$work/books"
  "$build_dir/bench/journal-gen" --folder "$books" "$records"
  git -C "$books" init -q
  git -C "$books" add -A
  git -C "$books" -c user.name=bench -c user.email=bench@localhost commit -qm "Generated"
fi
mkdir -p "$work/home/.config/quintavel"
printf '{"TermsAccepted": true, "RecentJournals": [{"$type": "local", "Path": "%s"}]}\n' \
  "$books/main.journal" > "$work/home/.config/quintavel/config.json"

Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY="$display"

read -r -a programs <<<"${PROGRAMS:-$build_dir/src/Desktop/quintavel}"
load_ms=()
declare -A shown_ms
declare -A open_stall_ms

# Opens the journal again from the open-journal menu in the sidebar (the first of the recent
# journals, this one) and says the stalls that followed the click on it; the longest goes to
# open_stall_ms[run,program,open].
open_from_menu() {
  local log="$1" key="$2" before announced
  xdotool mousemove 80 419 click 1
  sleep 1.5
  before="$(wc -l <"$log")"
  announced="$(grep -c "journal load announced" "$log" || true)"
  xdotool mousemove 270 449 click 1
  for ((i = 0; i < timeout_seconds * 10; i++)); do
    (($(grep -c "journal load announced" "$log" || true) > announced)) && break
    sleep 0.1
  done
  sleep "$settle_seconds"
  local stalls
  stalls="$(tail -n +"$((before + 1))" "$log" | awk '/^Stall:/ { print $2 }')"
  echo "    open ${key##*,}: stalls (ms): ${stalls//$'\n'/ }"
  open_stall_ms[$key]="$(printf '%s\n' 0 $stalls | sort -n | tail -1)"
}
for ((run = 1; run <= runs; run++)); do
  # journal-load says its load time on the standard error.
  load="$("$build_dir/bench/journal-load" "$books/main.journal" 2>&1 >/dev/null |
    awk '/^load time:/ { print $3 }')"
  load_ms+=("$load")
  echo "run $run: journal-load $load ms"
  for ((p = 0; p < ${#programs[@]}; p++)); do
    log="$work/program-$run-$p.log"
    HOME="$work/home" QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work" \
      QUINTAVEL_STARTUP_TIMING=1 "${programs[$p]}" >"$log" 2>&1 &
    program_pid=$!
    for ((i = 0; i < timeout_seconds * 10; i++)); do
      grep -q "register rows shown" "$log" && break
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
    echo "  ${programs[$p]}"
    grep "^Start-up:" "$log" | sed 's/^/    /'
    if grep -q "register rows shown" "$log"; then
      for ((o = 1; o <= opens; o++)); do open_from_menu "$log" "$run,$p,$o"; done
    fi
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
    shown="$(awk '/^Start-up: register rows shown at/ { print $(NF - 1) }' "$log")"
    shown_ms[$run,$p]="${shown:-none}"
  done
done

median_load="$(printf '%s\n' "${load_ms[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
echo "journal-load median: $median_load ms (runs: ${load_ms[*]})"
for ((p = 0; p < ${#programs[@]}; p++)); do
  echo "${programs[$p]}:"
  for ((run = 1; run <= runs; run++)); do
    shown="${shown_ms[$run,$p]}"
    if [[ "$shown" == none ]]; then
      echo "  run $run: no rows shown within ${timeout_seconds} s"
    else
      awk -v shown="$shown" -v load="$median_load" -v run="$run" \
        'BEGIN { printf "  run %d: rows shown at %.0f ms, %.2fx journal-load\n", run, shown, shown / load }'
    fi
    for ((o = 1; o <= opens; o++)); do
      echo "    open $o from the menu: longest stall ${open_stall_ms[$run,$p,$o]:-none} ms"
    done
  done
done
