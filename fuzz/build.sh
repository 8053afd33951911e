#!/usr/bin/env bash
# Builds the fuzz targets of the JSON reader and of command reading with clang's libFuzzer (kept
# out of the default build).
# Usage: fuzz/build.sh, then build/fuzz/json_reader_fuzz fuzz/corpus -max_total_time=300
#    and build/fuzz/command_reader_fuzz fuzz/command_corpus -max_total_time=300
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

# Commands carry the records of every area; these are the sources their readers and writers need.
command_sources=("${sources[@]}" "$top"/core/protocol/{command_json,command_error,command_error_json}.cpp
  "$top"/core/mail/{base64,message_setup_records}.cpp "$top"/core/design/item_looks.cpp)
"$cxx" -std=c++23 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$top" "${command_sources[@]}" "$top/fuzz/command_reader_fuzz.cpp" -lfmt -o "$out/command_reader_fuzz"
echo "$out/command_reader_fuzz"
