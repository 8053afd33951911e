// Planning an update import: the fields matched on, what each file row does, the counts and stops,
// and the reading a later run compares against.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "core/data/row.hpp"
#include "core/data/row_edit.hpp"
#include "import/plan/table_plan.hpp"
#include "import/records/import_answers.hpp"
#include "import/request/too_big.hpp"
#include "import/source/source_rows.hpp"
#include "import/update/match_keys.hpp"

namespace velk::import {

inline constexpr std::size_t stops_listed = 20;

enum class RowActionKind : std::uint8_t { update, unchanged, add, unmatched, blank, stop };

struct RowAction {
  RowActionKind kind = RowActionKind::blank;
  std::size_t index = 0;  // the matched record's position among the records read
};

// Every record of the table the caller may see; each record's values stand in the order of `columns`.
struct RecordsRead {
  std::vector<std::string> columns;
  std::vector<core::data::Row> rows;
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
std::optional<core::data::RowEdit> update_row_edit(const TablePlan& plan, const SourceRows& rows, std::size_t row,
                                                   const RowAction& action, const RecordsRead& records,
                                                   const std::vector<UpdateCell>& cells, bool empty_clears);

// The rows of a file read for an update, batch by batch, handed to the sink; a reading is started
// once for each time the rows are needed.
using ReadRows = std::function<ImportResult<RowsStreamed>(const RowBatchSink& sink)>;

// Classifies the rows of a file that is read twice, so that neither the file nor its fates are held:
// the first reading counts the rows and finds the records and new keys that more than one row
// meets, the second gives each row its final fate in file order. What is held grows with the table
// and with the rows that would be added, not with the rows that update.
class UpdateClassifier {
 public:
  // Hears each row of the second reading: its batch, its index in the batch, and its fate.
  using ActionSink = std::function<ImportResult<void>(const SourceRows& batch, std::size_t row, const RowAction&)>;

  static ImportResult<UpdateClassifier> make(const TablePlan& plan, const Updating& updating,
                                             const RecordsRead& records, std::optional<std::uint64_t> limit);

  ImportResult<void> first_reading(const SourceRows& batch);
  ImportResult<void> second_reading(const SourceRows& batch, const ActionSink& sink);
  // Whether both readings met the same rows; a file that changed between them gives false.
  bool readings_agree() const;
  UpdateCheck finish();
  const std::vector<std::size_t>& match_columns() const { return match_columns_; }
  const std::vector<UpdateCell>& cells() const { return cells_; }

 private:
  struct NewKey {
    std::uint32_t rows = 0;  // as far as the first reading: 0, 1 or 2 for more
    std::vector<std::uint64_t> numbers;
    std::vector<Held> held;
  };
  struct RowMessage {
    std::uint64_t sort_row = 0;
    Remark remark;
  };

  UpdateClassifier(const TablePlan& plan, const Updating& updating, const RecordsRead& records,
                   std::optional<std::uint64_t> limit);
  ImportResult<std::optional<MatchKey>> key_of(const std::vector<core::value::Value>& row) const;
  // The fate before rows that meet one record or one new key are told apart.
  RowAction first_fate(const std::optional<MatchKey>& key) const;
  // The positions of the records with this key, in reading order.
  std::vector<std::size_t> records_with(const MatchKey& key) const;

  const TablePlan* plan_;
  const Updating* updating_;
  const RecordsRead* records_;
  std::optional<std::uint64_t> limit_;
  std::vector<std::size_t> match_columns_;
  std::vector<core::schema::FieldDef> match_fields_;
  std::vector<UpdateCell> cells_;
  // The records by the hash of their key, sorted; a hash that two keys share is told apart by
  // forming the record's key again, so no key of the table is held.
  std::vector<std::pair<std::size_t, std::size_t>> index_;
  std::vector<std::size_t> record_positions_;
  std::vector<std::uint8_t> rows_per_record_;                    // 0, 1 or 2 for more, from the first reading
  std::unordered_map<MatchKey, NewKey, MatchKeyHash> new_keys_;  // only when the rest are added
  std::vector<const MatchKey*> new_order_;                       // new keys met twice, by first row
  std::map<std::size_t, std::pair<std::vector<std::uint64_t>, std::vector<Held>>> same_record_;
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
