// Widening fields for an import into an existing table: which fields would leave values of the
// file empty, and the wider type that keeps every one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/access/caller.hpp"
#include "import/plan/table_plan.hpp"
#include "import/open/open_source.hpp"

namespace velk::import {

inline constexpr std::uint32_t longest_text_kept = 4096;
inline constexpr std::uint8_t whole_number_widened_scale = 2;

// A plain decimal number with 1 to 9 digits after its point: how many digits follow the point.
std::optional<std::uint8_t> decimal_text_places(std::string_view text);

// The widenings the file's texts need, gathered batch by batch; each batch holds every column read as memo.
class WideningTally {
 public:
  // What one column's texts have shown so far about the wider type it needs.
  struct Column {
    std::uint64_t misfits = 0;
    std::uint64_t longest = 0;
    std::uint8_t places = 0;
  };

  explicit WideningTally(const TablePlan& plan);
  void add(const SourceRows& texts);
  // In column order, over every batch added.
  std::vector<Widening> widenings() const;

 private:
  const TablePlan& plan_;
  std::vector<Column> columns_;
};

// The widenings of texts read all at once.
std::vector<Widening> widenings_for_file(const TablePlan& plan, const SourceRows& texts);

// Nothing unless the plan asks to widen and the caller may change the table's design; otherwise
// every row is read once as text.
ImportResult<std::vector<Widening>> plan_widenings(const core::access::Caller& caller, const ImportPlan& plan,
                                                   const OpenedSource& source, const TablePlan& table_plan);

// A copy of the table plan whose columns and fields take the widened types.
TablePlan apply_widenings(const TablePlan& plan, const std::vector<Widening>& widenings);

}  // namespace velk::import
