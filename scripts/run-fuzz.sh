#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for a number of inputs each and
# prints one line per harness; any crash, hang, leak or sanitizer report
# fails the run and leaves the input in BUILD/fuzz-artifacts/.
#
# usage: run-fuzz.sh BUILD RUNS [JOBS] [KEEP]
#   RUNS  inputs per harness (split over JOBS processes)
#   JOBS  processes per harness (default 1)
#   KEEP  "keep": grow BUILD/fuzz-corpus/<harness> from run to run (make
#         fuzz); otherwise each run starts from the seeds alone (make test)
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
RUNS=${2:?inputs per harness}
JOBS=${3:-1}
KEEP=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)
seeds=$BUILD/fuzz-seeds
artifacts=$BUILD/fuzz-artifacts
rm -rf "$seeds"
python3 "$here/scripts/fuzz-seeds.py" "$seeds"
mkdir -p "$artifacts"

status=0
for bin in "$BUILD"/bin/fuzz_*; do
  [ -x "$bin" ] || continue
  name=${bin##*/fuzz_}
  work=$(mktemp -d)
  if [ "$KEEP" = keep ]; then corpus=$BUILD/fuzz-corpus/$name; else corpus=$work/corpus; fi
  mkdir -p "$corpus"
  per_job=$(( (RUNS + JOBS - 1) / JOBS ))
  args=(-runs="$per_job" -max_len=131072 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$artifacts/$name-" "$corpus" "$seeds/$name")
  start=$(date +%s)
  if [ "$JOBS" -gt 1 ]; then
    # Each process writes its own fuzz-N.log in the working folder.
    (cd "$work" && "$bin" -jobs="$JOBS" -workers="$JOBS" "${args[@]}" >"$work/main.log" 2>&1) || status=1
    cat "$work"/fuzz-*.log >"$work/run.log" 2>/dev/null || true
    grep -E 'ERROR|runtime error|SUMMARY' "$work/main.log" >>"$work/run.log" || true
  else
    (cd "$work" && "$bin" "${args[@]}" >"$work/run.log" 2>&1) || status=1
  fi
  # Inputs run: the sum of each process's final count.
  ran=$( (grep -h '^stat::number_of_executed_units:' "$work/run.log" || true) | awk '{ s += $2 } END { print s + 0 }')
  if grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|Internal Error|SUMMARY: ' "$work/run.log"; then
    echo "fuzz $name: FAILED after $ran inputs; the input is in $artifacts/"
    grep -E 'ERROR|runtime error|Internal Error|SUMMARY|^Test unit written' "$work/run.log" | head -20 || true
    status=1
  else
    echo "fuzz $name: $ran inputs in $(( $(date +%s) - start )) s, no crash, hang or leak"
  fi
  rm -rf "$work"
done
exit $status
