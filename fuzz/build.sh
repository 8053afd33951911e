#!/usr/bin/env bash
# Builds the JSON reader's fuzz target with clang's libFuzzer (kept out of the default build).
# Usage: fuzz/build.sh, then build/fuzz/json_reader_fuzz fuzz/corpus -max_total_time=300
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX_FUZZ:-clang++-19}
out=$top/build/fuzz
mkdir -p "$out"
sources=("$top"/core/json/*.cpp "$top"/core/protocol/notice.cpp "$top"/core/value/value_json.cpp "$top"/core/value/said_json.cpp)
sources=("${sources[@]/*_test.cpp/}")
"$cxx" -std=c++23 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$top" "${sources[@]}" "$top/fuzz/json_reader_fuzz.cpp" -lfmt -o "$out/json_reader_fuzz"
echo "$out/json_reader_fuzz"
