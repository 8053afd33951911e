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

// Each row's number, its count of values and each value's kind and text, into every hash given; the
// fingerprint is this after the number of rows.
void add_rows(const SourceRows& rows, std::initializer_list<std::uint64_t*> hashes) {
  const auto both = [&](auto add) {
    for (std::uint64_t* hash : hashes) add(*hash);
  };
  for (std::size_t r = 0; r < rows.rows.size(); ++r) {
    const std::uint64_t number = row_number(rows, r);
    both([&](std::uint64_t& h) {
      add_u64(h, number);
      add_u64(h, rows.rows[r].size());
    });
    for (std::size_t c = 0; c < rows.rows[r].size(); ++c) {
      const core::value::Value& v = rows.rows[r][c];
      std::uint8_t kind = static_cast<std::uint8_t>(v.kind());
      if (v.is_null()) kind = rows.emptied_cells.contains({r, c}) ? 9 : 0;
      const std::string text = core::value::value_text(v);
      both([&](std::uint64_t& h) {
        add_bytes(h, std::string_view(reinterpret_cast<const char*>(&kind), 1));
        add_u64(h, text.size());
        add_bytes(h, text);
      });
    }
  }
}

}  // namespace

Choice update_choice_of(const Updating& updating) {
  return {updating.match_on, updating.add_rest, updating.empty_clears};
}

std::string file_fingerprint(const SourceRows& rows) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  add_u64(hash, rows.rows.size());
  add_rows(rows, {&hash});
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

UpdateClassifier::UpdateClassifier(const TablePlan& plan, const Updating& updating, const RecordsRead& records,
                                   std::optional<std::uint64_t> limit)
    : plan_(&plan), updating_(&updating), records_(&records), limit_(limit) {}

ImportResult<UpdateClassifier> UpdateClassifier::make(const TablePlan& plan, const Updating& updating,
                                                      const RecordsRead& records, std::optional<std::uint64_t> limit) {
  auto match_columns = check_match_fields(plan, updating);
  if (!match_columns) return std::unexpected(std::move(match_columns.error()));
  UpdateClassifier out(plan, updating, records, limit);
  out.match_columns_ = std::move(*match_columns);
  std::vector<std::size_t>& record_positions = out.record_positions_;
  for (const auto& ident : updating.match_on) {
    const auto* field = field_named(plan.table, ident);
    if (!field) return std::unexpected(plain_error("no field '" + ident + "'"));
    out.match_fields_.push_back(*field);
    const auto at = std::find(records.columns.begin(), records.columns.end(), ident);
    if (at == records.columns.end()) return std::unexpected(stopping(words::match_unaimed(field->display_name)));
    record_positions.push_back(static_cast<std::size_t>(at - records.columns.begin()));
  }
  out.index_.reserve(records.rows.size());
  for (std::size_t r = 0; r < records.rows.size(); ++r) {
    if (auto key = match_key(records.rows[r].values, record_positions, out.match_fields_))
      out.index_.emplace_back(MatchKeyHash{}(*key), r);
  }
  std::sort(out.index_.begin(), out.index_.end());
  out.rows_per_record_.assign(records.rows.size(), 0);
  out.cells_ = update_cells(plan, out.match_columns_, records.columns);
  if (limit) out.size_.emplace(plan.table.ident);
  return out;
}

ImportResult<std::optional<MatchKey>> UpdateClassifier::key_of(const std::vector<core::value::Value>& row) const {
  if (row.size() != plan_->targets.size()) {
    return std::unexpected(plain_error("a row holds " + std::to_string(row.size()) + " values for " +
                                       std::to_string(plan_->targets.size()) + " columns"));
  }
  return match_key(row, match_columns_, match_fields_);
}

std::vector<std::size_t> UpdateClassifier::records_with(const MatchKey& key) const {
  std::vector<std::size_t> out;
  const std::size_t hash = MatchKeyHash{}(key);
  auto at = std::lower_bound(index_.begin(), index_.end(), std::pair<std::size_t, std::size_t>{hash, 0});
  for (; at != index_.end() && at->first == hash; ++at) {
    if (match_key(records_->rows[at->second].values, record_positions_, match_fields_) == key)
      out.push_back(at->second);
  }
  return out;
}

RowAction UpdateClassifier::first_fate(const std::optional<MatchKey>& key) const {
  if (!key) return {RowActionKind::blank, 0};
  const auto found = records_with(*key);
  if (found.empty()) return {updating_->add_rest ? RowActionKind::add : RowActionKind::unmatched, 0};
  if (found.size() == 1) return {RowActionKind::update, found.front()};
  return {RowActionKind::stop, 0};
}

ImportResult<void> UpdateClassifier::first_reading(const SourceRows& batch) {
  for (const auto& row : batch.rows) {
    auto key = key_of(row);
    if (!key) return std::unexpected(std::move(key.error()));
    const RowAction action = first_fate(*key);
    if (action.kind == RowActionKind::update && rows_per_record_[action.index] < 2) ++rows_per_record_[action.index];
    if (action.kind == RowActionKind::add) {
      auto& seen = new_keys_[std::move(**key)];
      if (seen.rows < 2) ++seen.rows;
    }
  }
  first_rows_ += batch.rows.size();
  add_rows(batch, {&first_hash_});
  return {};
}

