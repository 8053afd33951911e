// Fuzz target for the JSON text reader: any bytes end in a record or one failure, and what reads
// writes back to text that reads the same, with a byte count equal to its length. Any bytes as a
// path become UTF-8 text that reads back to those bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/access/field_access.hpp"
#include "core/data/reading/row.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/json/json.hpp"
#include "core/json/path_text.hpp"
#include "core/json/well_formed_utf8.hpp"
#include "core/json/parsed_value.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/report/report_enums.hpp"
#include "core/value/said/said_json.hpp"
#include "core/value/convert/value_json.hpp"

namespace json = velk::core::json;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Reads the text as T; when it reads, its text must read again to the same text.
template <class T>
void round_trip(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (!r) {
    check(!r.error().message.empty() && r.error().line >= 1);
    return;
  }
  std::string again = json::to_text(*r);
  check(json::byte_count(*r) == again.size());
  auto back = json::from_text<T>(again);
  check(back.has_value());
  check(json::to_text(*back) == again);
}

// Internally tagged records read straight from the text end exactly as when every one is held
// first: the same record, or the same failure at the same line and column.
template <class T>
void same_as_held(std::string_view text) {
  auto ahead = json::from_text<T>(text);
  json::TextReader rd(text);
  rd.hold_every_tagged_record();
  T held{};
  bool ok = json::read(rd, held) && rd.finish();
  check(ahead.has_value() == ok);
  if (ok) {
    check(json::to_text(*ahead) == json::to_text(held));
  } else if (rd.failed()) {
    check(ahead.error() == rd.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string carried = json::path_text(text);
  if (!json::valid_utf8(carried) || json::path_of_text(carried) != text) std::abort();
  if (auto path = json::from_text<std::filesystem::path>(text)) {
    std::string written;
    check(json::write_text(*path, written).has_value());
    auto back = json::from_text<std::filesystem::path>(written);
    check(back && *back == *path);
  }
  round_trip<json::Content>(text);
  round_trip<velk::core::value::Value>(text);
  round_trip<velk::core::protocol::Notice>(text);
  round_trip<velk::core::protocol::News>(text);
  round_trip<velk::core::protocol::MaintenanceState>(text);
  round_trip<velk::core::protocol::DatabaseInfo>(text);
  round_trip<velk::core::value::Said>(text);
  round_trip<std::vector<velk::core::report::Shade>>(text);
  round_trip<std::vector<velk::core::data::RowEdit>>(text);
  // Stored field access rules: a crafted file may hold any text in them.
  round_trip<velk::core::access::FieldAccess>(text);
  // A page's rows laid out ahead write the very text the page gives with its rows.
  round_trip<velk::core::data::RowPage>(text);
  if (auto page = json::from_text<velk::core::data::RowPage>(text)) {
    velk::core::data::RowPage laid = *page;
    laid.rows.clear();
    laid.rows_text = json::to_text(page->rows);
    check(json::to_text(laid) == json::to_text(*page));
  }
  same_as_held<std::vector<velk::core::data::RowEdit>>(text);
  same_as_held<velk::core::protocol::Notice>(text);
  // The parsed value must agree with the text road on what a document holds: the held content,
  // settled, is the parsed value, and its text reads back as the same value.
  auto content = json::content_from_text(text);
  auto parsed = json::parsed_value_from_text(text);
  check(parsed.has_value() == content.has_value());
  if (parsed) {
    json::Content settled = *content;
    json::settle_parsed(settled);
    check(settled == *parsed);
    auto again = json::parsed_value_from_text(json::content_text(*parsed));
    check(again.has_value() && *again == *parsed);
    auto notice = json::from_parsed_value<velk::core::protocol::Notice>(*parsed);
    if (notice) (void)json::to_text(*notice);
    auto value = json::from_parsed_value<velk::core::value::Value>(*parsed);
    if (value) (void)json::to_text(*value);
  }
  return 0;
}
