#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Idempotent: with everything present it does nothing and exits 0.
set -euo pipefail

PACKAGES=(
  g++ cmake make
  libtbb-dev libboost-dev libboost-regex-dev nlohmann-json3-dev
  tcl8.6-dev qtbase5-dev
  libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev robin-map-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The fuzz harnesses need clang with its libFuzzer and sanitizer run-time
# libraries: asked for only when clang++ cannot build a fuzz program.
probe=$(mktemp -d)
if ! { command -v clang++ >/dev/null 2>&1 &&
       printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
         clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe/probe" >/dev/null 2>&1; }; then
  missing+=(clang libclang-rt-dev)
fi
rm -rf "$probe"

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "install-deps: missing packages (${missing[*]}) and not root; install them with apt-get" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: apt-get failed" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "install-deps: done"
