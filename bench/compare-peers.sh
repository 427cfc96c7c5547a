#!/usr/bin/env bash
# Times journal-load (the program's reader) against `hledger stats` and `ledger bal` on generated
# journals of each shape and layout, and prints a table of the median wall times, journal-load's
# median processor time (it reads on every core, the peers on one) and the peak memory (largest
# resident set) of each tool.
#
#   BUILD_TYPE=Release BUILD_DIR=build-release scripts/build
#   BUILD_DIR=build-release bench/compare-peers.sh
#
# Settings (environment): SIZES (transaction counts, default "10000 100000 1000000"), SHAPES
# (journal-gen's shapes: "plain" for date, payee and two postings in one currency, "generated" for
# its default with prices, costs, tags and virtual postings; default "plain generated"), LAYOUTS
# ("file" for one file, "folder" for the folder the program keeps: main.journal with the
# directives, including includes/<year>.journal; default "file folder"), RUNS (runs
# per tool, size and shape, default 3), PEER_TIMEOUT (seconds one run of a tool may take before it
# is stopped and the tool skipped for larger sizes of that shape, default 300), SEED (default 1).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build-release}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
sizes="${SIZES:-10000 100000 1000000}"
shapes="${SHAPES:-plain generated}"
layouts="${LAYOUTS:-file folder}"
runs="${RUNS:-3}"
cap="${PEER_TIMEOUT:-300}"
seed="${SEED:-1}"

# hledger refuses non-ASCII text under a locale that is not UTF-8.
export LC_ALL=C.UTF-8

gen="$build_dir/bench/journal-gen"
load="$build_dir/bench/journal-load"
for tool in "$gen" "$load"; do
  [[ -x "$tool" ]] || { echo "missing $tool: build first (see the top of this script)" >&2; exit 1; }
done
for peer in hledger ledger; do
  command -v "$peer" >/dev/null || { echo "missing $peer: run scripts/bootstrap" >&2; exit 1; }
done
# GNU time reports the peak memory (the shell's `time` keyword cannot).
gnu_time=/usr/bin/time
[[ -x "$gnu_time" ]] || { echo "missing $gnu_time: run scripts/bootstrap" >&2; exit 1; }
for shape in $shapes; do
  case "$shape" in plain | generated) ;; *)
    echo "SHAPES: unknown shape \"$shape\" (plain or generated)" >&2; exit 2 ;;
  esac
done
for layout in $layouts; do
  case "$layout" in file | folder) ;; *)
    echo "LAYOUTS: unknown layout \"$layout\" (file or folder)" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# RUNS runs of the command: prints "SECONDS CPU MEGABYTES", the median wall time, the median
# processor time (user and system) and the largest peak resident set of the runs; "timeout - -"
# when one run exceeds the cap, "failed - -" when one fails.
measure() {
  local times=() cpus=() peak=0 start end status rss
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    status=0
    timeout "$cap" "$gnu_time" -f "%U %S %M" -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" ||
      status=$?
    end=$EPOCHREALTIME
    if ((status == 124)); then
      echo timeout - -
      return
    elif ((status != 0)); then
      echo "failed: $* (exit $status): $(head -c 300 "$work/stderr")" >&2
      echo failed - -
      return
    fi
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    # The last line: GNU time puts a note on the lines before it when the command failed.
    read -r user sys rss <<<"$(tail -n 1 "$work/rss")"
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
    if [[ $rss =~ ^[0-9]+$ ]] && ((rss > peak)); then peak=$rss; fi
  done
  local median cpu
  median="$(printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }')"
  cpu="$(printf '%s\n' "${cpus[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] }')"
  awk -v t="$median" -v c="$cpu" -v kb="$peak" 'BEGIN { printf "%s %s %.1f\n", t, c, kb / 1024 }'
}

