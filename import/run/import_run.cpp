// The import run: a new table created and filled in batches, or all rows added to an existing
// table in one commit. The new table's creation and each of its batches carry the run, so the
// database knows a table whose run was cut short.
#include "import/run/import_run.hpp"

#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/value/errors/file_place.hpp"
#include "import/plan/table_plan.hpp"
#include "import/plan/widening.hpp"
#include "import/run/target_steps.hpp"
#include "import/request/too_big.hpp"
#include "import/source/file_bytes.hpp"
#include "import/open/open_source.hpp"
#include "import/update/update_run.hpp"
#include "import/run/widen_steps.hpp"

namespace velk::import {
namespace {

bool is_older_host(const core::value::CommandError& error) {
  const auto* invalid = std::get_if<core::value::command_error::Invalid>(&error.kind);
  return invalid && invalid->said && invalid->said->key == "net.olderHost";
}

// What display setting a planned Shown asks of a new field of this type, if any.
std::optional<core::schema::Shown> shown_to_send(const core::value::FieldType& type,
                                                 const core::schema::Shown& planned) {
  using namespace core::value::field_type;
  if (std::holds_alternative<Date>(type) && planned.date != core::schema::DateShown::day)
    return core::schema::Shown{true, planned.date};
  const auto* decimal = std::get_if<Decimal>(&type);
  const bool plain_number =
      std::holds_alternative<Integer>(type) || std::holds_alternative<Number>(type) || (decimal && !decimal->currency);
  if (plain_number && !planned.separator) return core::schema::Shown{false, core::schema::DateShown::day};
  return std::nullopt;
}

NamedColumns columns_of_new_table(const core::schema::TableDef& table) {
  NamedColumns out;
  for (std::size_t i = 0; i < table.fields.size(); ++i) out.emplace_back(table.fields[i].display_name, i);
  return out;
}

NamedColumns columns_of_plan(const TablePlan& plan) {
  NamedColumns out;
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    if (!plan.targets[i]) continue;
    for (const auto& f : plan.table.fields) {
      if (f.ident == *plan.targets[i]) out.emplace_back(f.display_name, i);
    }
  }
  return out;
}

// The values of the edit a refusal names, back in their row of the batch they moved out of.
void put_back_refused_row(SourceRows& batch, const core::schema::TableDef& table,
                          const std::vector<core::data::RowEdit>& edits, const core::value::CommandError& refusal) {
  const auto at = refused_edit(refusal);
  if (!at || *at >= batch.rows.size() || *at >= edits.size()) return;
  const auto* insert = std::get_if<core::data::row_edit::Insert>(&edits[*at]);
  if (insert == nullptr) return;
  auto& cells = batch.rows[*at];
  for (std::size_t i = 0; i < table.fields.size() && i < cells.size(); ++i) {
    if (const auto held = insert->values.find(table.fields[i].ident); held != insert->values.end())
      cells[i] = held->second;
  }
}

MessagePart place_text(const std::optional<RowPlace>& place) {
  if (!place) return {};
  return row_place(place->row, place->held);
}

// Drops a new table that could not be filled. When the drop itself fails, the person is told that
// the partly filled table remains, and the journal keeps why.
ImportError not_kept(CommandTarget& target, const core::access::Caller& caller, const core::schema::TableDef& table,
                     const core::value::CommandError& cause, const MessagePart& where, const ImportNote& note) {
  auto dropped =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::drop_table>({table.ident}));
  if (dropped) return failure_wrapper(Wrapper::not_kept, table.display_name, cause, where);
  if (note) {
    note("import left the table '" + table.display_name +
         "' behind: it could not be removed: " + core::value::command_error_text(dropped.error()));
  }
  return failure_wrapper(Wrapper::not_kept_left_behind, table.display_name, cause, where);
}

ImportError changed_while_read(const std::filesystem::path& path) {
  return plain_error(file_name_text(path) + " changed while it was being imported, so nothing of it was kept");
}

// Drops a new table whose rows could not all be read, and answers why; a drop that fails is kept
// in the journal.
ImportError dropped_after(CommandTarget& target, const core::access::Caller& caller,
                          const core::schema::TableDef& table, ImportError why, const ImportNote& note) {
  auto dropped =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::drop_table>({table.ident}));
  if (!dropped && note) {
    note("import left the table '" + table.display_name +
         "' behind: it could not be removed: " + core::value::command_error_text(dropped.error()));
  }
  return why;
}

