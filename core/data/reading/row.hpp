// Row, Audit and RowPage: records of a user table as the engine hands them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::data {

// The four audit columns; a member is none when its column holds NULL (or the table lacks them).
struct Audit {
  std::optional<std::string> created_at;
  std::optional<std::string> created_by;
  std::optional<std::string> updated_at;
  std::optional<std::string> updated_by;
  bool operator==(const Audit&) const = default;
};

constexpr auto describe(json::For<Audit>) {
  using json::defaulted;
  using json::member;
  return json::record(
      "Audit", member("created_at", &Audit::created_at, defaulted), member("created_by", &Audit::created_by, defaulted),
      member("updated_at", &Audit::updated_at, defaulted), member("updated_by", &Audit::updated_by, defaulted));
}

// `values` follows the `columns` of the answer that carries the row, by position.
struct Row {
  std::int64_t id = 0;
  std::int64_t version = 0;
  std::vector<Value> values;
  Audit audit;  // a row read without it has all four members absent
  bool operator==(const Row&) const = default;
};

constexpr auto describe(json::For<Row>) {
  return json::record("Row", json::member("id", &Row::id), json::member("version", &Row::version),
                      json::member("values", &Row::values), json::member("audit", &Row::audit, json::defaulted));
}

// The most bytes a row's compact text takes, and that text laid out at `at`, which has room for
// them; returns where it ends. The text is the one its descriptor writes.
std::size_t most_row_bytes(const Row& row);
char* lay_out_row(char* at, const Row& row);

}  // namespace velk::core::data

namespace velk::core::json {

// A page writes many rows: each is laid out in place at once, however many values it holds.
template <>
struct Codec<data::Row> {
  static constexpr bool follows_descriptor = true;
  template <class W>
  static void write(W& w, const data::Row& row) {
    if constexpr (W::lays_out_in_place) {
      w.laid_out_at_most(data::most_row_bytes(row), [&](char* at) { return data::lay_out_row(at, row); });
    } else {
      write_described(w, row, desc_of<data::Row>);
    }
  }
  template <class R>
  static bool read(R r, data::Row& out) {
    return read_described(r, out, desc_of<data::Row>);
  }
};

}  // namespace velk::core::json

namespace velk::core::data {

struct RowPage {
  std::vector<std::string> columns;  // idents of the fields the caller may see
  std::vector<Row> rows;             // at most 1,000
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  std::uint64_t table_total = 0;
  // Asked for early (QueryRowsArgs::early): the page lies deep in an order still being read, and
  // comes without its records, to be asked for again; the counts are those of its state.
  bool order_reading = false;
  // For an answer written as text at once (QueryRowsArgs::written_at_once), the rows' compact
  // text, laid out straight from the statement in place of `rows`, which are then empty: the
  // very text `rows` would be written as.
  std::optional<std::string> rows_text = std::nullopt;
  bool operator==(const RowPage&) const = default;
};

constexpr auto describe(json::For<RowPage>) {
  using json::member;
  return json::record("RowPage", member("columns", &RowPage::columns), member("rows", &RowPage::rows),
                      member("offset", &RowPage::offset), member("total", &RowPage::total),
                      member("table_total", &RowPage::table_total),
                      member("order_reading", &RowPage::order_reading, json::omit_default));
}

}  // namespace velk::core::data

namespace velk::core::json {

// A page whose rows were laid out already writes that text where its rows go; any other writer
// than the compact one, or a page without it, is written by its descriptor.
template <>
struct Codec<data::RowPage> {
  static constexpr bool follows_descriptor = true;
  template <class W>
  static void write(W& w, const data::RowPage& page) {
    if (!page.rows_text) return write_described(w, page, desc_of<data::RowPage>);
    if constexpr (W::lays_out_in_place) {
      // The members as the descriptor names them, in its order: a member added there is written
      // here too, or the window's pages would lose it.
      static_assert(pack_size_v<decltype(desc_of<data::RowPage>.members)> == 6,
                    "a page's laid-out writing names every member of its descriptor");
      w.begin_object();
      w.plain_key("columns");
      Codec<std::vector<std::string>>::write(w, page.columns);
      w.plain_key("rows");
      w.laid_out(*page.rows_text);
      w.plain_key("offset");
      w.u64(page.offset);
      w.plain_key("total");
      w.u64(page.total);
      w.plain_key("table_total");
      w.u64(page.table_total);
      if (page.order_reading) {
        w.plain_key("order_reading");
        w.boolean(true);
      }
      w.end_object();
    } else {
      // Another writer (the indented text for people to read, a count) reads the rows back first.
      data::RowPage read = page;
      read.rows_text.reset();
      auto rows = from_text<std::vector<data::Row>>(*page.rows_text);
      if (!rows) return w.fail("a page's laid-out rows did not read back");
      read.rows = std::move(*rows);
      write_described(w, read, desc_of<data::RowPage>);
    }
  }
  template <class R>
  static bool read(R r, data::RowPage& out) {
    return read_described(r, out, desc_of<data::RowPage>);
  }
};

}  // namespace velk::core::json
