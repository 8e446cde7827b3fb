#!/usr/bin/env bash
# Sanitizer builds and runs, each in a build directory of its own (docs/reliability.md).
#   scripts/sanitize.sh                 the short runs CI makes: both saved-state fuzzers
#                                       for a bounded number of inputs, the thread test
#   scripts/sanitize.sh fuzz [options]  both fuzzers with libFuzzer options of your own,
#                                       e.g. -max_total_time=3600 for an hour each
#   scripts/sanitize.sh tsan            the thread test under ThreadSanitizer only
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)

# libFuzzer with AddressSanitizer and UBSan: clang only.
fuzz_build() {
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DMIREO_FUZZ=ON -DMIREO_BUILD_BENCH=OFF >/dev/null
    # The ignore list's path names the checkout; hash its content instead, so that
    # clones share the compiler cache.
    CCACHE_IGNOREOPTIONS="-fsanitize-ignorelist=*" CCACHE_EXTRAFILES="$PWD/tests/fuzz/ubsan.ignore" \
        cmake --build build-fuzz --target state_fuzz state_struct_fuzz -j"$jobs"
}

tsan_build() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIREO_TSAN=ON -DMIREO_BUILD_BENCH=OFF >/dev/null
    cmake --build build-tsan --target thread_tests -j"$jobs"
}

tsan_run() {
    # A report makes the program exit with 66, which fails the test.
    xvfb-run -a ctest --test-dir build-tsan -R '^Threads\.' --output-on-failure
}

case "${1:-ci}" in
ci)
    fuzz_build
    ctest --test-dir build-fuzz -R '\.short$' --output-on-failure
    tsan_build
    tsan_run
    ;;
fuzz)
    shift
    fuzz_build
    tests/fuzz/run.sh build-fuzz/tests/state_fuzz tests/fuzz/corpus/state "$@"
    tests/fuzz/run.sh build-fuzz/tests/state_struct_fuzz tests/fuzz/corpus/struct "$@"
    ;;
tsan)
    tsan_build
    tsan_run
    ;;
*)
    sed -n '2,8p' "$0" >&2
    exit 2
    ;;
esac