// The rows are read twice: once to count them, so the record of the run knows its end before the
// table is made (and a file that cannot be read ends the run before anything is made), then batch
// by batch as they are sent, so no more than a batch is held however long the file.
ImportResult<ImportOutcome> fill_new_table(CommandTarget& target, const core::access::Caller& caller,
                                           const ImportPlan& plan, const std::filesystem::path& path,
                                           const SourcePreview& preview, const OpenedSource& source,
                                           const ImportNote& note) {
  const auto types = planned_types(plan);
  auto total = count_source_rows(source, types);
  if (!total) return std::unexpected(std::move(total.error()));
  const core::schema::ImportProgress run{file_name_text(path), *total};
  core::schema::CreateTableArgs create;
  create.display_name = plan.table_name;
  create.import_run = run;
  for (const auto& f : plan.fields) {
    core::schema::NewField field;
    field.display_name = f.display_name;
    field.field_type = f.field_type;
    create.fields.push_back(std::move(field));
  }
  auto created = target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::create_table>(create));
  if (!created && is_older_host(created.error())) {
    bool had_currency = false;
    for (auto& f : create.fields) {
      if (auto* d = std::get_if<core::value::field_type::Decimal>(&f.field_type); d && d->currency) {
        d->currency.reset();
        had_currency = true;
      }
    }
    if (had_currency)
      created = target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::create_table>(create));
  }
  if (!created) return std::unexpected(EngineError{std::move(created.error())});
  const auto* made = created->data_if<core::protocol::ResponseKind::table>();
  if (!made) return std::unexpected(plain_error("unexpected response"));
  const core::schema::TableDef table = *made;

  for (std::size_t i = 0; i < plan.fields.size() && i < table.fields.size(); ++i) {
    auto shown = shown_to_send(table.fields[i].field_type, plan.fields[i].shown);
    if (!shown) continue;
    auto set = target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::set_field_shown>(
                                              {table.ident, table.fields[i].ident, *shown}));
    if (set) continue;
    if (is_older_host(set.error())) break;
    velk::ignore(
        target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::drop_table>({table.ident})),
        "a new table that cannot be dropped now keeps its unfinished run, so the next opening drops it");
    return std::unexpected(EngineError{std::move(set.error())});
  }

  ImportOutcome outcome;
  outcome.table = table.display_name;
  const NamedColumns columns = columns_of_new_table(table);
  std::optional<ImportError> refused;  // a batch the engine refused; the table is already dropped
  auto streamed = stream_source_rows(source, types, [&](SourceRows& batch) -> ImportResult<void> {
    if (outcome.rows_imported + batch.rows.size() > *total) {
      refused = dropped_after(target, caller, table, changed_while_read(path), note);
      return std::unexpected(*refused);
    }
    core::data::CommitEditArgs commit;
    commit.table = table.ident;
    commit.import_run = run;
    commit.edits.reserve(batch.rows.size());
    // The values move into the commit, so a long text is not held twice while it is sent; a
    // refused row gets its own back from the commit to be named.
    for (auto& cells : batch.rows) {
      core::data::row_edit::Insert insert;
      for (std::size_t i = 0; i < table.fields.size() && i < cells.size(); ++i) {
        if (!cells[i].is_null()) insert.values[table.fields[i].ident] = std::move(cells[i]);
      }
      commit.edits.emplace_back(std::move(insert));
    }
    const auto command = core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(commit));
    auto committed = target.run_command(caller, command);
    if (!committed) {
      put_back_refused_row(batch, table, command.args<core::protocol::kinds::commit_edit>().edits, committed.error());
      const auto place = locate_failing_row(columns, batch.rows, batch.row_numbers, 0, committed.error());
      refused = not_kept(target, caller, table, committed.error(), place_text(place), note);
      return std::unexpected(*refused);
    }
    outcome.rows_imported += batch.rows.size();
    return {};
  });
  if (!streamed) {
    if (refused) return std::unexpected(std::move(*refused));
    // The file could not be read to its end: what came before it is not kept either.
    return std::unexpected(dropped_after(target, caller, table, std::move(streamed.error()), note));
  }
  // Fewer rows than counted would leave the run's record unfinished, and the table would be
  // dropped at the next opening as if the import had been cut short.
  if (streamed->rows != *total)
    return std::unexpected(dropped_after(target, caller, table, changed_while_read(path), note));
  outcome.skipped_deleted = preview.skipped_deleted;
  outcome.emptied = std::move(streamed->emptied);
  outcome.warnings = preview.warnings;
  return outcome;
}

