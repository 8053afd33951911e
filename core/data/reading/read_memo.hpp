// What readings learnt of a database file, kept between requests while the file stays as it was:
// the counts of found records, facts about a table's sort columns, table shapes, prepared
// statements, the sorted ids of found sets, and what the rights gates worked out (accounts'
// standing, rights and sights). The engine holds one, shared by all its callers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/sight.hpp"
#include "core/access/table_rights.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/data/found_orders/id_places.hpp"
#include "core/data/found_orders/table_totals.hpp"
#include "core/data/reading/shown_versions.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// Moves whenever the file's content or schema may have changed: another connection's commit
// (data_version), a schema change by anyone (schema_version) or a row written by this connection.
struct DatabaseMark {
  std::int64_t data_version = 0;
  std::int64_t schema_version = 0;
  std::int64_t own_changes = 0;
  bool operator==(const DatabaseMark&) const = default;
};

// Whether a statement gives the same answer for as long as the tables it reads stay unchanged:
// no clock, no random numbers and no reading view (whose formulas may read the clock).
bool answers_steadily(std::string_view sql);

// A table as its readings see it: the whole definition, the quoted name its records are read from
// and whether it has all four audit columns.
struct TableShape {
  TableDef def;
  std::string source_name;
  bool audit = false;
};

// The record ids of one found set in its sort order, read once for the pages, places and found
// ids that follow while the file stays unchanged.
// Either the whole order or, where an index walks the order, a stretch of it around the deep
// pages read so far, which costs SQLite's own walk to that place instead of reading every id.
struct FoundOrder {
  std::vector<std::int64_t> ids;
  std::vector<std::string> terms;  // the ORDER BY terms the ids were read in
  // Every text sort column holds only texts and empty values, so its collation and its sort key
  // give this very order, and the ids serve a reading in either.
  bool orders_agree = false;
  std::uint64_t from = 0;   // the place in the found set of the first id
  std::uint64_t total = 0;  // the found records when the ids were read
  std::uint64_t end() const { return from + ids.size(); }
  bool whole() const { return from == 0 && ids.size() == total; }
  // Whether the ids hold every record of the page of `size` at `offset`, cut at the total.
  bool covers(std::uint64_t offset, std::uint64_t size) const {
    if (offset >= total) return true;  // an empty page
    return offset >= from && offset + std::min(size, total - offset) <= end();
  }
};

class OrderJob;
class ReadSnapshot;

// The texts of one kind of page's statements, made once while the tables' design stays, as every
// page of the same table, sight, find and sort asks for the very same texts.
struct PageOrderTexts {
  std::vector<std::string> terms;      // the page's order in the direction it is read
  std::vector<std::string> forwards;   // and forwards
  std::vector<std::string> backwards;  // and turned round
  std::string rows_sql;                // the page's own statement (page_rows_sql)
  std::string walked_fact;             // the memo's fact that an index walks the order forwards
};
struct PageTexts {
  std::string table_count;    // the table's records within the row filter
  std::string found_count;    // the found records
  bool table_steady = false;  // each answers steadily (answers_steadily)
  bool found_steady = false;
  std::string order_key;  // the found set's order (found_order_key)
  // By how deep the page reaches (within the collation's reach or past it) and its direction.
  std::array<std::optional<PageOrderTexts>, 4> orders;
};

// What a whole order is read from on a connection of its own: the quoted reading source, the
// find's records, the ORDER BY terms and the quoted text sort columns.
struct OrderReading {
  std::string source_name;
  FindSql records;
  std::vector<std::string> terms;
  std::vector<std::string> text_columns;
  std::function<void()> before_reading = nullptr;  // tests hold the reading back here
  // Tests write from another connection here, after the starting request's reading began and
  // before the connection aside begins its own.
  std::function<void()> before_opening = nullptr;
};

