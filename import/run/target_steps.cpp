// Describing the target table and measuring the one request of an import into it.
#include "import/run/target_steps.hpp"

#include "import/request/too_big.hpp"

namespace velk::import {

ImportResult<core::schema::TableDef> describe_into_table(CommandTarget& target, const core::access::Caller& caller,
                                                         const std::string& table) {
  auto answer =
      target.run_command(caller, core::protocol::Command::make<core::protocol::CommandKind::describe_table>({table}));
  if (!answer) return std::unexpected(EngineError{std::move(answer.error())});
  const auto* def = answer->data_if<core::protocol::ResponseKind::table>();
  if (!def) return std::unexpected(plain_error("unexpected response"));
  return *def;
}

std::vector<Remark> import_size_stops(CommandTarget& target, const TablePlan& plan, const SourceRows& rows) {
  const auto limit = target.request_limit();
  if (!limit) return {};
  RequestSize size(plan.table.ident);
  for (const auto& row : rows.rows) size.add(insert_edit_for_row(plan, row));
  if (auto stop = check_too_big(*limit, size, rows.rows.size())) return {*stop};
  return {};
}

}  // namespace velk::import
