#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer (kept out of the default build); fuzz/run.sh
# runs each on its corpus for a few seconds. Sources compile in parallel (FUZZ_JOBS, default the
# core count) and through ccache when it is there. The whole of core compiles once, in the batches
# of a configured build folder (build/dev, or the one FUZZ_BATCHES_FROM names), and every target
# that reads through core links all of it, so no target's list of sources can fall behind core's;
# a target names only the sources outside core it takes.
# Usage: fuzz/build.sh, then for instance build/fuzz/json_reader_fuzz fuzz/corpus -max_total_time=300
# (fuzz/run.sh names each target's corpus and options). Naming targets (fuzz/build.sh s3_reply_fuzz
# find_sql_fuzz) builds only those.
set -euo pipefail
wanted_targets=("$@")
# True when the target was named, or when none was.
wanted() {
  [ ${#wanted_targets[@]} -eq 0 ] && return 0
  local name
  for name in "${wanted_targets[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
top=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX_FUZZ:-clang++-19}
# Paths relative to the tree, as the CMake build does, so a second clone's fuzz build hits the cache.
command -v ccache >/dev/null && cxx="env CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1 ccache $cxx"
out=$top/build/fuzz
objects=$out/obj
mkdir -p "$objects"
# GMime (with GLib), libxml2 and libgsf read mail files in core; libzip, pugixml and libmdb the
# workbooks and Access files of the import. Every source compiles with the same flags, so each
# is compiled once whichever targets take it.
read -r -a lib_cflags <<<"$(pkg-config --cflags gmime-3.0 libxml-2.0 libgsf-1 libzip pugixml libmdb)"
read -r -a mail_libs <<<"$(pkg-config --libs gmime-3.0 libxml-2.0 libgsf-1)"
read -r -a sheet_libs <<<"$(pkg-config --libs libzip pugixml icu-uc)"
flags=(-std=c++23 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$top" "${lib_cflags[@]}")

# Compiles each source into build/fuzz/obj and prints the object's path.
compile() {
  local list=()
  for source in "$@"; do [ -n "$source" ] && list+=("${source#"$top"/}"); done
  printf '%s\n' "${list[@]}" | sort -u | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I{} \
    sh -c 'o="$1/$(echo "$2" | tr / _).o"; case "$2" in /*) s="$2" ;; *) s="$3/$2" ;; esac
      '"$cxx"' '"${flags[*]}"' -c "$s" -o "$o"' _ "$objects" {} "$top"
  for source in "${list[@]}"; do echo "$objects/$(echo "$source" | tr / _).o"; done | sort -u
}

link() {
  local target=$1
  shift
  $cxx -fsanitize=fuzzer,address,undefined "$@" -lfmt -o "$out/$target"
  echo "$out/$target"
}

# The whole of core compiles in the batches the CMake build writes (a few sources of one folder
# in each, known to compile together, so the headers they share are read once per batch instead
# of once per source): those of a configured build folder, build/dev unless FUZZ_BATCHES_FROM
# names another. A source no batch holds (one with flags of its own, or one added since the
# folder was configured) compiles alone; a reader program's main.cpp is no part of the library.
core_units() {
  local from=${FUZZ_BATCHES_FROM:-$top/build/dev}
  local batches=$from/core/batches/velk_core
  if [ ! -d "$batches" ]; then
    echo "fuzz/build.sh: $batches is missing: configure that folder first (cmake --preset dev)" >&2
    return 1
  fi
  local batched
  batched=$(sed -n 's/^#include "\(.*\)"$/\1/p' "$batches"/*.cpp | sort)
  local source
  for source in $batched; do
    if [ ! -f "$top/$source" ]; then
      echo "fuzz/build.sh: a batch of $from holds $source, which is gone: configure that folder again" >&2
      return 1
    fi
  done
  printf '%s\n' "$batches"/*.cpp
  (cd "$top" && find core -name '*.cpp' ! -name '*_test.cpp' ! -name main.cpp | sort) | comm -23 - <(echo "$batched") | sed "s|^|$top/|"
}
# The engine runs on the SQLite the program is built with (cmake/sqlite.cmake: the system's lacks
# snapshots and behaviour core relies on), with the same options, under the sanitizers but without
# the fuzzer's coverage, so the fuzzer steers by the engine's own branches.
sqlite_object() {
  local dir=${VELK_SQLITE_DIR:-/var/cache/velkora-sqlite/amalgamation}
  local c=${CC_FUZZ:-clang-19}
  command -v ccache >/dev/null && c="env CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1 ccache $c"
  $c -x c -O2 -g -w -fsanitize=address,undefined -fno-sanitize=object-size -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_SNAPSHOT -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DHAVE_USLEEP=1 -DHAVE_FDATASYNC=1 -DHAVE_LOCALTIME_R=1 \
    -DHAVE_GMTIME_R=1 -c "$dir/sqlite3.c" -o "$objects/sqlite3.o"
  echo "$objects/sqlite3.o"
}

# Targets that read through core, with the sources outside core each takes besides.
core_targets=(json_reader_fuzz command_reader_fuzz phc_reader_fuzz backup_files_fuzz csv_reader_fuzz dbf_header_fuzz
  xlsb_records_fuzz workbook_file_fuzz sheet_xml_fuzz ods_content_fuzz form_save_fuzz report_run_fuzz find_sql_fuzz
  macro_save_fuzz field_meta_fuzz ident_fuzz mail_reader_fuzz sharing_wire_fuzz desk_version_fuzz older_desk_fuzz
  formula_fuzz record_filter_fuzz chooser_text_fuzz compound_answer_fuzz compound_reader_fuzz update_match_fuzz)
# Delimited text with its typed cells; dBASE headers with their values.
csv_sources=("$top"/import/csv/csv_records.cpp "$top"/import/typed/*.cpp)
dbf_sources=("$top"/import/typed/*.cpp "$top"/import/dbase/*.cpp "$top"/import/text/text_encoding.cpp
  "$top"/import/source/{file_bytes,suggested_name,source_rows}.cpp "$top"/import/words/*.cpp "$top"/import/csv/*.cpp)
# Binary workbook records, the workbook files (xlsx, ods, xls) and their XML parts alone.
sheet_sources=("$top"/import/sheet/*.cpp "$top"/import/typed/*.cpp "$top"/import/words/*.cpp
  "$top"/import/source/{file_bytes,suggested_name,source_rows}.cpp)
# The update's matching, with the plans and words it is made of.
update_sources=("$top"/import/update/{match_keys,update_plan,table_records}.cpp "$top"/import/plan/table_plan.cpp
  "$top"/import/request/*.cpp "$top"/import/words/*.cpp "$top"/import/typed/*.cpp "$top"/import/source/source_rows.cpp)
# The files beside a database that the backups read; what a sharing peer reads before it trusts anyone.
backup_sources=("$top/cloud/offsite_settings.cpp")
wire_sources=("$top"/net/wire/{frame,net_error}.cpp "$top"/net/tls/pem.cpp)
# What a person types into the browser's file chooser, and the region the program starts in.
chooser_sources=("$top/shell/loopback/chooser_folders.cpp" "$top/app/regional_locale.cpp")
sources_of() {
  case "$1" in
    csv_reader_fuzz) printf '%s\n' "${csv_sources[@]}" ;;
    dbf_header_fuzz) printf '%s\n' "${dbf_sources[@]}" ;;
    xlsb_records_fuzz | workbook_file_fuzz | sheet_xml_fuzz | ods_content_fuzz) printf '%s\n' "${sheet_sources[@]}" ;;
    backup_files_fuzz) printf '%s\n' "${backup_sources[@]}" ;;
    sharing_wire_fuzz) printf '%s\n' "${wire_sources[@]}" ;;
    chooser_text_fuzz) printf '%s\n' "${chooser_sources[@]}" ;;
    update_match_fuzz) printf '%s\n' "${update_sources[@]}" ;;
  esac | grep -v '_test\.cpp$' || true
}
core_wanted=0
for target in "${core_targets[@]}"; do wanted "$target" && core_wanted=1; done
if [ "$core_wanted" = 1 ]; then
  mapfile -t core_sources < <(core_units)
  [ ${#core_sources[@]} -gt 0 ] || exit 1
  mapfile -t core_objects < <(compile "${core_sources[@]}")
  sqlite=$(sqlite_object)
fi
core_libs=(-largon2 -licuuc -licui18n -licudata -lcrypto -luchardet "${mail_libs[@]}" "${sheet_libs[@]}")
for target in "${core_targets[@]}"; do
  wanted "$target" || continue
  mapfile -t own_sources < <(sources_of "$target")
  mapfile -t own_objects < <(compile "${own_sources[@]}" "$top/fuzz/$target.cpp")
  link "$target" "${own_objects[@]}" "${core_objects[@]}" "$sqlite" "${core_libs[@]}"
done

# The targets outside core take the few sources they read through.
if wanted s3_reply_fuzz; then
  mapfile -t reply_objects < <(compile "$top/cloud/s3_xml.cpp" "$top/core/json/utf8.cpp" "$top/fuzz/s3_reply_fuzz.cpp")
  link s3_reply_fuzz "${reply_objects[@]}"
fi
# The multicast DNS datagrams of discovery.
if wanted mdns_packet_fuzz; then
  mapfile -t mdns_objects < <(compile "$top"/net/discovery/{dns_message,heard_hosts}.cpp "$top"/net/wire/{socket,net_error}.cpp \
    "$top/fuzz/mdns_packet_fuzz.cpp")
  link mdns_packet_fuzz "${mdns_objects[@]}"
fi
# The Access wrapper starts the reader program beside it, built here with the sanitizers but without
# the fuzzer's own main.
import_words=("$top"/import/words/*.cpp "$top"/core/value/{utf8,number_text,command_error,said_build}.cpp "$top"/core/json/utf8.cpp
  "$top"/core/schema/type_words.cpp)
import_words=("${import_words[@]/*_test.cpp/}")
if wanted access_file_fuzz; then
  mapfile -t access_objects < <(compile "$top"/import/access/access_{file,answer}.cpp "$top/core/value/isolated_run.cpp" \
    "${import_words[@]}" "$top/fuzz/access_file_fuzz.cpp")
  link access_file_fuzz "${access_objects[@]}"
  mapfile -t reader_objects < <(compile "$top"/import/access/access_{reader,answer}.cpp "$top/import/access/reader/main.cpp" \
    "$top/core/value/isolated_run.cpp" "${import_words[@]}")
  $cxx -fsanitize=address,undefined "${reader_objects[@]}" $(pkg-config --libs libmdb) -lfmt -o "$out/velk-read-access"
fi
if wanted access_answer_fuzz; then
  mapfile -t answer_objects < <(compile "$top"/import/access/access_answer.cpp "$top/core/value/isolated_run.cpp" \
    "${import_words[@]}" "$top/fuzz/access_answer_fuzz.cpp")
  link access_answer_fuzz "${answer_objects[@]}"
fi
