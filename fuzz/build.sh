#!/usr/bin/env bash
# Builds the fuzz targets of the JSON reader and of command reading with clang's libFuzzer (kept
# out of the default build). Sources compile in parallel (FUZZ_JOBS, default the core count) and
# through ccache when it is there. The targets that take the whole of core need a configured
# build folder (build/dev, or the one FUZZ_BATCHES_FROM names), whose batches of core they compile.
# Usage: fuzz/build.sh, then build/fuzz/json_reader_fuzz fuzz/corpus -max_total_time=300
#    and build/fuzz/command_reader_fuzz fuzz/command_corpus -max_total_time=300,
#    build/fuzz/phc_reader_fuzz, build/fuzz/s3_reply_fuzz, build/fuzz/backup_files_fuzz,
#    build/fuzz/csv_reader_fuzz, build/fuzz/dbf_header_fuzz, build/fuzz/form_save_fuzz and
#    build/fuzz/report_run_fuzz, build/fuzz/find_sql_fuzz, build/fuzz/access_file_fuzz,
#    build/fuzz/access_answer_fuzz, build/fuzz/sharing_wire_fuzz, build/fuzz/mdns_packet_fuzz and
#    build/fuzz/ident_fuzz likewise, build/fuzz/xlsb_records_fuzz fuzz/xlsb_corpus,
#    build/fuzz/workbook_file_fuzz fuzz/workbook_corpus, build/fuzz/sheet_xml_fuzz fuzz/sheet_xml_corpus,
#    build/fuzz/ods_content_fuzz fuzz/ods_content_corpus,
#    build/fuzz/mail_reader_fuzz fuzz/mail_corpus,
#    build/fuzz/macro_save_fuzz fuzz/macro_corpus, build/fuzz/desk_version_fuzz and
#    build/fuzz/older_desk_fuzz fuzz/older_desk_corpus, build/fuzz/field_meta_fuzz; fuzz/run.sh runs
#    each on its corpus for a few seconds.
# Naming targets (fuzz/build.sh s3_reply_fuzz find_sql_fuzz) builds only those.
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
command -v ccache >/dev/null && cxx="ccache $cxx"
out=$top/build/fuzz
objects=$out/obj
mkdir -p "$objects"
# GMime (with GLib), libxml2 and libgsf read mail files in core, so their headers and libraries come along.
read -r -a mail_cflags <<<"$(pkg-config --cflags gmime-3.0 libxml-2.0 libgsf-1)"
read -r -a mail_libs <<<"$(pkg-config --libs gmime-3.0 libxml-2.0 libgsf-1)"
flags=(-std=c++23 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$top" "${mail_cflags[@]}")

# Compiles each source once into build/fuzz/obj and prints the object's path.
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

json_sources=("$top"/core/json/*.cpp "$top"/core/protocol/notice.cpp "$top"/core/value/value_json.cpp
  "$top"/core/value/said_json.cpp "$top"/core/value/command_error.cpp "$top"/core/value/command_error_json.cpp)
json_sources=("${json_sources[@]/*_test.cpp/}")
if wanted json_reader_fuzz; then
  mapfile -t json_objects < <(compile "${json_sources[@]}" "$top/fuzz/json_reader_fuzz.cpp")
  link json_reader_fuzz "${json_objects[@]}"
fi

# Commands carry the records of every area: their readers and writers, and the few area records
# whose codecs live in a source file of their own.
command_sources=("${json_sources[@]}" "$top"/core/protocol/*.cpp "$top"/core/mail/{base64,message_setup_records}.cpp
  "$top"/core/data/row_layout.cpp
  "$top"/core/design/{item_looks,form_shape}.cpp "$top"/core/macro/macro_shape.cpp)
command_sources=("${command_sources[@]/*_test.cpp/}")
if wanted command_reader_fuzz; then
  mapfile -t command_objects < <(compile "${command_sources[@]}" "$top/fuzz/command_reader_fuzz.cpp")
  link command_reader_fuzz "${command_objects[@]}" -lcrypto
fi

# The stored password string reader; it is only read, never verified here, so no hashing runs.
phc_sources=("${json_sources[@]}" "$top"/core/people/password_hash.cpp "$top"/core/db/random_bytes.cpp "$top"/core/value/*.cpp)
phc_sources=("${phc_sources[@]/*_test.cpp/}")
if wanted phc_reader_fuzz; then
  mapfile -t phc_objects < <(compile "${phc_sources[@]}" "$top/fuzz/phc_reader_fuzz.cpp")
  link phc_reader_fuzz "${phc_objects[@]}" -largon2 -licuuc -licui18n -lsqlite3
fi
# The S3 replies and the files beside a database that the backups read.
if wanted s3_reply_fuzz; then
  mapfile -t reply_objects < <(compile "$top/cloud/s3_xml.cpp" "$top/core/json/utf8.cpp" "$top/fuzz/s3_reply_fuzz.cpp")
  link s3_reply_fuzz "${reply_objects[@]}"
fi
if wanted backup_files_fuzz; then
  mapfile -t files_objects < <(compile "${json_sources[@]}" "$top/cloud/offsite_settings.cpp" "$top"/core/value/utf8.cpp \
    "$top/fuzz/backup_files_fuzz.cpp")
  link backup_files_fuzz "${files_objects[@]}"
fi
# The import readers: delimited text with its typed cells, and dBASE headers with their values.
import_sources=("$top"/import/csv/csv_records.cpp "$top"/import/typed/*.cpp "$top"/core/value/utf8.cpp "$top"/core/json/utf8.cpp
  "$top"/core/value/number_text.cpp)
import_sources=("${import_sources[@]/*_test.cpp/}")
if wanted csv_reader_fuzz; then
  mapfile -t csv_objects < <(compile "${import_sources[@]}" "$top"/core/value/decode_bytes.cpp \
    "$top/fuzz/csv_reader_fuzz.cpp")
  link csv_reader_fuzz "${csv_objects[@]}" -licuuc
fi
dbf_sources=("${import_sources[@]}" "$top"/import/dbase/*.cpp "$top"/import/text/text_encoding.cpp
  "$top"/import/source/{file_bytes,suggested_name,source_rows}.cpp "$top"/import/words/*.cpp "$top"/import/csv/*.cpp
  "$top"/core/value/{said_build,command_error,decode_bytes,file_place}.cpp "$top"/core/schema/type_words.cpp)
dbf_sources=("${dbf_sources[@]/*_test.cpp/}")
if wanted dbf_header_fuzz; then
  mapfile -t dbf_objects < <(compile "${dbf_sources[@]}" "$top/fuzz/dbf_header_fuzz.cpp")
  link dbf_header_fuzz "${dbf_objects[@]}" -licuuc -luchardet
fi
# Binary workbook records, with the cells they become; the Access wrapper over libmdb.
read -r -a sheet_cflags <<<"$(pkg-config --cflags libzip pugixml libmdb)"
flags+=("${sheet_cflags[@]}")
import_words=("$top"/import/words/*.cpp "$top"/core/value/{utf8,number_text,command_error,said_build}.cpp "$top"/core/json/utf8.cpp
  "$top"/core/schema/type_words.cpp)
xlsb_sources=("$top"/import/sheet/*.cpp "$top"/import/typed/*.cpp "${import_words[@]}" "$top"/import/source/{file_bytes,suggested_name,source_rows}.cpp
  "$top"/core/value/{decode_bytes,file_place}.cpp)
xlsb_sources=("${xlsb_sources[@]/*_test.cpp/}")
# The xls reader takes the compound file's walk, libgsf's reader and the code pages from core's mail folder.
xlsb_sources+=("$top"/core/mail/{compound_file,compound_walk,code_pages,mail_text}.cpp)
if wanted xlsb_records_fuzz; then
  mapfile -t xlsb_objects < <(compile "${xlsb_sources[@]}" "$top/fuzz/xlsb_records_fuzz.cpp")
  link xlsb_records_fuzz "${xlsb_objects[@]}" $(pkg-config --libs libzip pugixml icu-uc) -lcrypto "${mail_libs[@]}"
fi
# The workbook readers that start from a file (xlsx, ods, xls), and the xls stream: the same sources.
if wanted workbook_file_fuzz; then
  mapfile -t workbook_objects < <(compile "${xlsb_sources[@]}" "$top/fuzz/workbook_file_fuzz.cpp")
  link workbook_file_fuzz "${workbook_objects[@]}" $(pkg-config --libs libzip pugixml icu-uc) -lcrypto "${mail_libs[@]}"
fi
# The forward reading of a workbook's large XML parts alone, so inputs reach the XML without a zip.
if wanted sheet_xml_fuzz; then
  mapfile -t sheet_xml_objects < <(compile "${xlsb_sources[@]}" "$top/fuzz/sheet_xml_fuzz.cpp")
  link sheet_xml_fuzz "${sheet_xml_objects[@]}" $(pkg-config --libs libzip pugixml icu-uc) -lcrypto "${mail_libs[@]}"
fi
# An OpenDocument spreadsheet's content.xml alone, so inputs reach its rows and cells without a zip.
if wanted ods_content_fuzz; then
  mapfile -t ods_content_objects < <(compile "${xlsb_sources[@]}" "$top/fuzz/ods_content_fuzz.cpp")
  link ods_content_fuzz "${ods_content_objects[@]}" $(pkg-config --libs libzip pugixml icu-uc) -lcrypto "${mail_libs[@]}"
fi
# The Access wrapper starts the reader program beside it, built here with the sanitizers but without
# the fuzzer's own main.
if wanted access_file_fuzz; then
  mapfile -t access_objects < <(compile "$top"/import/access/access_{file,answer}.cpp "$top/import/source/isolated_run.cpp" "${import_words[@]/*_test.cpp/}" "$top/fuzz/access_file_fuzz.cpp")
  link access_file_fuzz "${access_objects[@]}"
  mapfile -t reader_objects < <(compile "$top"/import/access/access_{reader,answer}.cpp "$top/import/access/reader/main.cpp" \
    "$top/import/source/isolated_run.cpp" "${import_words[@]/*_test.cpp/}")
  $cxx -fsanitize=address,undefined "${reader_objects[@]}" $(pkg-config --libs libmdb) -lfmt -o "$out/velk-read-access"
fi
if wanted access_answer_fuzz; then
  mapfile -t answer_objects < <(compile "$top"/import/access/access_answer.cpp "$top/import/source/isolated_run.cpp" \
    "${import_words[@]/*_test.cpp/}" "$top/fuzz/access_answer_fuzz.cpp")
  link access_answer_fuzz "${answer_objects[@]}"
fi

# The whole of core compiles in the batches the CMake build writes (a few sources of one folder
# in each, known to compile together, so the headers they share are read once per batch instead
# of once per source): those of a configured build folder, build/dev unless FUZZ_BATCHES_FROM
# names another. A source no batch holds (one with flags of its own, or one added since the
# folder was configured) compiles alone.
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
  (cd "$top" && find core -name '*.cpp' ! -name '*_test.cpp' | sort) | comm -23 - <(echo "$batched") | sed "s|^|$top/|"
}
# The engine runs on the SQLite the program is built with (cmake/sqlite.cmake: the system's lacks
# snapshots and behaviour core relies on), with the same options, under the sanitizers but without
# the fuzzer's coverage, so the fuzzer steers by the engine's own branches.
sqlite_object() {
  local dir=${VELK_SQLITE_DIR:-/var/cache/velkora-sqlite/amalgamation}
  local c=${CC_FUZZ:-clang-19}
  command -v ccache >/dev/null && c="ccache $c"
  $c -x c -O2 -g -w -fsanitize=address,undefined -fno-sanitize=object-size -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_SNAPSHOT -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DHAVE_USLEEP=1 -DHAVE_FDATASYNC=1 -DHAVE_LOCALTIME_R=1 \
    -DHAVE_GMTIME_R=1 -c "$dir/sqlite3.c" -o "$objects/sqlite3.o"
  echo "$objects/sqlite3.o"
}
# Saving forms runs most of the engine's design checks, so it takes the whole of core.
if wanted form_save_fuzz || wanted report_run_fuzz || wanted find_sql_fuzz || wanted macro_save_fuzz || wanted older_desk_fuzz ||
  wanted field_meta_fuzz; then
  mapfile -t core_sources < <(core_units)
  [ ${#core_sources[@]} -gt 0 ] || exit 1
  sqlite=$(sqlite_object)
fi
core_libs=(-largon2 -licuuc -licui18n -licudata -lcrypto "${mail_libs[@]}")
if wanted form_save_fuzz; then
  mapfile -t form_objects < <(compile "${core_sources[@]}" "$top/fuzz/form_save_fuzz.cpp")
  link form_save_fuzz "${form_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
# Report designs through the report check and a run: the same whole of core.
if wanted report_run_fuzz; then
  mapfile -t report_objects < <(compile "${core_sources[@]}" "$top/fuzz/report_run_fuzz.cpp")
  link report_run_fuzz "${report_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
# Finds and queries through their SQL on a fixed table: the same whole of core.
if wanted find_sql_fuzz; then
  mapfile -t find_objects < <(compile "${core_sources[@]}" "$top/fuzz/find_sql_fuzz.cpp")
  link find_sql_fuzz "${find_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
# Macros through every check of a save: the same whole of core.
if wanted macro_save_fuzz; then
  mapfile -t macro_objects < <(compile "${core_sources[@]}" "$top/fuzz/macro_save_fuzz.cpp")
  link macro_save_fuzz "${macro_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
# The stored forms of a field's type, display format, rules and highlights, as the table loader
# reads them from the file: the same whole of core, for the codecs of every rule.
if wanted field_meta_fuzz; then
  mapfile -t field_meta_objects < <(compile "${core_sources[@]}" "$top/fuzz/field_meta_fuzz.cpp")
  link field_meta_fuzz "${field_meta_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
# Identifiers made from names, with the UTF-8 reading they start from.
if wanted ident_fuzz; then
  mapfile -t ident_objects < <(compile "$top/core/schema/make_ident.cpp" "$top/core/value/utf8.cpp" "$top/core/json/utf8.cpp" "$top/fuzz/ident_fuzz.cpp")
  link ident_fuzz "${ident_objects[@]}" -licuuc -licudata
fi
# Mail files through the reader, with the values and texts it builds its refusals from.
if wanted mail_reader_fuzz; then
  mail_sources=("$top"/core/mail/{mail_file_reader,eml_content,gmime_parse,html_text,mail_date,mail_addresses,message_texts,mail_nesting,mail_text,base64}.cpp
    "$top"/core/mail/{outlook_msg,msg_storage,compound_file,compound_walk,code_pages,message_properties}.cpp
    "$top"/core/value/*.cpp "$top"/core/db/text_collation.cpp "${json_sources[@]}")
  mail_sources=("${mail_sources[@]/*_test.cpp/}")
  mapfile -t mail_objects < <(compile "${mail_sources[@]}" "$top/fuzz/mail_reader_fuzz.cpp")
  link mail_reader_fuzz "${mail_objects[@]}" -licuuc -licui18n -licudata -lsqlite3 -lcrypto "${mail_libs[@]}"
fi
# What a sharing peer reads before it trusts anyone, and the multicast DNS datagrams of discovery.
if wanted sharing_wire_fuzz; then
  wire_sources=("${json_sources[@]}" "$top"/net/wire/{frame,net_error}.cpp "$top"/net/tls/pem.cpp
    "$top"/core/value/said_build.cpp)
  mapfile -t wire_objects < <(compile "${wire_sources[@]}" "$top/fuzz/sharing_wire_fuzz.cpp")
  link sharing_wire_fuzz "${wire_objects[@]}" -lcrypto
fi
if wanted mdns_packet_fuzz; then
  mapfile -t mdns_objects < <(compile "$top"/net/discovery/{dns_message,heard_hosts}.cpp "$top"/net/wire/{socket,net_error}.cpp \
    "$top/fuzz/mdns_packet_fuzz.cpp")
  link mdns_packet_fuzz "${mdns_objects[@]}"
fi
# Desk versions and the placeholder texts alone.
if wanted desk_version_fuzz; then
  version_sources=("${json_sources[@]}" "$top"/core/value/*.cpp "$top"/core/compat/{desk_version,older_desk_texts}.cpp
    "$top"/core/schema/type_words.cpp "$top"/core/variable/{counter_value,counter_checks}.cpp)
  version_sources=("${version_sources[@]/*_test.cpp/}")
  mapfile -t version_objects < <(compile "${version_sources[@]}" "$top/fuzz/desk_version_fuzz.cpp")
  link desk_version_fuzz "${version_objects[@]}" -licuuc -licui18n -lsqlite3
fi
# An older desk's request through its second reading, the placeholders and the merges: the whole of core.
if wanted older_desk_fuzz; then
  mapfile -t older_objects < <(compile "${core_sources[@]}" "$top/fuzz/older_desk_fuzz.cpp")
  link older_desk_fuzz "${older_objects[@]}" "$sqlite" "${core_libs[@]}"
fi
