#!/usr/bin/env bash
# Builds the formula compiler's two fuzz targets alone; fuzz/build.sh builds them with the others.
# Usage: fuzz/build_formula.sh, then
#   build/fuzz-campaign/fuzz/formula_fuzz -dict=fuzz/formula.dict -max_total_time=300 build/fuzz-campaign/formula-corpus fuzz/corpus/formula
# and build/fuzz-campaign/fuzz/record_filter_fuzz -dict=fuzz/formula.dict -max_total_time=300 build/fuzz-campaign/filter-corpus fuzz/corpus/formula
set -euo pipefail
exec "$(dirname "$0")/build.sh" formula_fuzz record_filter_fuzz
