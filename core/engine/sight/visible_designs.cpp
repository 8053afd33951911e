// Saved reports and queries as a caller may see them, the pin board and design tables.
#include "core/engine/sight/visible_designs.hpp"

#include <algorithm>
#include <utility>

#include "core/engine/sight/gates.hpp"
#include "core/query/keep_listed_names.hpp"
#include "core/query/saved_queries.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

const std::string& design_table(const SavedReport& r) { return r.report.table; }
const std::string& design_table(const SavedQuery& q) { return q.query.table; }
const std::string& design_name(const SavedReport& r) { return r.report.name; }
const std::string& design_name(const SavedQuery& q) { return q.name; }

// One rights read per table, however many designs name it.
template <class Design>
velk::Expected<std::vector<Design>, CommandError> keep_readable(Engine& engine, std::int64_t user_id, bool full_rights,
                                                                velk::Expected<std::vector<Design>, CoreError> all) {
  if (!all) return std::unexpected(to_command_error(all.error()));
  if (full_rights) return std::move(*all);
  std::vector<std::pair<std::string, bool>> decided;
  std::vector<Design> out;
  for (Design& d : *all) {
    const std::string& table = design_table(d);
    auto it = std::find_if(decided.begin(), decided.end(), [&](const auto& e) { return e.first == table; });
    if (it == decided.end()) {
      auto readable = can_read_table(engine, user_id, false, table);
      if (!readable) return std::unexpected(readable.error());
      decided.emplace_back(table, *readable);
      it = decided.end() - 1;
    }
    if (it->second) out.push_back(std::move(d));
  }
  return out;
}

template <class Design>
velk::Expected<std::optional<std::string>, CommandError> table_of_named(
    velk::Expected<std::vector<Design>, CoreError> all, std::string_view name) {
  if (!all) return std::unexpected(to_command_error(all.error()));
  const std::string_view wanted = trim_white_space(name);
  for (const Design& d : *all) {
    if (design_name(d) == wanted) return std::optional<std::string>(design_table(d));
  }
  return std::optional<std::string>();
}

}  // namespace

velk::Expected<std::vector<SavedQuery>, CoreError> journalled_queries(Engine& engine) {
  return read_saved_queries(engine.database.connection, [&](std::string_view name, std::string_view why) {
    if (engine.hooks.journal)
      engine.hooks.journal("the stored worksheet '" + std::string(name) + "' cannot be read: " + std::string(why));
  });
}

velk::Expected<std::optional<std::set<std::string>>, CommandError> readable_tables(Engine& engine, std::int64_t user_id,
                                                                                   bool full_rights) {
  if (full_rights) return std::optional<std::set<std::string>>();
  auto tables = table_summaries(engine.database.connection);
  if (!tables) return std::unexpected(to_command_error(tables.error()));
  std::set<std::string> out;
  for (const TableSummary& t : *tables) {
    auto may = can_read_table(engine, user_id, false, t.ident);
    if (!may) return std::unexpected(may.error());
    if (*may) out.insert(t.ident);
  }
  return std::optional<std::set<std::string>>(std::move(out));
}

velk::Expected<std::vector<SavedReport>, CommandError> visible_reports(Engine& engine, std::int64_t user_id,
                                                                       bool full_rights) {
  return keep_readable(engine, user_id, full_rights, read_saved_reports(engine.database.connection));
}

velk::Expected<std::vector<SavedQuery>, CommandError> visible_queries(Engine& engine, std::int64_t user_id,
                                                                      bool full_rights) {
  return keep_readable(engine, user_id, full_rights, journalled_queries(engine));
}

velk::Expected<Response, CommandError> pins_answer(Engine& engine, std::int64_t user_id, bool full_rights,
                                                   PinBoard board) {
  if (full_rights) return Response::make<ResponseKind::pins>(std::move(board));
  auto reports = visible_reports(engine, user_id, false);
  if (!reports) return std::unexpected(reports.error());
  auto queries = visible_queries(engine, user_id, false);
  if (!queries) return std::unexpected(queries.error());
  return Response::make<ResponseKind::pins>(PinBoard{keep_listed_report_names(std::move(board.reports), *reports),
                                                     keep_listed_names(std::move(board.queries), *queries)});
}

velk::Expected<std::optional<std::string>, CommandError> saved_report_table(Engine& engine, std::string_view name) {
  return table_of_named(read_saved_reports(engine.database.connection), name);
}

velk::Expected<std::optional<std::string>, CommandError> saved_query_table(Engine& engine, std::string_view name) {
  return table_of_named(journalled_queries(engine), name);
}

velk::Expected<void, CommandError> stored_design_gate(Engine& engine, const Caller& caller, ClassKind kind,
                                                      velk::Expected<std::optional<std::string>, CommandError> table) {
  if (!table) return std::unexpected(table.error());
  if (!*table) return {};
  return check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{kind, **table});
}

velk::Expected<Response, CommandError> pins_for(Engine& engine, const Caller& caller,
                                                velk::Expected<PinBoard, CoreError> board) {
  if (!board) return std::unexpected(to_command_error(board.error()));
  return pins_answer(engine, caller.user_id, caller.full_rights, std::move(*board));
}

}  // namespace velk::core::engine