// All rows travel in one commit, so its edits are held; the rows themselves are not: each batch
// becomes its edits as it is read. A refused commit reads the file again to say which row it was.
ImportResult<ImportOutcome> add_rows_to_table(CommandTarget& target, const core::access::Caller& caller,
                                              const TablePlan& plan, const SourcePreview& preview,
                                              const OpenedSource& source, const std::vector<std::string>& widened) {
  core::data::CommitEditArgs commit;
  commit.table = plan.table.ident;
  auto streamed = stream_source_rows(source, plan.types, [&](SourceRows& batch) -> ImportResult<void> {
    for (std::size_t row = 0; row < batch.rows.size(); ++row) {
      const std::size_t cells = batch.rows[row].size();
      if (cells != plan.targets.size()) {
        return std::unexpected(plain_error("a row holds " + std::to_string(cells) + " values for " +
                                           std::to_string(plan.targets.size()) + " columns"));
      }
      commit.edits.push_back(insert_edit_for_row(plan, batch, row));
    }
    return {};
  });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  if (auto limit = target.request_limit()) {
    RequestSize size(plan.table.ident);
    for (const auto& edit : commit.edits) size.add(edit);
    if (auto stop = check_too_big(*limit, size, commit.edits.size())) return std::unexpected(stopping(*stop));
  }
  const std::uint64_t sent = commit.edits.size();
  if (sent > 0) {
    auto committed = target.run_command(
        caller, core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(commit)));
    if (!committed) {
      std::optional<RowPlace> place;
      if (auto rows = read_source_rows(source, plan.types))
        place = locate_failing_row(columns_of_plan(plan), rows->rows, rows->row_numbers, 0, committed.error());
      return std::unexpected(failure_wrapper(Wrapper::nothing_added, plan.table.display_name, committed.error(),
                                             place_text(place), widened));
    }
  }
  ImportOutcome outcome;
  outcome.table = plan.table.display_name;
  outcome.rows_imported = sent;
  outcome.skipped_deleted = preview.skipped_deleted;
  outcome.emptied = std::move(streamed->emptied);
  outcome.warnings = preview.warnings;
  return outcome;
}

}  // namespace

ImportResult<ImportPreview> preview_import(const std::filesystem::path& path, const ReadOptions& options) {
  auto source = open_source(path, options);
  if (!source) return std::unexpected(std::move(source.error()));
  auto preview = preview_source(*source);
  if (!preview) return std::unexpected(std::move(preview.error()));
  ImportPreview out;
  out.path = core::value::display_path(path);
  out.kind = kind_of(*source);
  out.plan = proposed_plan(*preview);
  out.preview = std::move(*preview);
  if (const auto* delimited = std::get_if<DelimitedSource>(&*source))
    out.delimiter = std::string(1, delimited->delimiter);
  return out;
}

ImportResult<ImportOutcome> import_into_database(CommandTarget& target, const core::access::Caller& caller,
                                                 const std::filesystem::path& path, const ReadOptions& options,
                                                 const ImportPlan& plan, const ImportNote& note) {
  auto source = open_source(path, options);
  if (!source) return std::unexpected(std::move(source.error()));
  auto preview = run_preview(*source);
  if (!preview) return std::unexpected(std::move(preview.error()));
  if (!plan.into) return fill_new_table(target, caller, plan, path, *preview, *source, note);
  auto table = describe_into_table(target, caller, *plan.into);
  if (!table) return std::unexpected(std::move(table.error()));
  auto checked_plan = check_plan_against_table(*table, plan);
  if (!checked_plan) return std::unexpected(std::move(checked_plan.error()));
  auto widenings = plan_widenings(caller, plan, *source, *checked_plan);
  if (!widenings) return std::unexpected(std::move(widenings.error()));
  const TablePlan table_plan = apply_widenings(*checked_plan, *widenings);
  if (!plan.update) {
    // Measured before any field is widened, batch by batch, without keeping the rows; the same
    // reading finds a file that cannot be read before a widening changes the table.
    if (target.request_limit() || !widenings->empty()) {
      ImportSize size(target, table_plan);
      auto measured = stream_source_rows(*source, table_plan.types, [&](SourceRows& batch) -> ImportResult<void> {
        size.add(batch);
        return {};
      });
      if (!measured) return std::unexpected(std::move(measured.error()));
      if (auto stops = size.stops(); !stops.empty()) return std::unexpected(stopping(stops.front()));
    }
    auto widened = apply_widening_steps(target, caller, table_plan, *widenings, Wrapper::nothing_added);
    if (!widened) return std::unexpected(std::move(widened.error()));
    return add_rows_to_table(target, caller, table_plan, *preview, *source, *widened);
  }
  const ReadRows read = [&](const RowBatchSink& sink) { return stream_source_rows(*source, table_plan.types, sink); };
  auto prepared = prepare_update(target, caller, table_plan, *plan.update, read);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto widened = apply_widening_steps(target, caller, table_plan, *widenings, Wrapper::nothing_changed);
  if (!widened) return std::unexpected(std::move(widened.error()));
  return apply_update(target, caller, table_plan, *plan.update, *preview, read, *prepared, *widened);
}

}  // namespace velk::import
