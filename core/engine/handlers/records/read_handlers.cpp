// The reading and export handlers; the read gate ran before them. Every find is judged against
// the caller's sight before a record is read, whichever of them sends it.
#include "core/engine/handlers/records/read_handlers.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/data/csv/csv_export.hpp"
#include "core/data/found_orders/reader_at_state.hpp"
#include "core/data/reading/read_snapshot.hpp"
#include "core/data/reading/records_by_id.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/data/reading/shown_versions.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/rows/command_gates.hpp"
#include "core/engine/sight/find_sources.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/aside/lock_aside.hpp"
#include "core/engine/aside/run_aside.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/schema/tables/sort_index.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

const Find& find_or_all(const std::optional<Find>& find) {
  static const Find every_record{};
  return find ? *find : every_record;
}

CommandError locate_refusal(ReadPlace place, std::string_view table, std::int64_t id, const LocateOutcome& outcome,
                            bool narrowed) {
  const std::string shown = table_display_name(place, table);
  const std::string id_text = fmt::format("{}", id);
  if (std::holds_alternative<locate::NotTheOne>(outcome)) {
    return CommandError::invalid(fmt::format("Record {} in '{}' isn't the one this link was made for: it was added "
                                             "later, or in another copy of this file.",
                                             id_text, shown))
        .with_said(said("record.notTheOne", {{"id", id_text}, {"table", shown}}));
  }
  // A caller whose role narrows the table learns neither whether the record exists nor whether it was deleted.
  if (narrowed) {
    return CommandError::invalid(fmt::format("There is no record {} in '{}' that you can see.", id_text, shown))
        .with_said(said("record.noneInSight", {{"id", id_text}, {"table", shown}}));
  }
  if (const auto* missing = std::get_if<locate::Missing>(&outcome); missing && missing->given_out) {
    return CommandError::not_found(fmt::format("record {} in '{}' any more — it has been deleted", id_text, shown))
        .with_said(said("record.deleted", {{"id", id_text}, {"table", shown}}));
  }
  return CommandError::not_found(fmt::format("record {} in '{}'", id_text, shown))
      .with_said(said("record.none", {{"id", id_text}, {"table", shown}}));
}

// The page as the caller's sight is shown it (core/data/reading/shown_versions.hpp).
Answer shown_page(ReadPlace place, std::string_view table, const Sight& sight,
                  velk::Expected<RowPage, CoreError> page) {
  if (!page) return std::unexpected(to_command_error(page.error()));
  if (auto shown = show_page_versions(place.db, table, sight_key(sight.hidden), *page, &place.memo.statements());
      !shown) {
    return std::unexpected(to_command_error(shown.error()));
  }
  return Response::make<ResponseKind::rows>(std::move(*page));
}

}  // namespace

