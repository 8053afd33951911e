// The engine commands an import sends, each with its answer checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/schema/tables/table_def.hpp"
#include "import/plan/table_plan.hpp"
#include "import/request/command_target.hpp"
#include "import/request/too_big.hpp"
#include "import/source/source_rows.hpp"

namespace velk::import {

ImportResult<core::schema::TableDef> describe_into_table(CommandTarget& target, const core::access::Caller& caller,
                                                         const std::string& table);

// Empty without a limit; else the "import.tooBig" stop when one commit of all rows would not fit.
std::vector<Remark> import_size_stops(CommandTarget& target, const TablePlan& plan, const SourceRows& rows);

// The same size measured batch by batch, so the rows need not be held.
class ImportSize {
 public:
  ImportSize(CommandTarget& target, const TablePlan& plan);
  void add(const SourceRows& batch);
  std::vector<Remark> stops() const;

 private:
  const TablePlan& plan_;
  std::optional<std::uint64_t> limit_;
  RequestSize size_;
  std::uint64_t rows_ = 0;
};

}  // namespace velk::import