// How much a memo keeps. Tests keep found orders from the first page on.
struct MemoLimits {
  // A page reaching past this many records of its order reads it from the kept found order.
  std::uint64_t order_from = collation_reach;
  // The most bytes of found-order ids kept; past it the least recently used order goes first.
  std::size_t most_order_bytes = std::size_t{256} << 20;
  // A deep page of an order an index walks reads this many ids around itself (adding to the
  // stretch kept when it borders on it) instead of the whole order; 0 reads the whole order.
  std::uint64_t window_rows = 4000;
  // Tests read stretches of orders SQLite sorts too, so that every reading meets their edges.
  bool windows_everywhere = false;
  // A page of a whole table in id order starts at most this many records past a place kept for
  // the state it reads (IdPlaces), and a page nearer the start than this reads as any other.
  std::uint64_t id_place_spacing = 512;
  // Where none are kept for the state read, a table's places are read only while it holds fewer
  // records than this: under the engine's lock up to the point past which its records are counted
  // beside it; a read lane, beside the lock, reads them for larger tables (lane_limits).
  std::uint64_t id_places_read_below = 200000;
  // A read lane reads them for a table of up to this many: one pass over its ids, beside the lock,
  // costs about what a page at its middle steps over without them, and the commits carry them on,
  // so every later page of it steps over a few hundred records however large it has grown.
  std::uint64_t lane_id_places_read_below = std::numeric_limits<std::uint64_t>::max();
  // A page near the start of a found set of at least this many records, in an order that deep
  // pages read whole, starts reading that order aside, so a jump that follows finds it read.
  std::uint64_t aside_from = 50000;
  // A page of a table with at least this many records (by its largest id), whose counts are not
  // kept, counts them beside the engine's lock, where the request may wait so.
  std::uint64_t count_aside_from = 200000;
  // The stretch at an edge of an order SQLite sorts, read beside the lock, is read in this many
  // parts side by side, each the bounded sort of one range of ids on a connection of its own at the
  // same state, and then the best of theirs; 1 reads it in one. Only a table with at least
  // `edge_parts_from` records by its largest id is read so, where the parts save more than they cost.
  unsigned edge_parts = 4;
  std::uint64_t edge_parts_from = 500000;
  // A report, query or export of a table with at least this many records (by its largest id)
  // reads beside the engine's lock, where the request may wait so.
  std::uint64_t run_aside_from = 10000;
  // Tests hold the reading aside back until they let it go.
  std::function<void()> aside_pause = nullptr;
  // Tests hold a run beside the lock back, the lock let go, until they let it go.
  std::function<void()> run_pause = nullptr;
  // Tests write here, between the start of a request's reading and that of the reading aside.
  std::function<void()> aside_opening = nullptr;
};

class ReadMemo {
 public:
  explicit ReadMemo(MemoLimits limits = {}) : limits_(limits) {}

  // Brings the memo up to the file's present state, dropping everything learnt before a change.
  // False while a transaction is open on the connection: what it shows may yet be rolled back,
  // so nothing is kept or used then.
  bool refresh(const Connection& db);

  // For the gates' answers alone (accounts, roles, grants, sights, designs): refresh(), or, inside
  // a write transaction of a changing command that has written nothing yet, whether the file is
  // still at the state the memo was brought to. It is when no other connection committed since
  // (its data_version), the schema stands (its schema_version) and this connection changed no row
  // since, other than by the commits of records told (note_own_record_commit), which leave every
  // gate's answer as it was. Then what is kept holds in the transaction, and what is worked out
  // there holds at that very state too. Records may have moved, so counts and orders are not
  // trusted so.
  bool refresh_for_gates(const Connection& db);

  // Inside a read transaction begun for one request that only reads (ReadSnapshot): what the
  // memo keeps is trusted there, and brought up to the file's state once, as nothing can move
  // under that transaction until it ends. Null when it ends.
  void hold_snapshot(ReadSnapshot* snapshot) {
    snapshot_ = snapshot;
    snapshot_fresh_ = false;
  }

