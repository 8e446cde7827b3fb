#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
xvfb-run -a ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
