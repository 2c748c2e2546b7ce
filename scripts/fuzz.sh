#!/usr/bin/env bash
# Builds the data fuzzers with clang's libFuzzer and runs each for the given seconds (10 by default).
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
seconds="${1:-10}"
out="build/fuzz"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -I. -Wall -Wextra)
data_sources=(data/*.cpp)

for target in fuzz/*_fuzz.cpp; do
  name="$(basename "$target" .cpp)"
  echo "== $name: building"
  clang++ "${flags[@]}" "$target" "${data_sources[@]}" -o "$out/$name"
  corpus="$out/$name-corpus"
  mkdir -p "$corpus"
  echo "== $name: running for ${seconds}s"
  "$out/$name" -max_total_time="$seconds" -max_len=400 -timeout=10 -print_final_stats=1 \
    "$corpus" 2>"$out/$name.log" || { tail -50 "$out/$name.log"; exit 1; }
  grep -E "^stat::number_of_executed_units|^Done" "$out/$name.log" || true
done
echo "Fuzzing passed"
