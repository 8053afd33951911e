// The memo of counts and sort-column facts, checked against the file's change markers first.
#include "core/data/reading/read_memo.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <span>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "core/data/found_orders/order_job.hpp"
#include "core/data/reading/read_snapshot.hpp"
#include "core/expected.hpp"

namespace velk::core::data {
namespace {

// One whole number read by a kept statement of this connection, or none.
std::optional<std::int64_t> read_number(Statement& stmt) {
  auto row = stmt.step();
  std::optional<std::int64_t> number;
  if (row && *row && stmt.column_type(0) == ColumnType::integer) number = stmt.column_int64(0);
  stmt.reset();
  return number;
}

std::size_t bytes_of(const FoundOrder& order) { return order.ids.capacity() * sizeof(std::int64_t); }

// The unit separator cannot occur in an ident, so no two users' or tables' keys meet.
std::string user_table_key(std::int64_t user, std::string_view table) {
  std::string key = std::to_string(user);
  key += '\x1f';
  key += table;
  return key;
}

template <class Map, class Key, class Value>
void keep_bounded(Map& map, Key key, Value value) {
  if (map.size() >= ReadMemo::most_gate_answers) map.clear();
  map.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace

bool answers_steadily(std::string_view sql) {
  // Read in place, with no lowered copy of the text: it is asked of every page's statements. The
  // words are ASCII, so only ASCII letters are lowered, without the locale's help, and a word is
  // compared only where its first letter stands.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto named_at = [&](std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (lower(text[at + i]) != word[i]) return false;
    }
    return true;
  };
  const auto names_any = [&](std::string_view text, std::span<const std::string_view> words) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      const char first = lower(text[at]);
      if (std::ranges::any_of(words,
                              [&](std::string_view word) { return word[0] == first && named_at(text, at, word); }))
        return true;
    }
    return false;
  };
  // Reading views and SQLite's own tables and functions, wherever the name stands.
  static constexpr std::array<std::string_view, 2> unsteady_names{"_view_", "sqlite_"};
  if (names_any(sql, unsteady_names)) return false;
  // Names of the clock and chance functions and the clock keywords, outside quoted names, so a
  // field called "due_date" or "updated" does not count as reading the clock. No word holds a
  // quote, so each is looked for within the stretches between quotes.
  static constexpr std::array<std::string_view, 11> unsteady{
      "date",     "time", "julianday", "unixepoch",         "strftime", "random",
      "current_", "now",  "changes",   "last_insert_rowid", "pragma"};
  bool quoted = false;
  std::size_t from = 0;
  while (from <= sql.size()) {
    const std::size_t quote = std::min(sql.find('"', from), sql.size());
    if (!quoted && names_any(sql.substr(from, quote - from), unsteady)) return false;
    quoted = !quoted;
    from = quote + 1;
  }
  return true;
}

std::optional<ReadMemo::MarkRead> ReadMemo::read_mark(const Connection& db) {
  // Outside a transaction one is begun for the reading alone, so the state and the numbers agree.
  const bool began = !db.in_transaction();
  if (began) {
    auto begin = statements_.lend(db, "BEGIN");
    if (!begin || !(*begin)->step() || !db.in_transaction()) return std::nullopt;
  }
  std::optional<MarkRead> read;
  const std::optional<FileState> state = file_state(db);
  if (state && state_ == state && mark_) {
    // The very state the mark was read at: nothing was committed since, by anyone, so only this
    // connection's own count of changed rows is read again.
    read = MarkRead{*mark_, state};
    read->mark.own_changes = sqlite3_total_changes64(db.handle());
  } else {
    if (!mark_readers_) {
      auto data = db.prepare("PRAGMA data_version");
      auto schema = db.prepare("PRAGMA schema_version");
      if (data && schema) mark_readers_.emplace(MarkReaders{std::move(*data), std::move(*schema)});
    }
    if (mark_readers_) {
      const auto data = read_number(mark_readers_->data_version);
      const auto schema = read_number(mark_readers_->schema_version);
      if (data && schema) read = MarkRead{DatabaseMark{*data, *schema, sqlite3_total_changes64(db.handle())}, state};
    }
  }
  if (began) {
    bool ended = false;
    if (auto commit = statements_.lend(db, "COMMIT")) ended = (*commit)->step().has_value();
    if (!ended || db.in_transaction())
      velk::ignore(db.exec("ROLLBACK"), "a read that cannot end now ends with its connection");
  }
  return read;
}

