// Planning an update import: the fields matched on, what each file row does, the counts and stops,
// and the reading a later run compares against.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/data/reading/row.hpp"
#include "core/data/writing/row_edit.hpp"
#include "import/plan/table_plan.hpp"
#include "import/records/import_answers.hpp"
#include "import/request/too_big.hpp"
#include "import/source/source_rows.hpp"
#include "import/update/match_keys.hpp"
#include "import/update/table_records.hpp"

namespace velk::import {

inline constexpr std::size_t stops_listed = 20;

enum class RowActionKind : std::uint8_t { update, unchanged, add, unmatched, blank, stop };

struct RowAction {
  RowActionKind kind = RowActionKind::blank;
  std::int64_t record = 0;  // the id of the record an update or unchanged row matched
};

struct UpdatePlan {
  std::vector<RowAction> actions;
  UpdateCheck check;
};

Choice update_choice_of(const Updating& updating);

// 64-bit FNV-1a over the rows' numbers, kinds and texts, as 16 lowercase hexadecimal digits.
std::string file_fingerprint(const SourceRows& rows);

// A row's number in the file, or its position from 1 when it has none.
std::uint64_t row_number(const SourceRows& rows, std::size_t row);

// The names of the fields matched on with the row's values in them, skipping empty ones.
std::vector<Held> held_conditions(const TablePlan& plan, const Updating& updating,
                                  const std::vector<std::size_t>& match_columns,
                                  const std::vector<core::value::Value>& row);

// The edit a row's action makes: an update of the changing cells, an insert of an added row, or none.
// `record` is the matched record, read back for the row's batch.
std::optional<core::data::RowEdit> update_row_edit(const TablePlan& plan, const SourceRows& rows, std::size_t row,
                                                   const RowAction& action, const core::data::Row* record,
                                                   const std::vector<UpdateCell>& cells, bool empty_clears);

// The rows of a file read for an update, batch by batch, handed to the sink; a reading is started
// once for each time the rows are needed.
using ReadRows = std::function<ImportResult<RowsStreamed>(const RowBatchSink& sink)>;

// A table whose records take no more than this is held whole as it is indexed, and read once; a
// larger one (some 150,000 records of a few short fields) is read back for each batch, so that
// what the update holds of it stays its index.
inline constexpr std::size_t records_held_whole = std::size_t{64} << 20;

struct MatchOptions {
  KeyHashes hashes = key_hashes;
  std::size_t held_whole = records_held_whole;  // bytes, as estimated by held_bytes
};

// About how many bytes a record read takes in memory.
std::size_t held_bytes(const core::data::Row& row);

// Classifies the rows of a file that is read twice, so that neither the file nor its fates are held:
// the first reading counts the rows and the records and new keys that more than one row meets, the
// second gives each row its final fate in file order. Of the table only an index is held: each
// record's id under the two hashes of its key, sorted. A row's hit is confirmed against the
// records read back for its batch, so a hash that keys share never matches the wrong record; rows
// are counted by both hashes, so keys that share both could only stop rows, never write one.
// What is held grows with the table (24 bytes and a count a record) and with the rows that would
// be added (16 bytes each between the readings), not with the rows that update.
class UpdateClassifier {
 public:
  // Hears each row of the second reading: its batch, its index in the batch, its fate, and the
  // record it matched (none unless it updates or is unchanged), alive until the batch ends.
  using ActionSink = std::function<ImportResult<void>(const SourceRows& batch, std::size_t row, const RowAction&,
                                                      const core::data::Row* record)>;

  // Reads every record of `records` once; the classifier keeps `records` to read them back.
  static ImportResult<UpdateClassifier> make(const TablePlan& plan, const Updating& updating, TableRecords& records,
                                             std::optional<std::uint64_t> limit, MatchOptions options = {});

  ImportResult<void> first_reading(const SourceRows& batch);
  ImportResult<void> second_reading(const SourceRows& batch, const ActionSink& sink);
  // Whether both readings met the same rows; a file that changed between them gives false.
  bool readings_agree() const;
  UpdateCheck finish();
  const std::vector<std::size_t>& match_columns() const { return match_columns_; }
  const std::vector<UpdateCell>& cells() const { return cells_; }

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::uint64_t check = 0;
    std::int64_t id = 0;
  };
  using Hashed = std::pair<std::uint64_t, std::uint64_t>;  // a key's two hashes
  struct Group {
    std::vector<std::uint64_t> numbers;
    std::vector<Held> held;
  };
  struct RowMessage {
    std::uint64_t sort_row = 0;
    Remark remark;
  };

  UpdateClassifier(const TablePlan& plan, const Updating& updating, TableRecords& records,
                   std::optional<std::uint64_t> limit, KeyHashes hashes);
  // The records a batch's rows may meet: those held, or those read back.
  ImportResult<void> records_for(std::vector<std::int64_t> ids, std::vector<core::data::Row>& read_back,
                                 const std::vector<core::data::Row>*& records) const;
  ImportResult<std::optional<MatchKey>> key_of(const std::vector<core::value::Value>& row) const;
  Hashed hashed(const MatchKey& key) const { return {hashes_.lookup(key), hashes_.check(key)}; }
  // The index positions of the records whose key hashes as this.
  std::pair<std::size_t, std::size_t> entries_of(const Hashed& h) const;
  // The new keys that more than one row of the first reading met, once the reading is over.
  void settle_first_reading();

  const TablePlan* plan_;
  const Updating* updating_;
  TableRecords* records_;
  std::optional<std::uint64_t> limit_;
  KeyHashes hashes_;
  std::vector<std::size_t> match_columns_;
  std::vector<core::schema::FieldDef> match_fields_;
  std::vector<std::size_t> record_positions_;
  std::vector<UpdateCell> cells_;
  std::vector<Entry> index_;  // by both hashes, then in reading order
  bool holding_ = true;
  std::vector<core::data::Row> held_;          // every record by id, while they take no more than held_whole
  std::vector<std::uint8_t> rows_per_record_;  // per entry: 0, 1 or 2 for more, from the first reading
  std::vector<Hashed> new_met_;                // only when the rest are added, until the first reading ends
  std::vector<Hashed> new_twice_;              // sorted
  bool first_settled_ = false;
  std::map<std::size_t, Group> same_record_;  // by entry
  std::map<Hashed, Group> same_new_;
  std::vector<Hashed> new_order_;  // new keys met twice, by first row
  std::vector<RowMessage> several_;
  std::uint64_t first_rows_ = 0;
  std::uint64_t second_rows_ = 0;
  std::uint64_t first_hash_ = 0xcbf29ce484222325ull;
  std::uint64_t second_hash_ = 0xcbf29ce484222325ull;
  std::uint64_t fingerprint_ = 0xcbf29ce484222325ull;
  bool fingerprint_started_ = false;
  std::optional<RequestSize> size_;
  UpdateCheck check_;
};

ImportResult<UpdatePlan> plan_update_rows(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                          const RecordsRead& records, std::optional<std::uint64_t> limit);

}  // namespace velk::import
