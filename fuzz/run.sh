#!/usr/bin/env bash
# Runs each fuzz target of a build on its corpus for a few seconds (FUZZ_SECONDS, default 3), several
# at once, and prints one line per target with the inputs it ran. The targets are
# those of the dev build (build/dev/fuzz, `cmake --build --preset dev --target fuzz_targets`) unless
# FUZZ_DIR names another folder (build/fuzz-campaign/fuzz, which fuzz/build.sh builds). New inputs
# the fuzzer finds go into a scratch folder, never into the corpus in the tree. A target that
# crashes, leaks, runs out of memory or hangs fails the run.
# Usage: fuzz/run.sh, or fuzz/run.sh mail_reader_fuzz workbook_file_fuzz for only those.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_DIR:-$top/build/dev/fuzz}
seconds=${FUZZ_SECONDS:-3}

# The corpus each target starts from, where it has one; libFuzzer options of its own after it.
corpus_of() {
  case "$1" in
    json_reader_fuzz) echo "$top/fuzz/corpus" ;;
    command_reader_fuzz) echo "$top/fuzz/command_corpus" ;;
    reply_reader_fuzz) echo "$top/fuzz/reply_corpus" ;;
    lost_answer_fuzz) echo "$top/fuzz/lost_answer_corpus" ;;
    request_state_fuzz) echo "$top/fuzz/request_state_corpus" ;;
    find_sql_fuzz) echo "$top/fuzz/find_corpus" ;;
    macro_save_fuzz) echo "$top/fuzz/macro_corpus" ;;
    mail_reader_fuzz) echo "$top/fuzz/mail_corpus" ;;
    compound_reader_fuzz) echo "$top/fuzz/compound_corpus" ;;
    compound_answer_fuzz) echo "$top/fuzz/compound_answer_corpus" ;;
    access_answer_fuzz) echo "$top/fuzz/access_answer_corpus" ;;
    ods_content_fuzz) echo "$top/fuzz/ods_content_corpus" ;;
    older_desk_fuzz) echo "$top/fuzz/older_desk_corpus" ;;
    report_run_fuzz) echo "$top/fuzz/report_corpus" ;;
    sheet_xml_fuzz) echo "$top/fuzz/sheet_xml_corpus" ;;
    workbook_file_fuzz) echo "$top/fuzz/workbook_corpus" ;;
    xlsb_records_fuzz) echo "$top/fuzz/xlsb_corpus" ;;
    side_log_fuzz) echo "$top/fuzz/side_log_corpus" ;;
    web_template_fuzz) echo "$top/fuzz/web_template_corpus" ;;
    formula_fuzz | record_filter_fuzz | rule_sight_fuzz) echo "$top/fuzz/corpus/formula -dict=$top/fuzz/formula.dict" ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for file in "$out"/*_fuzz; do [ -x "$file" ] && targets+=("$(basename "$file")"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz/run.sh: no target in $out: build them first (cmake --build --preset dev --target fuzz_targets)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Runs one target and writes what is said of it to $scratch/<target>.said; fails when the target did.
run_one() {
  local target=$1
  mkdir -p "$scratch/$target"
  read -r -a extra <<<"$(corpus_of "$target")"
  local log=$scratch/$target.log
  # The Access target starts the reader program built beside it.
  if (cd "$out" && "$out/$target" "$scratch/$target" "${extra[@]}" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 >"$log" 2>&1); then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    echo "$target: ${runs:-?} inputs, clean" >"$scratch/$target.said"
  else
    { echo "$target: FAILED"; tail -n 40 "$log"; } >"$scratch/$target.said"
    return 1
  fi
}

# Each target runs for a fixed time, so several run at once, one per core the memory allows
# (FUZZ_PARALLEL sets how many), and the stage takes a fraction of the targets' time added up.
parallel=${FUZZ_PARALLEL:-$("$top/tools/build-jobs")}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
wait
failed=0
for target in "${targets[@]}"; do
  cat "$scratch/$target.said" 2>/dev/null || echo "$target: FAILED (said nothing)"
  grep -q '^[^:]*: FAILED' "$scratch/$target.said" 2>/dev/null && failed=1
  [ -f "$scratch/$target.said" ] || failed=1
done
exit "$failed"