  // Around one request's checks and reading (MemoTurn): the file's mark is read once for them
  // instead of at every gate, and read again only after this connection changed a row. What
  // another connection commits meanwhile is seen by the next request, as if it came just after
  // this one began. A request that goes on to change the file's schema or records lets go of the
  // turn first (hold_turn(false)), as a schema change moves no count of changed rows.
  void hold_turn(bool held) {
    turn_ = held;
    turn_fresh_ = false;
  }

  std::optional<std::uint64_t> count(std::string_view sql, const std::vector<SqlValue>& params) const;
  void keep_count(std::string sql, std::vector<SqlValue> params, std::uint64_t count);

  std::optional<bool> fact(std::string_view key) const;
  void keep_fact(std::string key, bool value);

  const TableShape* shape(std::string_view table) const;
  void keep_shape(std::string table, TableShape shape);

  // A kind of page's texts by the key of all that makes them (the table, its reading source, the
  // visible fields, the find's and the row filter's conditions, the sort, its reach and direction).
  // They go with the shapes, whenever the design or the schema may have moved.
  PageTexts* page_texts(std::string_view key);
  PageTexts& keep_page_texts(std::string key, PageTexts texts);

  // Where a table's records stand in id order, read on this connection where no state of the file
  // shares them (TableTotals): a file nobody wrote to since it was opened has a log that names no
  // state. Like the counts, they hold while the file's mark stays, and go when it moves.
  std::shared_ptr<const IdPlaces> id_places(std::string_view table) const;
  void keep_id_places(std::string table, std::shared_ptr<const IdPlaces> places);

  // The kept order of a found set by its key and parameters, now the most recently used.
  std::shared_ptr<const FoundOrder> order(std::string_view key, const std::vector<SqlValue>& params);
  // Keeps an order within the byte limit, the least recently used going first; one larger than
  // the whole limit is handed back without being kept.
  std::shared_ptr<const FoundOrder> keep_order(std::string key, std::vector<SqlValue> params, FoundOrder order);
  std::shared_ptr<const FoundOrder> keep_order(std::string key, std::vector<SqlValue> params,
                                               std::shared_ptr<const FoundOrder> order);
  std::size_t order_bytes() const { return order_bytes_; }

  // Starts reading the whole order of `key` on a thread and connection of its own, from the very
  // state of the file `db` reads now (refresh() came first); what it gives serves only while the
  // file stays so. Nothing starts when the state cannot be shared or one is under way for `key`.
  void read_order_aside(const Connection& db, std::string key, std::vector<SqlValue> params, OrderReading reading);
  bool order_aside(std::string_view key, const std::vector<SqlValue>& params) const;
  // Whether the order under way aside is read (or its reading failed), so taking it waits not.
  bool order_aside_ready() const;
  // The reading under way aside for `key`, for a request that waits for it with the engine's lock
  // let go and reads at its state (OrderJob::await); none when none is under way for it.
  std::shared_ptr<OrderJob> order_aside_job(std::string_view key, const std::vector<SqlValue>& params) const;
  // The order read aside for `key`, waited for; none when none is under way for it.
  std::optional<velk::Expected<std::shared_ptr<const FoundOrder>, CoreError>> take_order_aside(
      std::string_view key, const std::vector<SqlValue>& params);

  // Whether the request under way may wait for a reading aside with the engine's lock let go: it
  // holds the memo's turn (a request of its own, not one nested in another's handler) and reads
  // inside a ReadSnapshot of its own, which it can end before it lets go.
  bool may_wait_aside() const { return turn_ && snapshot_ != nullptr && !lock_kept_; }
  // Through a run of commands that nobody may come between (EngineTurn), none of them lets go of
  // the engine's lock to wait for a reading aside: each reads under the lock instead.
  void keep_lock_through(bool kept) { lock_kept_ = kept; }

