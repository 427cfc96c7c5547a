#!/usr/bin/env bash
# Times journal-load (the program's reader) against `hledger stats` and `ledger bal` on generated
# journals, and prints a table of the median wall times.
#
#   BUILD_TYPE=Release BUILD_DIR=build-release scripts/build
#   BUILD_DIR=build-release bench/compare-peers.sh
#
# Settings (environment): SIZES (transaction counts, default "10000 100000 1000000"), RUNS (runs
# per tool and size, default 3), PEER_TIMEOUT (seconds one run of a tool may take before it is
# stopped and the tool skipped for larger sizes, default 300), SEED (default 1).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build-release}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
sizes="${SIZES:-10000 100000 1000000}"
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Median wall time in seconds of RUNS runs of the command; "timeout" when one run exceeds the cap.
time_median() {
  local times=() start end status
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    status=0
    timeout "$cap" "$@" >/dev/null 2>"$work/stderr" || status=$?
    end=$EPOCHREALTIME
    if ((status == 124)); then
      echo timeout
      return
    elif ((status != 0)); then
      echo "failed: $* (exit $status): $(head -c 300 "$work/stderr")" >&2
      echo failed
      return
    fi
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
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

# How many times longer the peer took: "12.3x".
ratio() {
  awk -v peer="$1" -v ours="$2" 'BEGIN {
    if (peer ~ /^[0-9.]+$/ && ours ~ /^[0-9.]+$/ && ours > 0) printf "%.1fx", peer / ours
    else printf "-"
  }'
}

declare -A skip=()
printf '%-12s %10s %14s %14s %14s %10s %10s\n' transactions size journal-load "hledger stats" \
  "ledger bal" "hl/ours" "ledger/ours"
for n in $sizes; do
  file="$work/$n.journal"
  "$gen" "$n" "$seed" >"$file"
  size="$(du -h "$file" | cut -f1)"
  ours="$(time_median "$load" "$file")"
  results=()
  for peer in hledger ledger; do
    if [[ -n "${skip[$peer]:-}" ]]; then
      results+=(skipped)
      continue
    fi
    if [[ $peer == hledger ]]; then
      t="$(time_median hledger -f "$file" stats)"
    else
      t="$(time_median ledger -f "$file" bal)"
    fi
    [[ $t == timeout || $t == failed ]] && skip[$peer]=1
    results+=("$t")
  done
  printf '%-12s %10s %14s %14s %14s %10s %10s\n' "$n" "$size" "$ours" "${results[0]}" \
    "${results[1]}" "$(ratio "${results[0]}" "$ours")" "$(ratio "${results[1]}" "$ours")"
done
echo "(median wall time in seconds of $runs runs each; a run over ${cap}s is stopped: timeout)"

first="${sizes%% *}"
if totals_agree "$work/$first.journal"; then
  echo "journal-load totals equal hledger's on the $first-transaction journal"
else
  echo "journal-load totals DIFFER from hledger's on the $first-transaction journal:" >&2
  diff "$work/ours" "$work/theirs" | head -20 >&2
  exit 1
fi