ImportResult<void> UpdateClassifier::second_reading(const SourceRows& batch, const ActionSink& sink) {
  if (!fingerprint_started_) {
    add_u64(fingerprint_, first_rows_);
    fingerprint_started_ = true;
  }
  add_rows(batch, {&second_hash_, &fingerprint_});
  const Updating& updating = *updating_;
  const auto held_of = [&](std::size_t row) {
    return held_conditions(*plan_, updating, match_columns_, batch.rows[row]);
  };
  for (std::size_t j = 0; j < batch.rows.size(); ++j) {
    auto key = key_of(batch.rows[j]);
    if (!key) return std::unexpected(std::move(key.error()));
    const std::uint64_t number = row_number(batch, j);
    RowAction action = first_fate(*key);
    if (action.kind == RowActionKind::stop) {
      std::vector<std::int64_t> ids;
      for (const auto r : records_with(**key)) ids.push_back(records_->rows[r].id);
      several_.push_back({number, words::several(number, held_of(j), ids)});
    } else if (action.kind == RowActionKind::update && rows_per_record_[action.index] >= 2) {
      auto& group = same_record_[action.index];
      if (group.first.empty()) group.second = held_of(j);
      group.first.push_back(number);
      action.kind = RowActionKind::stop;
    } else if (action.kind == RowActionKind::add) {
      const auto seen = new_keys_.find(**key);
      if (seen != new_keys_.end() && seen->second.rows >= 2) {
        if (seen->second.numbers.empty()) {
          seen->second.held = held_of(j);
          new_order_.push_back(&seen->first);
        }
        seen->second.numbers.push_back(number);
        action.kind = RowActionKind::stop;
      }
    }
    if (action.kind == RowActionKind::update) {
      const core::data::Row& record = records_->rows[action.index];
      const bool changes = std::any_of(cells_.begin(), cells_.end(), [&](const UpdateCell& cell) {
        return cell_changes(batch, j, record, cell, updating.empty_clears);
      });
      if (!changes) action.kind = RowActionKind::unchanged;
    }
    switch (action.kind) {
      case RowActionKind::update: ++check_.updated; break;
      case RowActionKind::unchanged: ++check_.unchanged; break;
      case RowActionKind::add: ++check_.added; break;
      case RowActionKind::unmatched: ++check_.unmatched; break;
      case RowActionKind::blank: ++check_.blank; break;
      case RowActionKind::stop: ++check_.stopping_rows; break;
    }
    if (action.kind == RowActionKind::update || action.kind == RowActionKind::unchanged) {
      const core::data::Row& record = records_->rows[action.index];
      check_.reading.records.push_back({record.id, record.version, number});
    }
    if (size_) {
      if (auto edit = update_row_edit(*plan_, batch, j, action, *records_, cells_, updating.empty_clears))
        size_->add(*edit);
    }
    if (sink) {
      if (auto heard = sink(batch, j, action); !heard) return heard;
    }
  }
  second_rows_ += batch.rows.size();
  return {};
}

bool UpdateClassifier::readings_agree() const { return first_rows_ == second_rows_ && first_hash_ == second_hash_; }

UpdateCheck UpdateClassifier::finish() {
  UpdateCheck check = std::move(check_);
  std::vector<RowMessage> messages = std::move(several_);
  for (auto& [record, group] : same_record_) {
    messages.push_back(
        {group.first.front(), words::same_record(records_->rows[record].id, std::move(group.second), group.first)});
  }
  for (const MatchKey* key : new_order_) {
    auto& group = new_keys_.at(*key);
    messages.push_back({group.numbers.front(), words::same_new(std::move(group.held), group.numbers)});
  }

  if (check.added > 0) {
    if (!plan_->table.rights.create) check.stops.push_back(words::cannot_add(plan_->table.display_name, check.added));
    std::vector<std::string> unfilled;
    for (const auto& f : plan_->table.fields) {
      const bool filled =
          std::any_of(plan_->targets.begin(), plan_->targets.end(), [&](const auto& t) { return t && *t == f.ident; });
      if (f.required && !f.calculated && !f.summarises && !f.default_value && !filled)
        unfilled.push_back(f.display_name);
    }
    if (!unfilled.empty())
      check.stops.push_back(words::update_unfilled(plan_->table.display_name, unfilled, check.added));
  }
  if (limit_ && size_) {
    if (auto stop = check_too_big(*limit_, *size_, second_rows_)) check.stops.push_back(std::move(*stop));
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
  if (!fingerprint_started_) add_u64(fingerprint_, first_rows_);
  check.reading.choice = update_choice_of(*updating_);
  check.reading.file = fmt::format("{:016x}", fingerprint_);
  return check;
}

ImportResult<UpdatePlan> plan_update_rows(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                          const RecordsRead& records, std::optional<std::uint64_t> limit) {
  auto classifier = UpdateClassifier::make(plan, updating, records, limit);
  if (!classifier) return std::unexpected(std::move(classifier.error()));
  if (auto first = classifier->first_reading(rows); !first) return std::unexpected(std::move(first.error()));
  UpdatePlan out;
  out.actions.reserve(rows.rows.size());
  auto second = classifier->second_reading(rows, [&](const SourceRows&, std::size_t, const RowAction& action) {
    out.actions.push_back(action);
    return ImportResult<void>{};
  });
  if (!second) return std::unexpected(std::move(second.error()));
  out.check = classifier->finish();
  return out;
}

}  // namespace velk::import
