// The import plan and the read options: what the page sends with every check and run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::import {

namespace json = core::json;

// How the source file is read; every member absent means "the reader decides".
struct ReadOptions {
  std::optional<std::string> delimiter;
  std::optional<bool> has_header;
  std::optional<std::string> encoding;
  std::optional<std::string> part;
  // "," or ".": the mark before the decimals of the file's numbers, which are then read with it and
  // without their marks between thousands ("1.199,99" as 1199.99 under ",").
  std::optional<std::string> decimal_mark;
};

constexpr auto describe(json::For<ReadOptions>) {
  using json::member;
  return json::record("ReadOptions", member("delimiter", &ReadOptions::delimiter, json::defaulted),
                      member("has_header", &ReadOptions::has_header, json::defaulted),
                      member("encoding", &ReadOptions::encoding, json::defaulted),
                      member("part", &ReadOptions::part, json::defaulted),
                      member("decimal_mark", &ReadOptions::decimal_mark, json::defaulted));
}

// The choice an update's reading was counted under.
struct Choice {
  std::vector<std::string> match_on;
  bool add_rest = false;
  bool empty_clears = false;
};

constexpr auto describe(json::For<Choice>) {
  using json::member;
  return json::record("Choice", member("match_on", &Choice::match_on), member("add_rest", &Choice::add_rest),
                      member("empty_clears", &Choice::empty_clears));
}

// One record a check matched: its id, its version then, and the file row that matched it.
struct ReadRecord {
  std::int64_t id = 0;
  std::int64_t version = 0;
  std::uint64_t row = 0;
};

// The same three read from the array form.
struct ReadRecordParts {
  std::int64_t id = 0;
  std::int64_t version = 0;
  std::uint64_t row = 0;
};

constexpr auto describe(json::For<ReadRecordParts>) {
  using json::member;
  return json::record("ReadRecord", member("id", &ReadRecordParts::id), member("version", &ReadRecordParts::version),
                      member("row", &ReadRecordParts::row));
}

// What a check read, handed back unchanged by the page for the run.
struct Reading {
  std::string file;
  std::vector<ReadRecord> records;
  std::optional<Choice> choice;
};

struct Updating {
  std::vector<std::string> match_on;
  bool add_rest = false;
  bool empty_clears = false;
  std::optional<Reading> read;
};

struct PlannedField {
  std::string display_name;
  core::value::FieldType field_type;
  std::optional<std::string> target;
  core::schema::Shown shown;
};

constexpr auto describe(json::For<PlannedField>) {
  using json::member;
  return json::record("PlannedField", member("display_name", &PlannedField::display_name),
                      member("field_type", &PlannedField::field_type),
                      member("target", &PlannedField::target, json::defaulted),
                      member("shown", &PlannedField::shown, json::omit_default));
}

struct ImportPlan {
  std::string table_name;
  std::vector<PlannedField> fields;
  std::optional<std::string> into;
  bool widen = false;
  std::optional<Updating> update;
};

}  // namespace velk::import

namespace velk::core::json {

// A matched record travels as the array [id, version, row].
template <>
struct Codec<import::ReadRecord> {
  template <class W>
  static void write(W& w, const import::ReadRecord& v) {
    w.begin_array();
    Codec<std::int64_t>::write(w, v.id);
    Codec<std::int64_t>::write(w, v.version);
    Codec<std::uint64_t>::write(w, v.row);
    w.end_array();
  }
  template <class R>
  static bool read(R r, import::ReadRecord& out) {
    import::ReadRecordParts parts;
    if (!Codec<import::ReadRecordParts>::read(r, parts)) return false;
    out = {parts.id, parts.version, parts.row};
    return true;
  }
};

}  // namespace velk::core::json

namespace velk::import {

constexpr auto describe(json::For<Reading>) {
  using json::member;
  return json::record("Reading", member("file", &Reading::file), member("records", &Reading::records),
                      member("choice", &Reading::choice, json::defaulted));
}

constexpr auto describe(json::For<Updating>) {
  using json::member;
  return json::record("Updating", member("match_on", &Updating::match_on),
                      member("add_rest", &Updating::add_rest, json::defaulted),
                      member("empty_clears", &Updating::empty_clears, json::defaulted),
                      member("read", &Updating::read, json::defaulted));
}

constexpr auto describe(json::For<ImportPlan>) {
  using json::member;
  return json::record("ImportPlan", member("table_name", &ImportPlan::table_name),
                      member("fields", &ImportPlan::fields), member("into", &ImportPlan::into, json::defaulted),
                      member("widen", &ImportPlan::widen, json::defaulted),
                      member("update", &ImportPlan::update, json::defaulted));
}

}  // namespace velk::import
