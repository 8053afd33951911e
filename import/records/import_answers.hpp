// The answers of the import commands: previews, checks and outcomes, with their remarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/said/said.hpp"
#include "core/value/said/said_json.hpp"
#include "import/records/import_plan.hpp"

namespace velk::import {

enum class SourceKind : std::uint8_t { delimited, dbase, spreadsheet, access };

constexpr auto describe(json::For<SourceKind>) {
  return json::names<SourceKind>("SourceKind", "delimited", "dbase", "spreadsheet", "access");
}

// One message about an import: the English text and the same as key and parameters.
struct Remark {
  std::string message;
  core::value::Said said;
  bool operator==(const Remark&) const = default;
};

constexpr auto describe(json::For<Remark>) {
  return json::record("Remark", json::member("message", &Remark::message), json::member("said", &Remark::said));
}

struct SourceColumn {
  std::string source_name;
  std::string source_type;
  core::value::FieldType field_type;
  std::vector<std::string> samples;
  bool money = false;
  core::schema::Shown shown;
};

constexpr auto describe(json::For<SourceColumn>) {
  using json::member;
  return json::record("SourceColumn", member("source_name", &SourceColumn::source_name),
                      member("source_type", &SourceColumn::source_type),
                      member("field_type", &SourceColumn::field_type), member("samples", &SourceColumn::samples),
                      member("money", &SourceColumn::money), member("shown", &SourceColumn::shown, json::omit_default));
}

struct SourcePreview {
  std::string suggested_name;
  std::vector<SourceColumn> fields;
  std::uint64_t rows = 0;
  std::uint64_t skipped_deleted = 0;
  std::string encoding;
  bool encoding_inferred = false;
  std::vector<std::string> warnings;
  std::vector<std::string> parts;
  std::optional<std::string> part;
  std::vector<Remark> remarks;
  // An encoding the bytes point to, where the file names none and the one guessed may be wrong.
  std::optional<std::string> encoding_suggested;
  // The next likeliest encoding of a guessed one, which reads the file otherwise.
  std::optional<std::string> encoding_other;
};

constexpr auto describe(json::For<SourcePreview>) {
  using json::member;
  return json::record("SourcePreview", member("suggested_name", &SourcePreview::suggested_name),
                      member("fields", &SourcePreview::fields), member("rows", &SourcePreview::rows, json::usize),
                      member("skipped_deleted", &SourcePreview::skipped_deleted, json::usize),
                      member("encoding", &SourcePreview::encoding),
                      member("encoding_inferred", &SourcePreview::encoding_inferred),
                      member("warnings", &SourcePreview::warnings), member("parts", &SourcePreview::parts),
                      member("part", &SourcePreview::part), member("remarks", &SourcePreview::remarks),
                      member("encoding_suggested", &SourcePreview::encoding_suggested, json::omit_default),
                      member("encoding_other", &SourcePreview::encoding_other, json::omit_default));
}

struct ImportPreview {
  std::string path;
  SourceKind kind = SourceKind::delimited;
  SourcePreview preview;
  ImportPlan plan;
  std::optional<std::string> delimiter;
};

constexpr auto describe(json::For<ImportPreview>) {
  using json::member;
  return json::record("ImportPreview", member("path", &ImportPreview::path), member("kind", &ImportPreview::kind),
                      member("preview", &ImportPreview::preview), member("plan", &ImportPreview::plan),
                      member("delimiter", &ImportPreview::delimiter));
}

struct Widening {
  std::string field;
  std::string display_name;
  core::value::FieldType from;
  core::value::FieldType to;
  std::uint64_t saves = 0;
  std::string message;
  core::value::Said said;
};

constexpr auto describe(json::For<Widening>) {
  using json::member;
  return json::record("Widening", member("field", &Widening::field), member("display_name", &Widening::display_name),
                      member("from", &Widening::from), member("to", &Widening::to),
                      member("saves", &Widening::saves, json::usize), member("message", &Widening::message),
                      member("said", &Widening::said));
}

struct UpdateCheck {
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t added = 0;
  std::uint64_t unmatched = 0;
  std::uint64_t blank = 0;
  std::vector<Remark> stops;
  std::uint64_t stops_more = 0;
  std::uint64_t stopping_rows = 0;
  Reading reading;
};

constexpr auto describe(json::For<UpdateCheck>) {
  using json::member;
  return json::record("UpdateCheck", member("updated", &UpdateCheck::updated),
                      member("unchanged", &UpdateCheck::unchanged), member("added", &UpdateCheck::added),
                      member("unmatched", &UpdateCheck::unmatched), member("blank", &UpdateCheck::blank),
                      member("stops", &UpdateCheck::stops), member("stops_more", &UpdateCheck::stops_more),
                      member("stopping_rows", &UpdateCheck::stopping_rows), member("reading", &UpdateCheck::reading));
}

struct ImportCheck {
  std::vector<std::uint64_t> emptied;
  std::vector<Widening> widenings;
  std::vector<Remark> remarks;
  std::optional<UpdateCheck> update;
  std::vector<Remark> stops;
};

constexpr auto describe(json::For<ImportCheck>) {
  using json::member;
  return json::record("ImportCheck", member("emptied", &ImportCheck::emptied),
                      member("widenings", &ImportCheck::widenings), member("remarks", &ImportCheck::remarks),
                      member("update", &ImportCheck::update), member("stops", &ImportCheck::stops));
}

struct ImportOutcome {
  std::string table;
  std::uint64_t rows_imported = 0;
  std::uint64_t skipped_deleted = 0;
  std::vector<std::uint64_t> emptied;
  std::vector<std::string> warnings;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t left_out = 0;
};

constexpr auto describe(json::For<ImportOutcome>) {
  using json::member;
  return json::record(
      "ImportOutcome", member("table", &ImportOutcome::table), member("rows_imported", &ImportOutcome::rows_imported),
      member("skipped_deleted", &ImportOutcome::skipped_deleted), member("emptied", &ImportOutcome::emptied),
      member("warnings", &ImportOutcome::warnings), member("updated", &ImportOutcome::updated),
      member("unchanged", &ImportOutcome::unchanged), member("left_out", &ImportOutcome::left_out));
}

}  // namespace velk::import