bool ReadMemo::refresh(const Connection& db) {
  if (db.in_transaction()) {
    if (run_) return refresh_in_run(db);
    // Only a read transaction of a request that reads alone, and only while it wrote nothing.
    if (!snapshot_ || sqlite3_txn_state(db.handle(), nullptr) == SQLITE_TXN_WRITE) return false;
    if (snapshot_fresh_ && connection_ == db.handle()) return true;
  } else if (turn_fresh_ && connection_ == db.handle() && mark_ &&
             mark_->own_changes == sqlite3_total_changes64(db.handle())) {
    return true;
  }
  take_connection(db);
  return take_mark(db, read_mark(db));
}

void ReadMemo::take_connection(const Connection& db) {
  if (connection_ == db.handle()) return;
  mark_.reset();
  state_.reset();
  design_.reset();
  forget();
  statements_.clear();
  mark_readers_.reset();
  connection_ = db.handle();
}

bool ReadMemo::take_mark(const Connection& db, std::optional<MarkRead> read) {
  if (!read) {
    mark_.reset();
    state_.reset();
    design_.reset();
    forget();
    statements_.clear();
    turn_fresh_ = false;
    return false;
  }
  const DatabaseMark mark = read->mark;
  state_ = read->state;
  const std::optional<std::uint64_t> design =
      totals_ != nullptr && state_ ? std::optional(totals_->design_at(*state_)) : std::nullopt;
  snapshot_fresh_ = snapshot_ && db.in_transaction();
  turn_fresh_ = turn_;
  if (mark_ != mark) {
    // Statements stay prepared across changes of the records; SQLite prepares a statement again
    // by itself when the schema moved, but the memo lets go of them then too, so a dropped
    // table's statements go with it.
    if (!mark_ || mark_->schema_version != mark.schema_version) {
      statements_.clear();
      page_texts_.clear();
    }
    const bool own_records_alone = mark_ && own_records_to_ && mark.data_version == mark_->data_version &&
                                   mark.schema_version == mark_->schema_version && mark.own_changes == *own_records_to_;
    // Commits of records alone, the engine's as a read lane sees them, moved the file from the one
    // state to the other (TableTotals::carry_design).
    const bool records_alone_between = mark_ && mark.schema_version == mark_->schema_version &&
                                       mark.own_changes == mark_->own_changes && design && design_ == design;
    if (own_records_alone || records_alone_between) {
      forget_records();
    } else {
      forget();
    }
    own_records_to_.reset();
    mark_ = mark;
  }
  design_ = design;
  return true;
}

bool ReadMemo::refresh_for_gates(const Connection& db) {
  if (refresh(db)) return true;
  if (run_ || !db.in_transaction() || connection_ != db.handle() || !mark_ || !mark_readers_) return false;
  const std::int64_t changes = sqlite3_total_changes64(db.handle());
  if (changes != mark_->own_changes && (!own_records_to_ || changes != *own_records_to_)) return false;
  const auto data = read_number(mark_readers_->data_version);
  const auto schema = read_number(mark_readers_->schema_version);
  return data && schema && *data == mark_->data_version && *schema == mark_->schema_version;
}

bool ReadMemo::refresh_in_run(const Connection& db) {
  if (connection_ != db.handle() || !mark_) return false;
  const std::int64_t changes = sqlite3_total_changes64(db.handle());
  if (changes == mark_->own_changes) return true;
  if (own_records_to_ && *own_records_to_ == changes) {
    forget_records();
  } else {
    forget();
  }
  own_records_to_.reset();
  mark_->own_changes = changes;
  return true;
}

void ReadMemo::begin_run(const Connection& db) {
  run_ = false;
  take_connection(db);
  // Read inside the run's transaction, so no commit of another connection comes between the mark
  // and the run's first write.
  if (take_mark(db, read_mark(db))) run_ = true;
}

void ReadMemo::member_rolled_back(std::int64_t changes_before, const Connection& db) {
  if (!run_ || sqlite3_total_changes64(db.handle()) == changes_before) return;
  forget();
  own_records_to_.reset();
  if (mark_) mark_->own_changes = sqlite3_total_changes64(db.handle());
}

void ReadMemo::end_run(bool committed) {
  run_ = false;
  if (committed) return;
  // The mark would still match after a rollback, as the count of changed rows only grows.
  mark_.reset();
  state_.reset();
  design_.reset();
  own_records_to_.reset();
  forget();
}

