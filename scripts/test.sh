#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
# Short fuzzing of the saved state under ASan/UBSan and the thread test under TSan, each
# in a build directory of its own (docs/reliability.md).
./scripts/sanitize.sh
xvfb-run -a ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
