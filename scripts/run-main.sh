#!/usr/bin/env bash
# The main job of `make run`: fit the bundled example design on the
# default part, writing into out/.
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/bin/orvane_fit" examples/counter.json --out out
