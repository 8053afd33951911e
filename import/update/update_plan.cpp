// Planning an update import: each row matched to at most one record through a sorted index of the
// records' key hashes, confirmed against the records read back, rows that cannot be told apart
// turned into stops, and the reading a run compares against.
#include "import/update/update_plan.hpp"

#include <algorithm>
#include <iterator>
#include <fmt/format.h>
#include <map>
#include <tuple>

#include "core/value/convert/value_text.hpp"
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
                                                   const RowAction& action, const core::data::Row* record,
                                                   const std::vector<UpdateCell>& cells, bool empty_clears) {
  const auto& values = rows.rows[row];
  if (action.kind == RowActionKind::update && record) {
    core::data::row_edit::Update update{record->id, record->version, {}};
    for (const auto& cell : cells) {
      if (cell_changes(rows, row, *record, cell, empty_clears)) update.values[cell.field.ident] = values[cell.column];
    }
    return update;
  }
  if (action.kind == RowActionKind::add) return insert_edit_for_row(plan, rows, row);
  return std::nullopt;
}

UpdateClassifier::UpdateClassifier(const TablePlan& plan, const Updating& updating, TableRecords& records,
                                   std::optional<std::uint64_t> limit, KeyHashes hashes)
    : plan_(&plan), updating_(&updating), records_(&records), limit_(limit), hashes_(hashes) {}

std::size_t held_bytes(const core::data::Row& row) {
  constexpr std::size_t short_text = 15;  // held inside the string itself
  const auto text_bytes = [&](const std::string& text) { return text.size() > short_text ? text.size() + 1 : 0; };
  std::size_t bytes = sizeof(row) + row.values.capacity() * sizeof(core::value::Value);
  for (const auto& v : row.values) {
    switch (v.kind()) {
      case core::value::ValueKind::text:
      case core::value::ValueKind::decimal:
      case core::value::ValueKind::date:
      case core::value::ValueKind::time:
      case core::value::ValueKind::timestamp: bytes += text_bytes(v.as_text()); break;
      default: break;
    }
  }
  for (const auto* stamp : {&row.audit.created_at, &row.audit.created_by, &row.audit.updated_at, &row.audit.updated_by})
    if (*stamp) bytes += text_bytes(**stamp);
  return bytes;
}