  // Around a run of requests sharing one write transaction of `db` (OneCommitRun), begun just
  // before: the memo is brought up to the state the run began at and trusted through the run, where
  // only the run's requests write, and none of them changes a design, an account or a grant. What
  // they write is followed by this connection's count of changed rows, as outside a transaction.
  void begin_run(const Connection& db);
  // A request of the run rolled back its own work: what was learnt since it began may show rows
  // that are gone, so it goes, unless the request changed no row.
  void member_rolled_back(std::int64_t changes_before, const Connection& db);
  // The run's transaction ended, committed or not: a run rolled back forgets all it learnt.
  void end_run(bool committed);
  // The state of the file what is kept was learnt at; none before the first refresh.
  const std::optional<DatabaseMark>& mark() const { return mark_; }
  // Ends that ReadSnapshot and the turn, before the request lets go of the engine's lock: what it
  // reads after that, it reads on the connection of a reading aside, at that reading's state.
  void end_snapshot();

  // What the gates read of accounts, roles and grants: all of it lives in the file, so it holds
  // exactly as long as everything else kept here.
  std::optional<AccountStanding> standing(std::int64_t user) const;
  void keep_standing(std::int64_t user, AccountStanding standing);
  std::optional<TableRights> rights(std::int64_t user, std::string_view table) const;
  void keep_rights(std::int64_t user, std::string_view table, TableRights rights);
  const Sight* sight(std::int64_t user, std::string_view table) const;
  void keep_sight(std::int64_t user, std::string_view table, Sight sight);
  // The sets of fields the accounts' roles hide on a table, whose shown versions a change keeps.
  const ShownSights* shown_sights(std::string_view table) const;
  void keep_shown_sights(std::string table, ShownSights sights);

  // Whether a table of records was found in the file, by its ident.
  bool table_found(std::string_view table) const { return tables_found_.contains(table); }
  void keep_table_found(std::string table);

  // Whether a sharing desk's device and account were found to hold, by the desk's key.
  bool desk_holds(std::string_view key) const { return desks_holding_.contains(key); }
  void keep_desk_holds(std::string key);

  // Told after this connection committed row edits of a table of records and nothing else, from
  // `before` to `after` in its count of changed rows. Such a commit changes records, history and
  // counters, never accounts, roles, grants, devices or a design: so when the next refresh finds
  // the file moved by those rows alone (no other connection's commit, no schema change, no other
  // row of this connection's), the gates' answers and the shapes are kept and only what was learnt
  // of records goes. Commits told one after another join; anything else leaves the next refresh
  // to forget it all.
  void note_own_record_commit(std::int64_t before, std::int64_t after);

  KeptStatements& statements() { return statements_; }
  const MemoLimits& limits() const { return limits_; }
  // The tables' totals by state of the file, shared with the other connections on the same file
  // (the engine's and its read lanes'); none for a memo of its own.
  void share_totals(TableTotals* totals) { totals_ = totals; }
  TableTotals* totals() const { return totals_; }

  // The most counts kept; past it the oldest goes first.
  static constexpr std::size_t most_counts = 64;
  // The most tables whose places in id order are kept; past it they are all read afresh.
  static constexpr std::size_t most_id_places = 16;
  // The most gate answers of each kind kept; past it they are all worked out afresh.
  static constexpr std::size_t most_gate_answers = 1024;
  // The most kinds of page whose texts are kept; past it they are all made afresh.
  static constexpr std::size_t most_page_texts = 256;

 private:
  void forget();
  // What holds only while the records stay as they were: counts, facts, found orders, the order
  // being read aside.
  void forget_records();
  // Lets go of a reading aside without waiting for it under the engine's lock: one still under
  // way is kept among the retired until it ends (stopped unless someone waits for it).
  void retire(std::shared_ptr<OrderJob> job);