Answer handle_query_rows(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::query_rows>();
  auto sight = sight_for_find(engine, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  const Connection& db = engine.database.connection;
  auto start = [&](AsideReadings asides) {
    asides.lay_out = args.written_at_once;
    return start_row_page(db, args.table, find_or_all(args.find), args.sort, args.offset, args.limit, *sight,
                          engine.read_memo, asides);
  };
  auto reading = start({.counts = true, .edges = true, .early = args.early, .stretches = true});
  if (!reading) return std::unexpected(to_command_error(reading.error()));
  // Counts of a large table, and the stretch at either end of an order SQLite sorts, are made beside
  // the lock, at the state the page began in, and kept when the file is still in that state once
  // the lock is taken again; the page is then read as ever, in a read snapshot and turn of its own,
  // the frame's having ended when the lock was let go.
  std::optional<ReadSnapshot> again;
  std::optional<MemoTurn> turn;
  // Makes what `make` makes beside the lock on a reader at the page's state, then keeps it with
  // `keep` if the file stayed so; else the page is gated and sighted again at the file's new state.
  auto aside = [&](auto make, auto keep) -> velk::Expected<void, CommandError> {
    const std::optional<DatabaseMark> began = engine.read_memo.mark();
    auto reader = open_at_state(db, engine.read_memo.limits().aside_opening);
    if (!reader) return {};
    auto made = wait_with_lock_let_go(engine, [&] { return make(*reader); });
    turn.reset();
    again.reset();
    again.emplace(db, engine.read_memo);
    turn.emplace(engine.read_memo);
    const bool refreshed = engine.read_memo.refresh(db);
    if (refreshed && engine.read_memo.mark() == began) {
      if (made) keep(*made);
      return {};
    }
    // The file moved while the lock was let go, and with it perhaps the caller's standing or
    // sight: the page is read at the new state, so it is gated and sighted at that state too.
    if (auto gate = gate_remote_request(engine, caller, c); !gate) return std::unexpected(gate.error());
    sight = sight_for_find(engine, caller, args.table, args.find);
    if (!sight) return std::unexpected(sight.error());
    return {};
  };
  if (const auto* counts = std::get_if<CountsAside>(&*reading)) {
    auto made = aside([&](const Connection& reader) { return make_counts(reader, *counts); },
                      [&](const std::vector<std::uint64_t>& got) { keep_counts(engine.read_memo, *counts, got); });
    if (!made) return std::unexpected(made.error());
    reading = start({.counts = false, .edges = true, .early = args.early, .stretches = true});
    if (!reading) return std::unexpected(to_command_error(reading.error()));
  }
  // The bounded sort of a first look or of the jump to the end walks every found record, however
  // few it keeps, so it too is read beside the lock.
  if (const auto* edge = std::get_if<EdgeAside>(&*reading)) {
    const std::function<void()> pause = engine.read_memo.limits().aside_pause;
    auto made = aside(
        [&](const Connection& reader) {
          if (pause) pause();
          return read_edge_in_parts(reader, edge->edge, engine.read_memo.limits());
        },
        [&](const std::vector<std::int64_t>& ids) { keep_edge(engine.read_memo, edge->edge, ids); });
    if (!made) return std::unexpected(made.error());
    reading = start({.early = args.early});
    if (!reading) return std::unexpected(to_command_error(reading.error()));
  }
  // So is the walk of an index to a deep place of a large table, however few records it keeps.
  if (const auto* stretch = std::get_if<StretchAside>(&*reading)) {
    const std::function<void()> pause = engine.read_memo.limits().aside_pause;
    auto made = aside(
        [&](const Connection& reader) {
          if (pause) pause();
          return read_stretch(reader, stretch->stretch, nullptr);
        },
        [&](const std::vector<std::int64_t>& ids) { keep_stretch(engine.read_memo, stretch->stretch, ids); });
    if (!made) return std::unexpected(made.error());
    reading = start({.early = args.early});
    if (!reading) return std::unexpected(to_command_error(reading.error()));
  }
  // A deep page whose order is still being read waits for it with the lock let go, and reads its
  // records at the state its counts were read in.
  if (auto* pending = std::get_if<PendingPage>(&*reading)) {
    auto page = wait_with_lock_let_go(engine, [&] { return finish_row_page(std::move(*pending)); });
    return shown_page(engine, args.table, sight->sight, std::move(page));
  }
  return shown_page(engine, args.table, sight->sight, std::get<RowPage>(std::move(*reading)));
}

Answer rows_at(ReadPlace place, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::query_rows>();
  auto sight = sight_for_find(place, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  return shown_page(place, args.table, sight->sight,
                    read_row_page(place.db, args.table, find_or_all(args.find), args.sort, args.offset, args.limit,
                                  *sight, &place.memo));
}

Answer found_ids_at(ReadPlace place, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::found_ids>();
  auto sight = sight_for_find(place, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  return answer_with(
      list_found_ids(place.db, args.table, find_or_all(args.find), args.sort, *sight, most_found_ids, &place.memo),
      [](std::vector<std::int64_t> ids) { return Response::make<ResponseKind::ids>(std::move(ids)); });
}

Answer located_at(ReadPlace place, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::locate_record>();
  auto sight = sight_for_find(place, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  auto outcome =
      locate_in_found(place.db, args.table, args.id, find_or_all(args.find), args.sort, *sight, args.made, &place.memo);
  if (!outcome) return std::unexpected(to_command_error(outcome.error()));
  if (const auto* in = std::get_if<locate::InFound>(&*outcome)) {
    return Response::make<ResponseKind::located>(Located{in->place});
  }
  return std::unexpected(locate_refusal(place, args.table, args.id, *outcome, sight->sight.row_filter.has_value()));
}

namespace {

// Found ids and a record's place on a large table that read the found set's whole order, not kept,
// read beside the lock like every long reading, on a reader at the request's state with a memo of
// its own, so every other request (a save among them) is answered meanwhile. Where the order is kept,
// or the table is small, they are answered under the lock as ever.
Answer beside_lock_unless_kept(Engine& engine, const Caller& caller, const Command& c, std::string_view table,
                               const std::optional<Find>& find, const std::vector<SortKey>& sort, bool for_place,
                               Answer (*at)(ReadPlace, const Caller&, const Command&)) {
  if (sort.empty() || !run_goes_aside(engine, table)) return at(engine, caller, c);
  auto sight = sight_for_find(engine, caller, table, find);
  if (!sight) return std::unexpected(sight.error());
  auto unkept = reads_whole_order(engine.database.connection, table, find_or_all(find), sort, *sight, engine.read_memo,
                                  for_place);
  if (!unkept) return std::unexpected(to_command_error(unkept.error()));
  if (!*unkept) return at(engine, caller, c);
  return run_beside_lock(engine, table, [&](const Connection& db) -> Answer {
    if (&db == &engine.database.connection) return at(engine, caller, c);
    ReadMemo own(engine.read_memo.limits());
    return at(ReadPlace(db, own), caller, c);
  });
}

}  // namespace

Answer handle_found_ids(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::found_ids>();
  return beside_lock_unless_kept(engine, caller, c, args.table, args.find, args.sort, false, found_ids_at);
}

Answer handle_locate_record(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::locate_record>();
  return beside_lock_unless_kept(engine, caller, c, args.table, args.find, args.sort, true, located_at);
}

Answer handle_export_csv(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::export_csv>();
  // The file would land on the computer that holds the database, not on the asker's own; only
  // this computer's window has full rights, so every request from a desk is refused here.
  if (!caller.full_rights) {
    return std::unexpected(
        denied_error("write a file on the computer that holds the database — export from your own "
                     "desk writes it on your own computer",
                     said("denied.exportAtHost")));
  }
  auto sight = sight_for_find(engine, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  const CsvRequest request{args.table, find_or_all(args.find), args.sort, args.columns};
  const std::filesystem::path database = engine.database.path;
  return answer_with(
      run_beside_lock(engine, args.table,
                      [&](const Connection& db) { return export_csv(db, database, request, args.path, *sight); }),
      [](std::uint64_t records) { return Response::make<ResponseKind::exported>(Exported{records}); });
}

Answer handle_export_csv_text(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::export_csv_text>();
  auto sight = sight_for_find(engine, caller, args.table, args.find);
  if (!sight) return std::unexpected(sight.error());
  const CsvRequest request{args.table, find_or_all(args.find), args.sort, args.columns};
  auto exported = run_beside_lock(engine, args.table,
                                  [&](const Connection& db) { return export_csv_as_text(db, request, *sight); });
  return answer_with(std::move(exported), [](CsvTextExport out) {
    return Response::make<ResponseKind::csv_text>(CsvText{std::move(out.text), out.records});
  });
}

Answer handle_read_records(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::read_records>();
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(sight.error());
  auto records = read_records_by_id(engine.database.connection, args.table, args.ids, *sight);
  if (!records) return std::unexpected(to_command_error(records.error()));
  if (auto shown = show_versions(engine.database.connection, args.table, sight_key(sight->hidden), records->rows,
                                 &engine.read_memo.statements());
      !shown) {
    return std::unexpected(to_command_error(shown.error()));
  }
  return Response::make<ResponseKind::records>(std::move(*records));
}

Answer handle_ensure_sort_index(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::ensure_sort_index>();
  if (auto made = make_sort_index(engine.database.connection, args.table, args.field); !made) {
    return std::unexpected(to_command_error(made.error()));
  }
  return Response::make<ResponseKind::done>();
}

}  // namespace velk::core::engine