std::optional<std::uint64_t> ReadMemo::count(std::string_view sql, const std::vector<SqlValue>& params) const {
  for (const KeptCount& kept : counts_) {
    if (kept.sql == sql && kept.params == params) return kept.count;
  }
  return std::nullopt;
}

void ReadMemo::keep_count(std::string sql, std::vector<SqlValue> params, std::uint64_t count) {
  if (counts_.size() >= most_counts) counts_.erase(counts_.begin());
  counts_.push_back(KeptCount{std::move(sql), std::move(params), count});
}

std::optional<bool> ReadMemo::fact(std::string_view key) const {
  auto it = facts_.find(key);
  if (it == facts_.end()) return std::nullopt;
  return it->second;
}

const TableShape* ReadMemo::shape(std::string_view table) const {
  auto it = shapes_.find(table);
  return it == shapes_.end() ? nullptr : &it->second;
}

std::shared_ptr<const IdPlaces> ReadMemo::id_places(std::string_view table) const {
  auto it = id_places_.find(table);
  return it == id_places_.end() ? nullptr : it->second;
}

void ReadMemo::keep_id_places(std::string table, std::shared_ptr<const IdPlaces> places) {
  if (id_places_.size() >= most_id_places) id_places_.clear();
  id_places_.insert_or_assign(std::move(table), std::move(places));
}

void ReadMemo::keep_shape(std::string table, TableShape shape) {
  shapes_.insert_or_assign(std::move(table), std::move(shape));
}

PageTexts* ReadMemo::page_texts(std::string_view key) {
  auto it = page_texts_.find(key);
  return it == page_texts_.end() ? nullptr : &it->second;
}

PageTexts& ReadMemo::keep_page_texts(std::string key, PageTexts texts) {
  if (page_texts_.size() >= most_page_texts) page_texts_.clear();
  return page_texts_.insert_or_assign(std::move(key), std::move(texts)).first->second;
}

std::shared_ptr<const FoundOrder> ReadMemo::order(std::string_view key, const std::vector<SqlValue>& params) {
  auto it =
      std::ranges::find_if(orders_, [&](const KeptOrder& kept) { return kept.key == key && kept.params == params; });
  if (it == orders_.end()) return nullptr;
  orders_.splice(orders_.begin(), orders_, it);
  return orders_.front().order;
}

std::shared_ptr<const FoundOrder> ReadMemo::keep_order(std::string key, std::vector<SqlValue> params,
                                                       FoundOrder order) {
  order.ids.shrink_to_fit();
  return keep_order(std::move(key), std::move(params), std::make_shared<const FoundOrder>(std::move(order)));
}

std::shared_ptr<const FoundOrder> ReadMemo::keep_order(std::string key, std::vector<SqlValue> params,
                                                       std::shared_ptr<const FoundOrder> shared) {
  const std::size_t bytes = bytes_of(*shared);
  if (bytes > limits_.most_order_bytes) return shared;
  std::erase_if(orders_, [&](const KeptOrder& kept) {
    const bool same = kept.key == key && kept.params == params;
    if (same) order_bytes_ -= bytes_of(*kept.order);
    return same;
  });
  while (!orders_.empty() && order_bytes_ + bytes > limits_.most_order_bytes) {
    order_bytes_ -= bytes_of(*orders_.back().order);
    orders_.pop_back();
  }
  orders_.push_front(KeptOrder{std::move(key), std::move(params), shared});
  order_bytes_ += bytes;
  return shared;
}

std::optional<AccountStanding> ReadMemo::standing(std::int64_t user) const {
  auto it = standings_.find(user);
  if (it == standings_.end()) return std::nullopt;
  return it->second;
}

void ReadMemo::keep_standing(std::int64_t user, AccountStanding standing) { keep_bounded(standings_, user, standing); }

std::optional<TableRights> ReadMemo::rights(std::int64_t user, std::string_view table) const {
  auto it = rights_.find(user_table_key(user, table));
  if (it == rights_.end()) return std::nullopt;
  return it->second;
}

void ReadMemo::keep_rights(std::int64_t user, std::string_view table, TableRights rights) {
  keep_bounded(rights_, user_table_key(user, table), rights);
}

const Sight* ReadMemo::sight(std::int64_t user, std::string_view table) const {
  auto it = sights_.find(user_table_key(user, table));
  return it == sights_.end() ? nullptr : &it->second;
}

