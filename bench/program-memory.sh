#!/usr/bin/env bash
# The running program's memory over a scripted session: `journal-gen --folder` of N records in a
# git repository, the program under Xvfb (1400x900) with Qt Quick's software renderer and a
# settings folder with the terms accepted. It samples the resident set (VmRSS, and the peak VmHWM)
# once the register is shown, after every section in the sidebar was visited (and each of
# Reflect's tabs), after a search typed into the register's box, and after the first and the twentieth of 20 edits (a click on the
# status mark of the first row shown, each written and committed). Sections and tabs are reached
# by clicks where the window places them at this size. Each sample is taken once the
# resident set stays within 1 MB for three seconds in a row (at most SETTLE_SECONDS).
#
#   BUILD_DIR=build-release bench/program-memory.sh
#
# Settings: N (100000), BUILD_DIR (build-release), DISPLAY_NUMBER (97), SETTLE_SECONDS (60),
# SEARCH ("groceries market"), SHOTS (a folder for a screenshot at each step, to check the clicks). Prints one line per step: the step, VmRSS and VmHWM in MB
# (thousands of kB, as bench/README.md gives them). Needs Xvfb and xdotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-build-release}"
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
records="${N:-100000}"
display=":${DISPLAY_NUMBER:-97}"
settle_seconds="${SETTLE_SECONDS:-60}"
search="${SEARCH:-groceries market}"

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
# Each step may fail (a process killed answers its wait with a non-zero status) without ending
# the cleanup early under `set -e`, which left the virtual display running and the folder behind.
cleanup() {
  local pid
  for pid in "$program_pid" "$xvfb_pid"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

"$build_dir/bench/journal-gen" --folder "$work/books" "$records"
git -C "$work/books" init -q
git -C "$work/books" add -A
git -C "$work/books" -c user.name=bench -c user.email=bench@localhost commit -qm "Generated"
mkdir -p "$work/home/.config/quintavel"
printf '{"TermsAccepted": true}\n' > "$work/home/.config/quintavel/config.json"

Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY="$display"
HOME="$work/home" QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work" \
  "$build_dir/src/Desktop/quintavel" "$work/books" >"$work/program.log" 2>&1 &
program_pid=$!

field_mb() { awk -v name="$1:" '$1 == name { printf "%.1f", $2 / 1000 }' "/proc/$program_pid/status"; }
kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$program_pid/status"; }

# Waits until the resident set stays within 1 MB for three one-second samples in a row.
settle() {
  local last
  last="$(kb)"
  local steady=0
  for ((i = 0; i < settle_seconds && steady < 3; i++)); do
    sleep 1
    local now
    now="$(kb)"
    if ((now - last < 1000 && last - now < 1000)); then steady=$((steady + 1)); else steady=0; fi
    last="$now"
  done
}

report() {
  settle
  if [[ -n "${SHOTS:-}" ]]; then
    mkdir -p "$SHOTS"
    xwd -root | convert xwd:- "$SHOTS/${1// /-}.png"
  fi
  printf '%-28s VmRSS %7s MB   VmHWM %7s MB\n' "$1" "$(field_mb VmRSS)" "$(field_mb VmHWM)"
}

# The register is shown once the journal has loaded.
for ((i = 0; i < 120; i++)); do
  grep -q "Journal loaded" "$work/program.log" && break
  sleep 1
done
report "register, $records records"

# Where the window lays out its sidebar and Reflect's tabs at this size.
click() {
  xdotool mousemove "$1" "$2" click 1
  sleep 3
}
click 55 94    # Plan
click 69 168   # Accounts
click 63 205   # Reflect: net worth, then each tab
for tab in 370 460 583 720 805 900; do click "$tab" 28; done
click 58 243   # Rules
click 57 280   # Sync
click 63 316   # History
click 66 353   # Settings
click 66 132   # Records
report "every section visited"

click 1088 34  # the register's search box
xdotool type --delay 30 "$search"
report "a search"

# The first row's status mark, below the search's banner.
for ((edit = 1; edit <= 20; edit++)); do
  xdotool mousemove 235 222 click 1
  sleep 1.5
  if ((edit == 1)); then
    report "1 edit"
    first_kb="$(kb)"
  fi
done
report "20 edits"
awk -v first="$first_kb" -v now="$(kb)" 'BEGIN { printf "held_ratio (20 edits over 1): %.3f\n", now / first }'
commits="$(git -C "$work/books" rev-list --count HEAD)"
echo "commits after the edits: $commits (the generated one and one per edit)"