ImportResult<UpdateClassifier> UpdateClassifier::make(const TablePlan& plan, const Updating& updating,
                                                      TableRecords& records, std::optional<std::uint64_t> limit,
                                                      MatchOptions options) {
  const KeyHashes hashes = options.hashes;
  auto match_columns = check_match_fields(plan, updating);
  if (!match_columns) return std::unexpected(std::move(match_columns.error()));
  UpdateClassifier out(plan, updating, records, limit, hashes);
  out.match_columns_ = std::move(*match_columns);
  for (const auto& ident : updating.match_on) {
    const auto* field = field_named(plan.table, ident);
    if (!field) return std::unexpected(plain_error("no field '" + ident + "'"));
    out.match_fields_.push_back(*field);
  }
  bool aimed = false;
  std::size_t held = 0;
  auto read = records.each([&](const std::vector<std::string>& columns, std::vector<core::data::Row>& rows,
                               std::size_t total) -> ImportResult<void> {
    if (!aimed) {
      out.index_.reserve(total);
      for (const auto& field : out.match_fields_) {
        const auto at = std::find(columns.begin(), columns.end(), field.ident);
        if (at == columns.end()) return std::unexpected(stopping(words::match_unaimed(field.display_name)));
        out.record_positions_.push_back(static_cast<std::size_t>(at - columns.begin()));
      }
      out.cells_ = update_cells(plan, out.match_columns_, columns);
      aimed = true;
    }
    for (const auto& row : rows) {
      if (auto key = match_key(row.values, out.record_positions_, out.match_fields_)) {
        const Hashed h = out.hashed(*key);
        out.index_.push_back({h.first, h.second, row.id});
      }
    }
    if (out.holding_) {
      for (const auto& row : rows) held += held_bytes(row);
      if (held > options.held_whole) {
        out.holding_ = false;
        std::vector<core::data::Row>().swap(out.held_);
      } else {
        std::move(rows.begin(), rows.end(), std::back_inserter(out.held_));
      }
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  if (!aimed) return std::unexpected(plain_error("unexpected response"));
  std::stable_sort(out.index_.begin(), out.index_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.hash, a.check) < std::tie(b.hash, b.check);
  });
  std::sort(out.held_.begin(), out.held_.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  out.rows_per_record_.assign(out.index_.size(), 0);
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

std::pair<std::size_t, std::size_t> UpdateClassifier::entries_of(const Hashed& h) const {
  const auto [from, to] = std::equal_range(
      index_.begin(), index_.end(), Entry{h.first, h.second, 0},
      [](const Entry& a, const Entry& b) { return std::tie(a.hash, a.check) < std::tie(b.hash, b.check); });
  return {static_cast<std::size_t>(from - index_.begin()), static_cast<std::size_t>(to - index_.begin())};
}

ImportResult<void> UpdateClassifier::first_reading(const SourceRows& batch) {
  for (const auto& row : batch.rows) {
    auto key = key_of(row);
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) continue;
    const Hashed h = hashed(**key);
    const auto [from, to] = entries_of(h);
    // Every record the row may meet counts it: one that turns out not to hold the row's key can
    // only be counted too often, which stops rows rather than letting two rows write one record.
    for (std::size_t e = from; e < to; ++e)
      if (rows_per_record_[e] < 2) ++rows_per_record_[e];
    if (from == to && updating_->add_rest) new_met_.push_back(h);
  }
  first_rows_ += batch.rows.size();
  add_rows(batch, {&first_hash_});
  return {};
}

void UpdateClassifier::settle_first_reading() {
  if (first_settled_) return;
  first_settled_ = true;
  std::sort(new_met_.begin(), new_met_.end());
  for (std::size_t i = 0; i + 1 < new_met_.size(); ++i) {
    if (new_met_[i] == new_met_[i + 1] && (new_twice_.empty() || new_twice_.back() != new_met_[i]))
      new_twice_.push_back(new_met_[i]);
  }
  std::vector<Hashed>().swap(new_met_);
}

ImportResult<void> UpdateClassifier::records_for(std::vector<std::int64_t> ids, std::vector<core::data::Row>& read_back,
                                                 const std::vector<core::data::Row>*& records) const {
  records = &held_;
  if (holding_ || ids.empty()) return {};
  auto back = records_->with_ids(ids);
  if (!back) return std::unexpected(std::move(back.error()));
  read_back = std::move(*back);
  std::sort(read_back.begin(), read_back.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  records = &read_back;
  return {};
}

ImportResult<void> UpdateClassifier::second_reading(const SourceRows& batch, const ActionSink& sink) {
  settle_first_reading();
  if (!fingerprint_started_) {
    add_u64(fingerprint_, first_rows_);
    fingerprint_started_ = true;
  }
  add_rows(batch, {&second_hash_, &fingerprint_});
  const Updating& updating = *updating_;
  const auto held_of = [&](std::size_t row) {
    return held_conditions(*plan_, updating, match_columns_, batch.rows[row]);
  };

  // The batch's keys first, so that every record its rows may meet is read back at once.
  struct Looked {
    std::optional<MatchKey> key;
    Hashed hashed;
    std::size_t from = 0;
    std::size_t to = 0;
  };
  std::vector<Looked> looked(batch.rows.size());
  std::vector<std::int64_t> wanted;
  for (std::size_t j = 0; j < batch.rows.size(); ++j) {
    auto key = key_of(batch.rows[j]);
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) continue;
    Looked& l = looked[j];
    l.key = std::move(*key);
    l.hashed = hashed(*l.key);
    std::tie(l.from, l.to) = entries_of(l.hashed);
    for (std::size_t e = l.from; e < l.to; ++e) wanted.push_back(index_[e].id);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<core::data::Row> read_back;
  const std::vector<core::data::Row>* read = nullptr;
  if (auto found = records_for(std::move(wanted), read_back, read); !found) return found;
  // A record read holds the row's key, or it is no match: its key's hash only named it.
  const auto record_holding = [&](std::int64_t id, const MatchKey& key) -> const core::data::Row* {
    const auto at =
        std::lower_bound(read->begin(), read->end(), id, [](const auto& r, std::int64_t b) { return r.id < b; });
    if (at == read->end() || at->id != id) return nullptr;
    if (match_key(at->values, record_positions_, match_fields_) != key) return nullptr;
    return &*at;
  };

  for (std::size_t j = 0; j < batch.rows.size(); ++j) {
    const Looked& l = looked[j];
    const std::uint64_t number = row_number(batch, j);
    RowAction action{RowActionKind::blank, 0};
    const core::data::Row* record = nullptr;
    if (l.key) {
      std::vector<std::pair<std::size_t, const core::data::Row*>> met;
      for (std::size_t e = l.from; e < l.to; ++e)
        if (const auto* r = record_holding(index_[e].id, *l.key)) met.emplace_back(e, r);
      if (met.size() >= 2) {
        std::vector<std::int64_t> ids;
        for (const auto& m : met) ids.push_back(m.second->id);
        several_.push_back({number, words::several(number, held_of(j), ids)});
        action.kind = RowActionKind::stop;
      } else if (met.size() == 1) {
        const auto [e, r] = met.front();
        if (rows_per_record_[e] >= 2) {
          auto& group = same_record_[e];
          if (group.numbers.empty()) group.held = held_of(j);
          group.numbers.push_back(number);
          action.kind = RowActionKind::stop;
        } else {
          record = r;
          action = {RowActionKind::update, r->id};
          const bool changes = std::any_of(cells_.begin(), cells_.end(), [&](const UpdateCell& cell) {
            return cell_changes(batch, j, *r, cell, updating.empty_clears);
          });
          if (!changes) action.kind = RowActionKind::unchanged;
        }
      } else if (!updating.add_rest) {
        action.kind = RowActionKind::unmatched;
      } else {
        // A row whose hashes named records it does not meet was counted on them, so another row
        // of its key would have counted there too.
        const bool twice = l.from < l.to ? std::any_of(
                                               rows_per_record_.begin() + static_cast<std::ptrdiff_t>(l.from),
                                               rows_per_record_.begin() + static_cast<std::ptrdiff_t>(l.to),
                                               [](std::uint8_t n) { return n >= 2; })
                                         : std::binary_search(new_twice_.begin(), new_twice_.end(), l.hashed);
        if (twice) {
          auto& group = same_new_[l.hashed];
          if (group.numbers.empty()) {
            group.held = held_of(j);
            new_order_.push_back(l.hashed);
          }
          group.numbers.push_back(number);
          action.kind = RowActionKind::stop;
        } else {
          action.kind = RowActionKind::add;
        }
      }
    }
    switch (action.kind) {
      case RowActionKind::update: ++check_.updated; break;
      case RowActionKind::unchanged: ++check_.unchanged; break;
      case RowActionKind::add: ++check_.added; break;
      case RowActionKind::unmatched: ++check_.unmatched; break;
      case RowActionKind::blank: ++check_.blank; break;
      case RowActionKind::stop: ++check_.stopping_rows; break;
    }
    if (record) check_.reading.records.push_back({record->id, record->version, number});
    if (size_) {
      if (auto edit = update_row_edit(*plan_, batch, j, action, record, cells_, updating.empty_clears))
        size_->add(*edit);
    }
    if (sink) {
      if (auto heard = sink(batch, j, action, record); !heard) return heard;
    }
  }
  second_rows_ += batch.rows.size();
  return {};
}

bool UpdateClassifier::readings_agree() const { return first_rows_ == second_rows_ && first_hash_ == second_hash_; }

UpdateCheck UpdateClassifier::finish() {
  settle_first_reading();
  UpdateCheck check = std::move(check_);
  std::vector<RowMessage> messages = std::move(several_);
  for (auto& [entry, group] : same_record_) {
    messages.push_back(
        {group.numbers.front(), words::same_record(index_[entry].id, std::move(group.held), group.numbers)});
  }
  for (const Hashed& key : new_order_) {
    auto& group = same_new_.at(key);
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
  HeldRecords held(records);
  auto classifier = UpdateClassifier::make(plan, updating, held, limit);
  if (!classifier) return std::unexpected(std::move(classifier.error()));
  if (auto first = classifier->first_reading(rows); !first) return std::unexpected(std::move(first.error()));
  UpdatePlan out;
  out.actions.reserve(rows.rows.size());
  auto second = classifier->second_reading(
      rows, [&](const SourceRows&, std::size_t, const RowAction& action, const core::data::Row*) {
        out.actions.push_back(action);
        return ImportResult<void>{};
      });
  if (!second) return std::unexpected(std::move(second.error()));
  out.check = classifier->finish();
  return out;
}

}  // namespace velk::import