void ReadMemo::keep_sight(std::int64_t user, std::string_view table, Sight sight) {
  keep_bounded(sights_, user_table_key(user, table), std::move(sight));
}

const ShownSights* ReadMemo::shown_sights(std::string_view table) const {
  auto it = shown_sights_.find(table);
  return it == shown_sights_.end() ? nullptr : &it->second;
}

void ReadMemo::keep_shown_sights(std::string table, ShownSights sights) {
  keep_bounded(shown_sights_, std::move(table), std::move(sights));
}

void ReadMemo::forget() {
  forget_records();
  shapes_.clear();
  page_texts_.clear();
  standings_.clear();
  rights_.clear();
  sights_.clear();
  shown_sights_.clear();
  desks_holding_.clear();
  tables_found_.clear();
  own_records_to_.reset();
}

void ReadMemo::forget_records() {
  counts_.clear();
  id_places_.clear();
  facts_.clear();
  orders_.clear();
  order_bytes_ = 0;
  retire(std::move(aside_));
}

void ReadMemo::note_own_record_commit(std::int64_t before, std::int64_t after) {
  // The commit joins on only where the memo's knowledge ends: at the mark, or at the last such
  // commit told since.
  const bool joins = mark_ && (own_records_to_ ? *own_records_to_ == before : mark_->own_changes == before);
  if (joins) {
    own_records_to_ = after;
  } else {
    own_records_to_.reset();
  }
}

void ReadMemo::keep_table_found(std::string table) {
  if (tables_found_.size() >= most_gate_answers) tables_found_.clear();
  tables_found_.insert(std::move(table));
}

void ReadMemo::keep_desk_holds(std::string key) {
  if (desks_holding_.size() >= most_gate_answers) desks_holding_.clear();
  desks_holding_.insert(std::move(key));
}

void ReadMemo::retire(std::shared_ptr<OrderJob> job) {
  // Those that ended since go now: their threads are done, so letting go of them waits for nothing.
  std::erase_if(retired_, [](const std::shared_ptr<OrderJob>& old) { return old->ready(); });
  if (job == nullptr) return;
  job->let_go();
  if (!job->ready()) retired_.push_back(std::move(job));
}

void ReadMemo::end_snapshot() {
  if (snapshot_ != nullptr) snapshot_->end();
  hold_turn(false);
}

void ReadMemo::read_order_aside(const Connection& db, std::string key, std::vector<SqlValue> params,
                                OrderReading reading) {
  if (!mark_ || connection_ != db.handle() || order_aside(key, params)) return;
  // Outside a transaction the state is held for the moment of the start, and it must still be
  // the one the memo knows.
  const bool began = !db.in_transaction();
  if (began) {
    if (!db.exec("BEGIN")) return;
    const auto read = read_mark(db);
    if (!read || read->mark != *mark_) {
      velk::ignore(db.exec("ROLLBACK"), "a read that cannot end now ends with its connection");
      return;
    }
  }
  if (limits_.aside_pause) reading.before_reading = limits_.aside_pause;
  if (limits_.aside_opening) reading.before_opening = limits_.aside_opening;
  auto job = OrderJob::start(db, std::move(reading));
  if (began) velk::ignore(db.exec("ROLLBACK"), "a read that cannot end now ends with its connection");
  if (!job) return;
  retire(std::move(aside_));
  aside_ = std::move(*job);
  aside_key_ = std::move(key);
  aside_params_ = std::move(params);
}

bool ReadMemo::order_aside(std::string_view key, const std::vector<SqlValue>& params) const {
  return aside_ != nullptr && aside_key_ == key && aside_params_ == params;
}

bool ReadMemo::order_aside_ready() const { return aside_ != nullptr && aside_->ready(); }

std::shared_ptr<OrderJob> ReadMemo::order_aside_job(std::string_view key, const std::vector<SqlValue>& params) const {
  return order_aside(key, params) ? aside_ : nullptr;
}

std::optional<velk::Expected<std::shared_ptr<const FoundOrder>, CoreError>> ReadMemo::take_order_aside(
    std::string_view key, const std::vector<SqlValue>& params) {
  if (!order_aside(key, params)) return std::nullopt;
  auto order = aside_->order();
  aside_.reset();
  return order;
}

void ReadMemo::keep_fact(std::string key, bool value) { facts_.insert_or_assign(std::move(key), value); }

}  // namespace velk::core::data
