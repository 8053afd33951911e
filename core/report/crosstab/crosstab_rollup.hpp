// A crosstab's subtotal and total levels summed in memory from the groups of its finest level, so
// the records are grouped once instead of once per pair of key depths. It is taken only where it
// gives exactly what SQLite's own grouping gives: counts, and sums, averages, least and greatest
// of whole numbers whose sums stay inside 64 bits; anything else asks for the grouped queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/report/crosstab/crosstab_average.hpp"
#include "core/report/crosstab/crosstab_cells.hpp"
#include "core/report/report_parts.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/sql_value.hpp"
#include "core/value/value.hpp"

namespace velk::core::report {

// How one figure of the finest groups adds up into a coarser group.
enum class RollupCombine { add, least, greatest };

// Where the stored figures of one total sit among the finest query's figures.
struct RollupTotal {
  Summary summary = Summary::count;
  const FieldType* type = nullptr;
  std::size_t first = 0;             // count, sum, least or greatest; for an average its sum
  std::optional<std::size_t> count;  // an average's count
  std::optional<std::size_t> most;   // a summed total's largest and smallest value, which bound
  std::optional<std::size_t> least;  // every sum the grouping could reach
};

// The figures the finest query works out, and how each total reads them back.
struct RollupPlan {
  std::vector<std::string> sql;
  std::vector<RollupCombine> combine;
  std::vector<RollupTotal> totals;
};

// The plan over source."ident" of each total's field; none when a total can't be summed up
// exactly in memory: any summary but a count of a field not stored as a whole number (text,
// whose least and greatest compare by the text collation, dates and times, floating point).
std::optional<RollupPlan> rollup_plan(std::span<const Total> totals, std::span<const FieldDef> fields,
                                      std::string_view source);

// One group of the finest query: its key parts down and across and its stored figures.
struct FineGroup {
  std::vector<Value> down;
  std::vector<Value> across;
  std::vector<SqlValue> figures;
};

// What the cells of a crosstab are read into, at every depth pair asked for.
struct CrosstabCells {
  CellMap map;
  LinePositions positions;
  std::vector<Value> grand;  // the total of all records, one value per total
};

// What the rollup needs besides the groups.
struct RollupAsk {
  std::span<const std::size_t> down_depths;
  std::span<const std::size_t> across_depths;
  std::size_t across_levels = 0;             // positions are kept for full keys across
  const std::vector<bool>* exact = nullptr;  // per total: its cells carry a hidden sum and count
  const std::unordered_map<std::string, std::size_t>* column_index = nullptr;  // only while averages are shown
  std::int64_t records = 0;
};

// Sums the finest groups up as they are read into every depth pair's cells (but the total of all,
// which goes into `grand`), keyed as the grouped queries key them.
class CrosstabRollup {
 public:
  // The plan and the ask outlive the rollup.
  CrosstabRollup(const RollupPlan& plan, const RollupAsk& ask);

  // False from the first figure that is not a whole number or whose sum leaves 64 bits: SQLite's
  // grouping would fail or answer in floating point there, and the rollup is of no more use.
  bool add(const FineGroup& group);

  // The cells; none when a group could not be added, or when a sum could pass 64 bits in the
  // order SQLite adds the records in.
  std::optional<CrosstabCells> finish();

 private:
  struct Level {
    std::size_t down = 0;
    std::size_t across = 0;
    std::unordered_map<std::string, std::vector<SqlValue>> sums;  // by cell key
  };
  bool combine(std::vector<SqlValue>& into, std::span<const SqlValue> figures) const;

  const RollupPlan& plan_;
  const RollupAsk& ask_;
  std::vector<Level> levels_;
  std::vector<SqlValue> all_;
  bool exact_ = true;
};

}  // namespace velk::core::report
