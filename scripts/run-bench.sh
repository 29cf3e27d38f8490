#!/usr/bin/env bash
# Runs every benchmark program that `make bench` built.
set -euo pipefail
BUILD=${1:-build}
status=0
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