# Whether journal-load's totals equal hledger's (zero balances left out: hledger hides them).
totals_agree() {
  local file=$1
  "$load" "$file" 2>/dev/null |
    awk -F'\t' '$3 + 0 != 0 { printf "%s\t%s\t%.6f\n", $1, $2, $3 }' | sort >"$work/ours"
  hledger -f "$file" bal --flat --no-total -O csv --layout=bare |
    awk 'NR > 1' |
    sed -E 's/^"(.*)","(.*)","(.*)"$/\1\t\2\t\3/' |
    awk -F'\t' '$3 + 0 != 0 { printf "%s\t%s\t%.6f\n", $1, $2, $3 }' | sort >"$work/theirs"
  cmp -s "$work/ours" "$work/theirs"
}

# `ratio A B`: A / B as "12.3x"; "-" when either is not a figure.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.*fx", (a / b < 1 ? 2 : 1), a / b
    else printf "-"
  }'
}

row='%-9s %-6s %9s %6s | %8s %8s %8s %8s %8s %8s | %8s %8s %8s %8s\n'
printf "$row" shape layout records size "load s" "cpu s" "hledger" "ledger" "hl/ours" "led/ours" \
  "load MB" "hledger" "ledger" "ours/led"

first="${sizes%% *}"
declare -A skip=()
for n in $sizes; do
  for shape in $shapes; do
    for layout in $layouts; do
      flag=()
      [[ $shape == plain ]] && flag=(--plain)
      if [[ $layout == file ]]; then
        file="$work/$shape-$n.journal"
        "$gen" "${flag[@]}" "$n" "$seed" >"$file"
        size="$(du -h "$file" | cut -f1)"
      else
        rm -rf "$work/$shape-$n"
        "$gen" --folder "$work/$shape-$n" "${flag[@]}" "$n" "$seed"
        file="$work/$shape-$n/main.journal"
        size="$(du -sh "$work/$shape-$n" | cut -f1)"
      fi
      read -r ours_t ours_c ours_m <<<"$(measure "$load" "$file")"
      times=() memory=()
      for peer in hledger ledger; do
        if [[ -n "${skip[$peer-$shape-$layout]:-}" ]]; then
          times+=(skipped) memory+=(-)
          continue
        fi
        if [[ $peer == hledger ]]; then
          read -r t c m <<<"$(measure hledger -f "$file" stats)"
        else
          read -r t c m <<<"$(measure ledger -f "$file" bal)"
        fi
        [[ $t == timeout || $t == failed ]] && skip[$peer-$shape-$layout]=1
        times+=("$t") memory+=("$m")
      done
      printf "$row" "$shape" "$layout" "$n" "$size" "$ours_t" "$ours_c" "${times[0]}" \
        "${times[1]}" "$(ratio "${times[0]}" "$ours_t")" "$(ratio "${times[1]}" "$ours_t")" \
        "$ours_m" "${memory[0]}" "${memory[1]}" "$(ratio "$ours_m" "${memory[1]}")"
      # Only the smallest journals are kept, for the totals check.
      if [[ $n != "$first" ]]; then rm -rf "$work/$shape-$n.journal" "$work/$shape-$n"; fi
    done
  done
done
echo "(time: median wall seconds of $runs runs each, a run over ${cap}s is stopped: timeout;"
echo " cpu s: journal-load's median processor time, user and system, over all its threads;"
echo " memory: the largest peak resident set of the runs, in MB; hl/ours and led/ours: how many"
echo " times longer the peer took; ours/led: journal-load's peak memory over ledger's)"

status=0
for shape in $shapes; do
  for layout in $layouts; do
    file="$work/$shape-$first.journal"
    [[ $layout == folder ]] && file="$work/$shape-$first/main.journal"
    if totals_agree "$file"; then
      echo "journal-load totals equal hledger's on the $first-transaction $shape $layout journal"
    else
      echo "journal-load totals DIFFER from hledger's on the $first-transaction $shape $layout" \
        "journal:" >&2
      diff "$work/ours" "$work/theirs" | head -20 >&2
      status=1
    fi
  done
done
exit "$status"
