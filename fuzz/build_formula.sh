#!/usr/bin/env bash
# Builds the formula compiler's fuzz target with clang's libFuzzer (kept out of the default build).
# Usage: fuzz/build_formula.sh, then
#   build/fuzz/formula_fuzz -dict=fuzz/formula.dict -max_total_time=300 build/fuzz/formula-corpus fuzz/corpus/formula
# and build/fuzz/record_filter_fuzz -dict=fuzz/formula.dict -max_total_time=300 build/fuzz/filter-corpus fuzz/corpus/formula
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC_FUZZ:-clang-19}
cxx=${CXX_FUZZ:-clang++-19}
out=$top/build/fuzz
mkdir -p "$out" "$out/formula-corpus" "$out/filter-corpus"
amalgamation=${SQLITE_AMALGAMATION:-/var/cache/velkora-sqlite/amalgamation}
# SQLite is built once and without instrumentation: the target is the compiler, not SQLite.
if [ ! -s "$out/sqlite3.o" ]; then
  "$cc" -O1 -w -DSQLITE_DQS=0 -DSQLITE_THREADSAFE=0 -DSQLITE_ENABLE_MATH_FUNCTIONS \
    -c "$amalgamation/sqlite3.c" -o "$out/sqlite3.o"
fi
sources=("$top"/core/formula/*.cpp "$top/core/db/quote.cpp" "$top/core/value/said_build.cpp"
         "$top/core/value/utf8.cpp" "$top/core/value/core_error.cpp" "$top/core/value/file_place.cpp"
         "$top/core/value/sqlite_error.cpp" "$top/core/people/record_filter_check.cpp" "$top/core/json/utf8.cpp"
         "$top/core/schema/formula_type.cpp")
kept=()
for s in "${sources[@]}"; do [[ $s == *_test.cpp ]] || kept+=("$s"); done
for target in formula_fuzz record_filter_fuzz; do
  "$cxx" -std=c++23 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" -isystem "$amalgamation" "${kept[@]}" "$top/fuzz/$target.cpp" "$out/sqlite3.o" \
    -lfmt -licuuc -licudata -lpthread -ldl -lm -o "$out/$target"
  echo "$out/$target"
done
