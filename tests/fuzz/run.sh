#!/usr/bin/env bash
# Runs a saved-state fuzzer from its committed seed corpus; new inputs go to a scratch
# directory, never into the corpus. Crashes are written to the current directory.
#   tests/fuzz/run.sh <fuzzer> <corpus dir> [libFuzzer options...]
# e.g. a one-hour run: tests/fuzz/run.sh build-fuzz/tests/state_fuzz tests/fuzz/corpus/state -max_total_time=3600
set -euo pipefail
fuzzer=$1
corpus=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Leaks are the leak test's business; the fuzzers hold JUCE's message manager for good.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$fuzzer" -dict="$here/state.dict" -timeout=20 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 "$@" "$scratch" "$corpus"
