#!/usr/bin/env bash
# Set up, configure and build everything in Release into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Paths relative to the checkout, so clones elsewhere share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" "$@"
