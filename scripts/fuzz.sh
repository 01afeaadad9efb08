#!/bin/sh
# Builds the definitions fuzz target with clang and runs it. Needs clang and
# its runtime (Debian: clang libclang-rt-dev); ./dev.sh fuzz installs them.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
# SECONDS defaults to 60. The build goes to build-fuzz/ (or $QUILLANE_FUZZ_BUILD);
# the corpus grows in build-fuzz/fuzz/corpus, seeded from data/*.ini; crashes
# land in build-fuzz/fuzz/ as crash-* files.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLANE_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLANE_FUZZ=ON -DQUILLANE_TESTS=OFF -DQUILLANE_BENCHMARKS=OFF -DQUILLANE_GUI=OFF \
    >/dev/null
cmake --build "$build" --target definitions_fuzz

corpus=$build/fuzz/corpus
mkdir -p "$corpus"
cp "$root"/data/*.ini "$corpus"/ 2>/dev/null || true
# The target writes its scratch file on every run; tmpfs keeps the flush
# cheap. The scratch folder is this run's own and goes with it.
shm=/tmp
[ -d /dev/shm ] && shm=/dev/shm
scratch=$(mktemp -d "$shm/quillane-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
cd "$build/fuzz"
TMPDIR=$scratch ./definitions_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 "$@" "$corpus"
