#!/usr/bin/env bash
# The source layout the build's globs rely on. The globs are one level deep
# and packages and message ids register themselves at load, so a source in
# a place the build does not look at is not a link error but a feature
# silently missing. This lists every .cpp and .h of the tree (build folders
# and .git left out) and refuses each one
# outside these places:
#
#   h/*.h                      shared header code and host interfaces
#   fitter/h/*.h               headers shared by the fitter libraries
#   fitter/<lib>/*.{cpp,h}     a library that fitter/CMakeLists.txt builds,
#   fitter/<lib>/h/*.h         and its private headers
#   host/<area>/*.{cpp,h}      one folder per host area, no deeper
#   host/rtlib/*.cpp           must start with the prefix of a run-time
#                              library that host/rtlib/CMakeLists.txt builds
#   tests/<folder>/*_test.cpp  test programs, in a folder tests/CMakeLists.txt
#                              builds; other files there are support headers
#                              named *_support.h, *_fixture.h or *_checker.h
#   tests/support/*.{cpp,h}    shared test support; its sources must be named
#                              in tests/CMakeLists.txt
#   bench/<folder>/*.{cpp,h}   one benchmark program per folder
#   app/*.{cpp,h}              orvane_fit
#   fuzz/*.{cpp,h}             the fuzz harnesses (fuzz_<name>.cpp each one
#                              program) and their support
#
# and no two headers anywhere may share a file name (a quoted include of the
# name would find whichever comes first).
#
# Usage: check-layout.sh [ROOT] (default: this script's tree). Prints one
# line per refused file and exits 1 when there is any.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# What the build files say it builds.
libs=$(sed -nE 's/^[[:space:]]*orvane_fitter_library\(([A-Za-z0-9_]+).*/\1/p' fitter/CMakeLists.txt 2>/dev/null || true)
test_dirs=$(sed -nE 's/^[[:space:]]*orvane_(library_)?tests\(([A-Za-z0-9_]+).*/\2/p' tests/CMakeLists.txt 2>/dev/null || true)
rtlib_prefixes=$(sed -nE 's/^[[:space:]]*foreach\(lib[[:space:]]+([^)]*)\).*/\1/p' host/rtlib/CMakeLists.txt 2>/dev/null || true)

in_list() { # word list...
  local w=$1; shift
  for x in $*; do [ "$x" = "$w" ] && return 0; done
  return 1
}

# Why a file is refused; nothing when it is in its place.
why()
{
  local p=$1 name=${1##*/}
  local IFS=/
  # shellcheck disable=SC2206
  local c=($p)
  local n=${#c[@]}
  unset IFS
  case "${c[0]}" in
    h)
      [ $n = 2 ] || { echo "h/ holds no folders"; return; }
      case "$name" in *.h) ;; *) echo "h/ holds headers only";; esac ;;
    fitter)
      if [ "${c[1]}" = h ]; then
        [ $n = 3 ] || { echo "fitter/h/ holds no folders"; return; }
        case "$name" in
          *.h) ;;
          *) echo "fitter/h/ holds headers only";;
        esac
        return
      fi
      [ $n -ge 3 ] || { echo "a fitter source belongs in fitter/<library>/"; return; }
      in_list "${c[1]}" $libs || { echo "fitter/${c[1]} is not a library that fitter/CMakeLists.txt builds"; return; }
      if [ $n = 3 ]; then return; fi
      if [ $n = 4 ] && [ "${c[2]}" = h ]; then
        case "$name" in *.h) ;; *) echo "fitter/${c[1]}/h/ holds headers only";; esac
        return
      fi
      echo "a library's sources lie flat in fitter/${c[1]}/, its headers in fitter/${c[1]}/h/" ;;
    host)
      [ $n = 3 ] || { echo "the host is one folder per area, no deeper"; return; }
      if [ "${c[1]}" = rtlib ]; then
        case "$name" in
          *.cpp)
            for pre in $rtlib_prefixes; do
              case "$name" in "$pre"*) return;; esac
            done
            echo "host/rtlib/ sources start with a run-time library's prefix (${rtlib_prefixes// /, })" ;;
        esac
      fi ;;
    tests)
      [ $n = 3 ] || { echo "tests lie flat in tests/<folder>/"; return; }
      if [ "${c[1]}" = support ]; then
        case "$name" in
          *.cpp) grep -q "support/$name" tests/CMakeLists.txt 2>/dev/null ||
                   echo "tests/support/ sources must be named in tests/CMakeLists.txt";;
        esac
        return
      fi
      if ! in_list "${c[1]}" $test_dirs; then
        # A folder outside orvane_tests() and orvane_library_tests() is
        # built file by file: each of its sources must be named in
        # tests/CMakeLists.txt.
        case "$name" in
          *.cpp) grep -q "/${c[1]}/$name" tests/CMakeLists.txt 2>/dev/null ||
                   { echo "tests/${c[1]} is not a folder that tests/CMakeLists.txt builds"; return; } ;;
          *) grep -q "/${c[1]}/" tests/CMakeLists.txt 2>/dev/null ||
                   { echo "tests/${c[1]} is not a folder that tests/CMakeLists.txt builds"; return; } ;;
        esac
      fi
      case "$name" in
        *_test.cpp|*_support.h|*_fixture.h|*_checker.h) ;;
        *.cpp) echo "a test program's name ends in _test.cpp";;
        *) echo "a test support header's name ends in _support.h, _fixture.h or _checker.h";;
      esac ;;
    bench)
      [ $n = 3 ] || echo "a benchmark lies flat in bench/<folder>/" ;;
    app)
      [ $n = 2 ] || echo "app/ holds no folders" ;;
    fuzz)
      [ $n = 2 ] || { echo "fuzz/ holds no folders"; return; }
      case "$name" in fuzz_*.cpp|*.h) ;; *) echo "a fuzz harness is named fuzz_<name>.cpp";; esac ;;
    *)
      echo "not a place for sources" ;;
  esac
}

# A build folder holds CMakeCache.txt once configured, CMakeFiles/ from the
# first moments of its first configure (when this check runs).
files=$(find . -path ./.git -prune -o -type d \( -exec test -e '{}/CMakeCache.txt' ';' -o -exec test -d '{}/CMakeFiles' ';' \) -prune -o \
          -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort)

bad=0
while IFS= read -r f; do
  [ -n "$f" ] || continue
  reason=$(why "$f")
  if [ -n "$reason" ]; then
    echo "layout: $f: $reason"
    bad=1
  fi
done <<<"$files"

# Header names are unique across the tree.
while IFS= read -r f; do
  [ -n "$f" ] || continue
  echo "layout: $f: another header has the name ${f##*/}"
  bad=1
done < <(grep '\.h$' <<<"$files" | awk -F/ '{ print $NF "\t" $0 }' | LC_ALL=C sort |
         awk -F'\t' '{ if ($1 == last) { print prev; print $2 } last = $1; prev = $2 }' | LC_ALL=C sort -u)

exit $bad
