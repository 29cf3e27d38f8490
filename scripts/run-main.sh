#!/usr/bin/env bash
# The main job of `make run`.
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/bin/orvane_fit" --tcl examples/hello.tcl
