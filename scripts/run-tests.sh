#!/usr/bin/env bash
# Sets up, builds and runs every test headless: the normal build, the same
# suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer,
# the tests that need no window under ThreadSanitizer, the font file reader's
# two fuzzers for a minute each on their seeds, and the bitmap font and sheet
# readers' fuzzers for 45 seconds each.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# strace shows a test that a save syncs the folder it renames in.
export VKF_EXTRA_PACKAGES="clang strace"
source "$ROOT/scripts/setup.sh"
# The fuzzer links the runtime of the clang the distribution installs.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== tests"
(cd "$BUILD" && ctest --output-on-failure --parallel "$jobs")

echo "== tests under sanitizers"
SANITIZE_BUILD="$ROOT/build-sanitize"
cmake -S "$ROOT" -B "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=Debug -DVKF_SANITIZE=ON \
    -DVKF_BUILD_BENCHMARKS=OFF
cmake --build "$SANITIZE_BUILD" --parallel "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
# The packaging checks install and package the build; they gain nothing here.
(cd "$SANITIZE_BUILD" && ctest --output-on-failure --parallel "$jobs" --exclude-regex '^packaging_')

echo "== tests that need no window under ThreadSanitizer"
# Qt is not built with it: the library marks its hand-overs through Qt's
# thread pool and semaphores (core/fontfile/threadhandover.h), what goes
# unchecked is in tests/tsan.supp, and any report fails the test.
TSAN_BUILD="$ROOT/build-tsan"
cmake -S "$ROOT" -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKF_TSAN=ON \
    -DVKF_BUILD_BENCHMARKS=OFF
cmake --build "$TSAN_BUILD" --parallel "$jobs"
(cd "$TSAN_BUILD" && ctest --output-on-failure --parallel "$jobs" --label-regex '^no_window$')

echo "== fuzzing the font file reader"
FUZZ_BUILD="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVKF_FUZZ=ON -DVKF_BUILD_TESTS=OFF -DVKF_BUILD_BENCHMARKS=OFF
cmake --build "$FUZZ_BUILD" --parallel "$jobs" --target fuzz_vkfreader fuzz_vkfopen make_seeds
seeds="$FUZZ_BUILD/seeds"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
rm -rf "$seeds"
"$FUZZ_BUILD/fuzz/make_seeds" "$seeds"
cp "$ROOT"/tests/data/fuzz-regressions/* "$seeds"/ 2>/dev/null || true
# The bytes in memory, then the same bytes as a file with holes, opened by
# its path and checked against them.
for fuzzer in fuzz_vkfreader fuzz_vkfopen; do
    mkdir -p "$corpus/$fuzzer"
    "$FUZZ_BUILD/fuzz/$fuzzer" -max_total_time=60 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus/$fuzzer" "$seeds"
done
echo "fuzzing: no crash, hang, overread or disagreement found"

echo "== fuzzing the bitmap font import and the sheet read-back"
cmake --build "$FUZZ_BUILD" --parallel "$jobs" --target fuzz_bdfreader fuzz_sheetreader make_bitmap_seeds
rm -rf "$FUZZ_BUILD/seeds-bdf" "$FUZZ_BUILD/seeds-sheet"
"$FUZZ_BUILD/fuzz/make_bitmap_seeds" "$FUZZ_BUILD/seeds-bdf" "$FUZZ_BUILD/seeds-sheet"
for kind in bdf sheet; do
    mkdir -p "$corpus/$kind"
    "$FUZZ_BUILD/fuzz/fuzz_${kind}reader" -max_total_time=45 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus/$kind" "$FUZZ_BUILD/seeds-$kind"
done
echo "fuzzing bitmap fonts and sheets: no crash, hang or disagreement found"