  struct KeptCount {
    std::string sql;
    std::vector<SqlValue> params;
    std::uint64_t count = 0;
  };
  struct KeptOrder {
    std::string key;
    std::vector<SqlValue> params;
    std::shared_ptr<const FoundOrder> order;
  };
  struct MarkReaders {
    Statement data_version;
    Statement schema_version;
  };
  struct MarkRead {
    DatabaseMark mark;
    std::optional<FileState> state;
  };
  // The file's mark at the state the connection reads (in a transaction begun for it when none is
  // open), with that state where the log names it. At the state the last mark was read at, the
  // mark is known without reading it again; none when it cannot be read.
  std::optional<MarkRead> read_mark(const Connection& db);
  // Forgets everything learnt on another connection than `db`, which what is kept belongs to now.
  void take_connection(const Connection& db);
  // Takes the mark read, forgetting what it no longer covers; false when none could be read.
  bool take_mark(const Connection& db, std::optional<MarkRead> read);
  // Within a run: only this connection wrote since the mark, so its count of changed rows tells.
  bool refresh_in_run(const Connection& db);

  MemoLimits limits_;
  const void* connection_ = nullptr;  // the connection whatever is kept was learnt on
  std::optional<MarkReaders> mark_readers_;
  std::optional<DatabaseMark> mark_;
  std::optional<FileState> state_;  // the state of the file mark_ was read at, where the log names it
  // The number of the design at state_ (TableTotals::design_at): a mark moved by commits of records
  // alone, by this connection or another, keeps what was learnt of designs, accounts and grants.
  std::optional<std::uint64_t> design_;
  ReadSnapshot* snapshot_ = nullptr;  // the ReadSnapshot open on the connection
  bool snapshot_fresh_ = false;       // and the memo was brought up to its state
  bool turn_ = false;                 // a request's turn is held (MemoTurn)
  bool turn_fresh_ = false;           // and the memo was brought up to the file's state in it
  bool lock_kept_ = false;            // within a turn of several commands (keep_lock_through)
  bool run_ = false;                  // within the write transaction of a run (begin_run)
  std::vector<KeptCount> counts_;
  std::map<std::string, std::shared_ptr<const IdPlaces>, std::less<>> id_places_;
  std::map<std::string, bool, std::less<>> facts_;
  std::map<std::string, TableShape, std::less<>> shapes_;
  std::map<std::string, PageTexts, std::less<>> page_texts_;
  std::map<std::int64_t, AccountStanding> standings_;
  std::map<std::string, TableRights, std::less<>> rights_;        // by user_table_key
  std::map<std::string, Sight, std::less<>> sights_;              // by user_table_key
  std::map<std::string, ShownSights, std::less<>> shown_sights_;  // by table
  std::set<std::string, std::less<>> desks_holding_;
  std::set<std::string, std::less<>> tables_found_;
  // Where this connection's own count of changed rows stands after the record commits told since
  // mark_ was read, all of them joined to it; none when something else may have come between.
  std::optional<std::int64_t> own_records_to_;
  std::list<KeptOrder> orders_;  // the most recently used first
  std::size_t order_bytes_ = 0;
  std::string aside_key_;
  std::vector<SqlValue> aside_params_;
  std::shared_ptr<OrderJob> aside_;                 // the order being read aside, for aside_key_ and aside_params_
  std::vector<std::shared_ptr<OrderJob>> retired_;  // readings aside let go of that had not ended
  KeptStatements statements_;
  TableTotals* totals_ = nullptr;
};

// Holds the memo's turn for one request while it lives.
class MemoTurn {
 public:
  explicit MemoTurn(ReadMemo& memo) : memo_(memo) { memo_.hold_turn(true); }
  ~MemoTurn() { memo_.hold_turn(false); }
  MemoTurn(const MemoTurn&) = delete;
  MemoTurn& operator=(const MemoTurn&) = delete;

 private:
  ReadMemo& memo_;
};

}  // namespace velk::core::data
