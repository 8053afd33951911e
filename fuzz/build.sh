#!/usr/bin/env bash
# Builds the fuzz targets for a long campaign, in a build of their own (the "fuzz" preset,
# build/fuzz-campaign): the sources optimised (-O1) with the sanitizers and libFuzzer's coverage, so
# a campaign runs more inputs a second than the unoptimised dev build, whose own fuzz targets
# (`cmake --build --preset dev --target fuzz_targets`, into build/dev/fuzz) are what ./test runs.
# The targets and what each links are listed once, in fuzz/CMakeLists.txt.
# Usage: fuzz/build.sh builds every target; fuzz/build.sh s3_reply_fuzz find_sql_fuzz only those.
# Then FUZZ_DIR=build/fuzz-campaign/fuzz fuzz/run.sh, or for instance
#   build/fuzz-campaign/fuzz/json_reader_fuzz fuzz/corpus -max_total_time=300
# (fuzz/run.sh names each target's corpus and options). FUZZ_JOBS sets how many compile at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_targets)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-$("$top/tools/build-jobs")}" --target "${targets[@]}"
echo "fuzz targets in $top/build/fuzz-campaign/fuzz"
