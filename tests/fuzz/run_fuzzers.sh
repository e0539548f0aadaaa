#!/usr/bin/env bash
# Runs every fuzz target of the `fuzz` preset for SECONDS each (default 20),
# on a copy of its seed corpus, and fails on the first target that finds a
# fault. Crash inputs are left in build/fuzz/findings/<target>/.
#
#   cmake --preset fuzz && cmake --build --preset fuzz
#   tests/fuzz/run_fuzzers.sh [SECONDS] [TARGET...]
#
# WEALTH_FUZZ_FLAGS adds libFuzzer flags, e.g. "-fork=1 -ignore_crashes=1"
# to go on past a known fault and collect every crash input.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-20}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  # Every target: one per folder of seeds, as CMake makes them.
  for seeds in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi
build="$PWD/build/fuzz/tests/fuzz"
for target in "${targets[@]}"; do
  work="$PWD/build/fuzz/findings/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp tests/fuzz/corpus/"$target"/* "$work/corpus/"
  echo "== $target: ${seconds} s"
  "$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" -max_len=4096 ${WEALTH_FUZZ_FLAGS:-} \
    "$work/corpus" 2>"$work/log" ||
    { tail -40 "$work/log"; echo "$target found a fault: $work"; exit 1; }
  grep -E 'stat::number_of_executed_units|cov:' "$work/log" | tail -2
done
