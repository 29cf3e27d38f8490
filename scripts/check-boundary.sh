#!/usr/bin/env bash
# The host boundary: fitter/** includes only h/ and fitter/h/ headers,
# never a header of the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r f; do
  while IFS= read -r inc; do
    name=$(sed -E 's/.*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$inc")
    dir=$(dirname "$f")
    case "$name" in *..*|host/*) echo "boundary: $f includes \"$name\""; bad=1; continue;; esac
    lib=$(cut -d/ -f1-2 <<<"$f")   # fitter/<library>
    if [ -e "h/$name" ] || [ -e "fitter/h/$name" ] || [ -e "$dir/$name" ] || [ -e "$lib/$name" ]; then
      continue
    fi
    echo "boundary: $f includes \"$name\", which is not under h/ or fitter/h/"
    bad=1
  done < <(grep -E '^[[:space:]]*#include[[:space:]]*"' "$f" || true)
done < <(find fitter -name '*.h' -o -name '*.cpp' | sort)
exit $bad
