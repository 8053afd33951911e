// Planning an update import: each row matched to at most one record through a hash map of keys,
// rows that cannot be told apart turned into stops, and the reading a run compares against.
#include "import/update/update_plan.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <unordered_map>

#include "core/value/value_text.hpp"
#include "import/request/too_big.hpp"
#include "import/words/update_words.hpp"

namespace velk::import {
namespace {

const core::schema::FieldDef* field_named(const core::schema::TableDef& table, const std::string& ident) {
  for (const auto& f : table.fields)
    if (f.ident == ident) return &f;
  return nullptr;
}

std::string name_for_messages(const core::schema::TableDef& table, const std::string& ident) {
  const auto* f = field_named(table, ident);
  return f ? f->display_name : ident;
}

// A row message kept with the row it is sorted by.
struct RowMessage {
  std::uint64_t sort_row = 0;
  Remark remark;
};

void add_u64(std::uint64_t& hash, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (n >> (8 * i)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
}

void add_bytes(std::uint64_t& hash, std::string_view bytes) {
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
}

}  // namespace

Choice update_choice_of(const Updating& updating) {
  return {updating.match_on, updating.add_rest, updating.empty_clears};
}

std::string file_fingerprint(const SourceRows& rows) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  add_u64(hash, rows.rows.size());
  for (std::size_t r = 0; r < rows.rows.size(); ++r) {
    add_u64(hash, row_number(rows, r));
    add_u64(hash, rows.rows[r].size());
    for (std::size_t c = 0; c < rows.rows[r].size(); ++c) {
      const core::value::Value& v = rows.rows[r][c];
      std::uint8_t kind = static_cast<std::uint8_t>(v.kind());
      if (v.is_null()) kind = rows.emptied_cells.contains({r, c}) ? 9 : 0;
      const std::string text = core::value::value_text(v);
      add_bytes(hash, std::string_view(reinterpret_cast<const char*>(&kind), 1));
      add_u64(hash, text.size());
      add_bytes(hash, text);
    }
  }
  return fmt::format("{:016x}", hash);
}

std::uint64_t row_number(const SourceRows& rows, std::size_t row) {
  return row < rows.row_numbers.size() ? rows.row_numbers[row] : row + 1;
}

std::vector<Held> held_conditions(const TablePlan& plan, const Updating& updating,
                                  const std::vector<std::size_t>& match_columns,
                                  const std::vector<core::value::Value>& row) {
  std::vector<Held> held;
  for (std::size_t m = 0; m < match_columns.size() && m < updating.match_on.size(); ++m) {
    if (match_columns[m] >= row.size() || row[match_columns[m]].is_null()) continue;
    held.emplace_back(name_for_messages(plan.table, updating.match_on[m]),
                      core::value::value_text(row[match_columns[m]]));
  }
  return held;
}

std::optional<core::data::RowEdit> update_row_edit(const TablePlan& plan, const SourceRows& rows, std::size_t row,
                                                   const RowAction& action, const RecordsRead& records,
                                                   const std::vector<UpdateCell>& cells, bool empty_clears) {
  const auto& values = rows.rows[row];
  if (action.kind == RowActionKind::update) {
    const core::data::Row& record = records.rows[action.index];
    core::data::row_edit::Update update{record.id, record.version, {}};
    for (const auto& cell : cells) {
      if (cell_changes(rows, row, record, cell, empty_clears)) update.values[cell.field.ident] = values[cell.column];
    }
    return update;
  }
  if (action.kind == RowActionKind::add) return insert_edit_for_row(plan, values);
  return std::nullopt;
}

ImportResult<UpdatePlan> plan_update_rows(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                          const RecordsRead& records, std::optional<std::uint64_t> limit) {
  auto match_columns = check_match_fields(plan, updating);
  if (!match_columns) return std::unexpected(std::move(match_columns.error()));

  std::vector<core::schema::FieldDef> match_fields;
  std::vector<std::size_t> record_positions;
  for (const auto& ident : updating.match_on) {
    const auto* field = field_named(plan.table, ident);
    if (!field) return std::unexpected(plain_error("no field '" + ident + "'"));
    match_fields.push_back(*field);
    const auto at = std::find(records.columns.begin(), records.columns.end(), ident);
    if (at == records.columns.end()) return std::unexpected(stopping(words::match_unaimed(field->display_name)));
    record_positions.push_back(static_cast<std::size_t>(at - records.columns.begin()));
  }

  std::unordered_map<MatchKey, std::vector<std::size_t>, MatchKeyHash> index;
  index.reserve(records.rows.size());
  for (std::size_t r = 0; r < records.rows.size(); ++r) {
    if (auto key = match_key(records.rows[r].values, record_positions, match_fields))
      index[std::move(*key)].push_back(r);
  }

  const auto held_of = [&](std::size_t row) { return held_conditions(plan, updating, *match_columns, rows.rows[row]); };

  UpdatePlan out;
  std::vector<RowMessage> messages;
  std::vector<std::optional<MatchKey>> keys;
  out.actions.reserve(rows.rows.size());
  keys.reserve(rows.rows.size());
  for (std::size_t j = 0; j < rows.rows.size(); ++j) {
    const auto& row = rows.rows[j];
    if (row.size() != plan.targets.size()) {
      return std::unexpected(plain_error("a row holds " + std::to_string(row.size()) + " values for " +
                                         std::to_string(plan.targets.size()) + " columns"));
    }
    auto key = match_key(row, *match_columns, match_fields);
    RowAction action;
    if (!key) {
      action.kind = RowActionKind::blank;
    } else if (const auto found = index.find(*key); found == index.end()) {
      action.kind = updating.add_rest ? RowActionKind::add : RowActionKind::unmatched;
    } else if (found->second.size() == 1) {
      action = {RowActionKind::update, found->second.front()};
    } else {
      action.kind = RowActionKind::stop;
      std::vector<std::int64_t> ids;
      for (const auto r : found->second) ids.push_back(records.rows[r].id);
      messages.push_back({row_number(rows, j), words::several(row_number(rows, j), held_of(j), ids)});
    }
    out.actions.push_back(action);
    keys.push_back(std::move(key));
  }

  // Rows that point to one record, or would add records the match cannot tell apart. Most records
  // are met by one row at most, so only those met twice or more gather their rows, in the order of
  // their position among the records read.
  std::vector<std::uint32_t> rows_per_record(records.rows.size(), 0);
  for (const auto& action : out.actions) {
    if (action.kind == RowActionKind::update && rows_per_record[action.index] < 2) ++rows_per_record[action.index];
  }
  std::map<std::size_t, std::vector<std::size_t>> by_record;
  for (std::size_t j = 0; j < out.actions.size(); ++j) {
    if (out.actions[j].kind == RowActionKind::update && rows_per_record[out.actions[j].index] >= 2)
      by_record[out.actions[j].index].push_back(j);
  }
  for (const auto& [record, rows_of] : by_record) {
    std::vector<std::uint64_t> numbers;
    for (const auto j : rows_of) {
      numbers.push_back(row_number(rows, j));
      out.actions[j].kind = RowActionKind::stop;
    }
    messages.push_back(
        {numbers.front(), words::same_record(records.rows[record].id, held_of(rows_of.front()), numbers)});
  }
  if (updating.add_rest) {
    std::unordered_map<MatchKey, std::vector<std::size_t>, MatchKeyHash> groups;
    std::vector<const MatchKey*> order;
    for (std::size_t j = 0; j < out.actions.size(); ++j) {
      if (out.actions[j].kind != RowActionKind::add) continue;
      auto [at, fresh] = groups.try_emplace(*keys[j]);
      if (fresh) order.push_back(&at->first);
      at->second.push_back(j);
    }
    for (const MatchKey* key : order) {
      const auto& group = groups.at(*key);
      if (group.size() < 2) continue;
      std::vector<std::uint64_t> numbers;
      for (const auto j : group) {
        numbers.push_back(row_number(rows, j));
        out.actions[j].kind = RowActionKind::stop;
      }
      messages.push_back({numbers.front(), words::same_new(held_of(group.front()), numbers)});
    }
  }

  const auto cells = update_cells(plan, *match_columns, records.columns);
  for (std::size_t j = 0; j < out.actions.size(); ++j) {
    auto& action = out.actions[j];
    if (action.kind != RowActionKind::update) continue;
    const core::data::Row& record = records.rows[action.index];
    const bool changes = std::any_of(cells.begin(), cells.end(), [&](const UpdateCell& cell) {
      return cell_changes(rows, j, record, cell, updating.empty_clears);
    });
    if (!changes) action.kind = RowActionKind::unchanged;
  }

  UpdateCheck& check = out.check;
  for (const auto& action : out.actions) {
    switch (action.kind) {
      case RowActionKind::update: ++check.updated; break;
      case RowActionKind::unchanged: ++check.unchanged; break;
      case RowActionKind::add: ++check.added; break;
      case RowActionKind::unmatched: ++check.unmatched; break;
      case RowActionKind::blank: ++check.blank; break;
      case RowActionKind::stop: ++check.stopping_rows; break;
    }
  }

  if (check.added > 0) {
    if (!plan.table.rights.create) check.stops.push_back(words::cannot_add(plan.table.display_name, check.added));
    std::vector<std::string> unfilled;
    for (const auto& f : plan.table.fields) {
      const bool filled =
          std::any_of(plan.targets.begin(), plan.targets.end(), [&](const auto& t) { return t && *t == f.ident; });
      if (f.required && !f.calculated && !f.summarises && !f.default_value && !filled)
        unfilled.push_back(f.display_name);
    }
    if (!unfilled.empty())
      check.stops.push_back(words::update_unfilled(plan.table.display_name, unfilled, check.added));
  }
  if (limit) {
    RequestSize size(plan.table.ident);
    for (std::size_t j = 0; j < out.actions.size(); ++j) {
      if (auto edit = update_row_edit(plan, rows, j, out.actions[j], records, cells, updating.empty_clears))
        size.add(*edit);
    }
    if (auto stop = check_too_big(*limit, size, rows.rows.size())) check.stops.push_back(std::move(*stop));
  }

  std::stable_sort(messages.begin(), messages.end(),
                   [](const RowMessage& a, const RowMessage& b) { return a.sort_row < b.sort_row; });
  for (auto& message : messages) {
    if (check.stops.size() < stops_listed) {
      check.stops.push_back(std::move(message.remark));
    } else {
      ++check.stops_more;
    }
  }

  for (std::size_t j = 0; j < out.actions.size(); ++j) {
    const auto& action = out.actions[j];
    if (action.kind != RowActionKind::update && action.kind != RowActionKind::unchanged) continue;
    const core::data::Row& record = records.rows[action.index];
    check.reading.records.push_back({record.id, record.version, row_number(rows, j)});
  }
  check.reading.choice = update_choice_of(updating);
  check.reading.file = file_fingerprint(rows);
  return out;
}

}  // namespace velk::import
