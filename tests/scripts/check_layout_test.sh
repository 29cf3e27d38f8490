#!/usr/bin/env bash
# scripts/check-layout.sh on a small tree made here: the clean tree passes,
# and each stray file, added alone, is refused by name.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
script=$here/scripts/check-layout.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree: one file in each allowed place, and the build files the
# script reads (copied from this tree, so the fixture follows them).
make_tree()
{
  local t=$1
  mkdir -p "$t"
  (
    cd "$t" || exit 1
    mkdir -p h fitter/h fitter/korva/h fitter/tesk host/cdb host/rtlib tests/korva tests/support tests/host \
             bench/fit app fuzz build/sub fresh-build/CMakeFiles/CompilerIdCXX .git
    cp "$here/fitter/CMakeLists.txt" fitter/
    cp "$here/tests/CMakeLists.txt" tests/
    cp "$here/host/rtlib/CMakeLists.txt" host/rtlib/
    touch h/msg_sys.h fitter/h/fitter_util.h \
          fitter/korva/korva_main.cpp fitter/korva/h/korva_expert.h fitter/tesk/tesk_main.cpp \
          host/cdb/cdb_atom_netlist.cpp host/cdb/cdb_design_file.h host/rtlib/brelm_fitter_api.cpp \
          host/rtlib/mesk_rtm_utility.cpp tests/korva/korva_main_test.cpp tests/korva/korva_test_support.h \
          tests/host/route_fixture.h tests/host/cdb_re_routing_checker.h tests/support/test_main.cpp \
          tests/support/test_support.h bench/fit/fit_bench.cpp app/main.cpp app/app_fit.h \
          fuzz/fuzz_loader.cpp fuzz/fuzz_support.h
    # Build folders (configured, or in their first configure) and .git
    # are not sources.
    touch build/CMakeCache.txt build/sub/generated.cpp fresh-build/CMakeFiles/CompilerIdCXX/CMakeCXXCompilerId.cpp \
          .git/x.cpp
  )
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

clean=$work/clean
make_tree "$clean"
out=$(bash "$script" "$clean" 2>&1)
rc=$?
[ $rc = 0 ] && [ -z "$out" ] || fail "the clean tree is refused (status $rc): $out"

# One stray of each kind: the file, then the folder-relative path reported.
strays=(
  fitter/korva/sub/x.cpp          # a library folder one level too deep
  tests/korva/x_tests.cpp         # a test program not named *_test.cpp
  fitter/h/x.cpp                  # a source among the shared fitter headers
  fitter/korva/h/x.cpp            # a source among a library's headers
  fitter/other/x.cpp              # a folder no library is built from
  h/x.cpp                         # a source among the shared headers
  h/sub/x.h                       # a folder inside h/
  host/x.cpp                      # a host file outside any area
  host/cdb/sub/x.cpp              # a host area one level too deep
  host/rtlib/x.cpp                # a run-time library source without its prefix
  tests/korva/helpers.h           # a test header not named as support
  tests/korva/korva_support.cpp   # a test folder source that is no test program
  tests/other/other_test.cpp      # a test folder the build does not look at
  tests/support/extra.cpp         # a support source the build does not name
  bench/x.cpp                     # a benchmark outside its folder
  app/sub/x.cpp                   # a folder inside app/
  fuzz/sub/fuzz_x.cpp             # a folder inside fuzz/
  fuzz/loader.cpp                 # a harness not named fuzz_<name>.cpp
  examples/x.cpp                  # no place for sources at all
)
for s in "${strays[@]}"; do
  t=$work/stray
  rm -rf "$t"
  make_tree "$t"
  mkdir -p "$t/$(dirname "$s")"
  touch "$t/$s"
  out=$(bash "$script" "$t" 2>&1)
  rc=$?
  [ $rc = 1 ] || fail "$s: status $rc, expected 1"
  lines=$(grep -c . <<<"$out")
  grep -q "^layout: $s: " <<<"$out" && [ "$lines" = 1 ] || fail "$s: expected one refusal of it, got: $out"
done

# Two headers with one name: both are named.
t=$work/dup
rm -rf "$t"
make_tree "$t"
touch "$t/host/cdb/msg_sys.h"
out=$(bash "$script" "$t" 2>&1)
[ $? = 1 ] && grep -q "^layout: h/msg_sys.h: " <<<"$out" && grep -q "^layout: host/cdb/msg_sys.h: " <<<"$out" ||
  fail "a header name used twice is not refused: $out"

# And the tree itself passes.
out=$(bash "$script" 2>&1) || fail "this tree is refused: $out"

[ $failures = 0 ] && echo "check-layout: all cases pass"
exit $((failures > 0))
