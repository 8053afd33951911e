// Describing the target table and measuring the one request of an import into it.
#include "import/run/target_steps.hpp"

#include "core/protocol/catalogue/table_rows.hpp"

namespace velk::import {

ImportResult<core::schema::TableDef> describe_into_table(CommandTarget& target, const core::access::Caller& caller,
                                                         const std::string& table) {
  auto answer =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::describe_table>({table}));
  if (!answer) return std::unexpected(EngineError{std::move(answer.error())});
  const auto* def = answer->data_if<core::protocol::ResponseKind::table>();
  if (!def) return std::unexpected(plain_error("unexpected response"));
  return *def;
}

ImportSize::ImportSize(CommandTarget& target, const TablePlan& plan)
    : plan_(plan), limit_(target.request_limit()), size_(plan.table.ident) {}

void ImportSize::add(const SourceRows& batch) {
  rows_ += batch.rows.size();
  if (!limit_) return;
  for (std::size_t row = 0; row < batch.rows.size(); ++row) size_.add(insert_edit_for_row(plan_, batch, row));
}

std::vector<Remark> ImportSize::stops() const {
  if (!limit_) return {};
  if (auto stop = check_too_big(*limit_, size_, rows_)) return {*stop};
  return {};
}

std::vector<Remark> import_size_stops(CommandTarget& target, const TablePlan& plan, const SourceRows& rows) {
  ImportSize size(target, plan);
  size.add(rows);
  return size.stops();
}

}  // namespace velk::import
