// The pin lists in _sys_meta, and pinning and unpinning worksheets.
#include "core/query/query_pins.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/system_tables/meta.hpp"
#include "core/json/json.hpp"
#include "core/query/keep_listed_names.hpp"
#include "core/query/saved_queries.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::query {
namespace {

velk::Expected<std::vector<std::string>, CoreError> query_names(const Connection& db) {
  auto saved = read_saved_queries(db);
  if (!saved) return std::unexpected(saved.error());
  std::vector<std::string> out;
  for (const SavedQuery& q : *saved) out.push_back(q.name);
  return out;
}

velk::Expected<std::vector<std::string>, CoreError> query_pins(const Connection& db) {
  auto pins = read_pin_list(db, query_pin_key);
  if (!pins) return pins;
  auto saved = read_saved_queries(db);
  if (!saved) return std::unexpected(saved.error());
  return keep_listed_names(std::move(*pins), *saved);
}

}  // namespace

velk::Expected<std::vector<std::string>, CoreError> read_pin_list(const Connection& db, std::string_view key) {
  auto text = meta_value(db, key);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::vector<std::string>{};
  auto list = json::from_text<std::vector<std::string>>(**text);
  if (!list) return std::vector<std::string>{};
  return std::move(*list);
}

velk::Expected<void, CoreError> write_pin_list(const Connection& db, std::string_view key,
                                               const std::vector<std::string>& names) {
  return set_meta_value(db, key, json::to_text(names));
}

velk::Expected<void, CoreError> rename_stored_pin(const Connection& db, std::string_view key, std::string_view from,
                                                  std::string_view to) {
  auto pins = read_pin_list(db, key);
  if (!pins) return std::unexpected(pins.error());
  bool changed = false;
  for (std::string& p : *pins) {
    if (p != from) continue;
    p = std::string(to);
    changed = true;
  }
  if (!changed) return {};
  return write_pin_list(db, key, *pins);
}

velk::Expected<void, CoreError> drop_stored_pin(const Connection& db, std::string_view key, std::string_view name) {
  auto pins = read_pin_list(db, key);
  if (!pins) return std::unexpected(pins.error());
  if (std::erase(*pins, std::string(name)) == 0) return {};
  return write_pin_list(db, key, *pins);
}

velk::Expected<PinBoard, CoreError> read_pin_board(const Connection& db) {
  PinBoard board;
  auto reports = read_saved_reports(db);
  if (!reports) return std::unexpected(reports.error());
  auto report_pins = read_pin_list(db, report_pin_key);
  if (!report_pins) return std::unexpected(report_pins.error());
  board.reports = keep_listed_report_names(std::move(*report_pins), *reports);
  auto queries = query_pins(db);
  if (!queries) return std::unexpected(queries.error());
  board.queries = std::move(*queries);
  return board;
}

velk::Expected<PinBoard, CoreError> pin_saved_query(const Connection& db, std::string_view name) {
  auto names = query_names(db);
  if (!names) return std::unexpected(names.error());
  if (std::find(names->begin(), names->end(), name) == names->end()) {
    return std::unexpected(refusal(fmt::format("there is no saved query called '{}' to pin", name),
                                   said("design.noQueryToPin", {{"name", std::string(name)}})));
  }
  auto pins = query_pins(db);
  if (!pins) return std::unexpected(pins.error());
  if (std::find(pins->begin(), pins->end(), name) == pins->end()) {
    pins->emplace_back(name);
    if (auto done = write_pin_list(db, query_pin_key, *pins); !done) return std::unexpected(done.error());
  }
  return read_pin_board(db);
}

velk::Expected<PinBoard, CoreError> unpin_saved_query(const Connection& db, std::string_view name) {
  auto pins = query_pins(db);
  if (!pins) return std::unexpected(pins.error());
  if (std::erase(*pins, std::string(name)) > 0) {
    if (auto done = write_pin_list(db, query_pin_key, *pins); !done) return std::unexpected(done.error());
  }
  return read_pin_board(db);
}

}  // namespace velk::core::query
