#!/usr/bin/env bash
# The line `make test` prints about skipped tests, as a clone without
# ../shared sees it: real-design tests run with the designs folder absent
# skip, and scripts/test-skips.py names how many and why; a run without a
# skip prints nothing.
# usage: test_skips_test.sh BUILD_DIR CTEST
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
ctest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Two tests that need the real designs and one that does not.
pattern='^(host\.CdbYosysImport\.RealDesignsLoadWithTheirCellCounts|host\.CdbDesignFile\.RealDesignSurvivesARoundTrip|host\.CdbDesignFile\.SaveThenLoadGivesTheSameNetlist)$'
(cd "$build" && ORVANE_DESIGNS_DIR=$work/absent "$ctest" -R "$pattern" --output-junit "$work/skipped.xml" >"$work/skipped.log" 2>&1) ||
  fail "the run with skips failed: $(cat "$work/skipped.log")"
line=$(python3 "$here/scripts/test-skips.py" "$work/skipped.xml" "make test")
want="make test: 2 of 3 tests skipped: 2 because the real designs are absent (no ../shared/designs beside this clone)"
[ "$line" = "$want" ] || fail "expected: $want
got:      $line"

(cd "$build" && "$ctest" -R '^host\.CdbDesignFile\.SaveThenLoadGivesTheSameNetlist$' --output-junit "$work/clean.xml" \
   >"$work/clean.log" 2>&1) || fail "the run without skips failed: $(cat "$work/clean.log")"
line=$(python3 "$here/scripts/test-skips.py" "$work/clean.xml" "make test")
[ -z "$line" ] || fail "a run without skips prints: $line"

[ $failures = 0 ] && echo "test-skips: all cases pass"
exit $((failures > 0))
