// The import check: what a run would leave empty, what stops it and what the person should know.
#include <algorithm>

#include "core/protocol/catalogue/record_rows.hpp"
#include "import/plan/table_plan.hpp"
#include "import/plan/widening.hpp"
#include "import/run/import_run.hpp"
#include "import/run/target_steps.hpp"
#include "import/open/open_source.hpp"
#include "import/update/update_run.hpp"

namespace velk::import {
namespace {

// Adding rows may bring a record in twice unless something unique is filled from the file.
std::vector<Remark> doubles_remarks(CommandTarget& target, const core::access::Caller& caller, const TablePlan& plan) {
  const auto filled = [&](const std::string& ident) {
    return std::any_of(plan.targets.begin(), plan.targets.end(), [&](const auto& t) { return t && *t == ident; });
  };
  for (const auto& f : plan.table.fields)
    if (f.unique && filled(f.ident)) return {};
  for (const auto& group : plan.table.unique_together) {
    if (std::all_of(group.begin(), group.end(), filled)) return {};
  }
  core::data::QueryRowsArgs query;
  query.table = plan.table.ident;
  query.limit = 1;
  auto answer =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::query_rows>(std::move(query)));
  if (!answer) return {};
  const auto* page = answer->data_if<core::protocol::ResponseKind::rows>();
  if (!page || page->table_total == 0) return {};
  return {words::doubles(plan.table.display_name, page->table_total)};
}

}  // namespace

ImportResult<ImportCheck> check_import_in_database(CommandTarget& target, const core::access::Caller& caller,
                                                   const std::filesystem::path& path, const ReadOptions& options,
                                                   const ImportPlan& plan) {
  auto source = open_source(path, options);
  if (!source) return std::unexpected(std::move(source.error()));
  ImportCheck check;
  if (!plan.into) {
    auto streamed =
        stream_source_rows(*source, planned_types(plan), [](SourceRows&) -> ImportResult<void> { return {}; });
    if (!streamed) return std::unexpected(std::move(streamed.error()));
    check.emptied = std::move(streamed->emptied);
    return check;
  }
  auto table = describe_into_table(target, caller, *plan.into);
  if (!table) return std::unexpected(std::move(table.error()));
  auto checked_plan = check_plan_against_table(*table, plan);
  if (!checked_plan) return std::unexpected(std::move(checked_plan.error()));
  auto widenings = plan_widenings(caller, plan, *source, *checked_plan);
  if (!widenings) return std::unexpected(std::move(widenings.error()));
  const TablePlan table_plan = apply_widenings(*checked_plan, *widenings);
  const auto emptied_of = [&](std::vector<std::uint64_t> emptied) {
    for (std::size_t i = 0; i < emptied.size() && i < table_plan.targets.size(); ++i) {
      if (!table_plan.targets[i]) emptied[i] = 0;
    }
    return emptied;
  };
  check.widenings = std::move(*widenings);
  if (!plan.update) {
    // Adding rows needs only counts and the request's size, so the file is measured batch by batch.
    ImportSize size(target, table_plan);
    auto streamed = stream_source_rows(*source, table_plan.types, [&](SourceRows& batch) -> ImportResult<void> {
      size.add(batch);
      return {};
    });
    if (!streamed) return std::unexpected(std::move(streamed.error()));
    check.emptied = emptied_of(std::move(streamed->emptied));
    check.stops = size.stops();
    check.remarks = doubles_remarks(target, caller, table_plan);
    return check;
  }
  // The file is read twice, batch by batch, and its rows are not kept.
  const ReadRows read = [&](const RowBatchSink& sink) { return stream_source_rows(*source, table_plan.types, sink); };
  std::vector<std::uint64_t> emptied;
  auto update = check_update(target, caller, table_plan, *plan.update, read, emptied, check.widenings.empty());
  if (!update) return std::unexpected(std::move(update.error()));
  check.emptied = emptied_of(std::move(emptied));
  check.update = std::move(*update);
  check.remarks = narrowed_remarks(caller, table_plan.table);
  return check;
}

}  // namespace velk::import
