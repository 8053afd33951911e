// The columns of a command's row, each written with its name, so that a row says what each of its
// facts is where it is written:
//
//   VELK_COMMAND(X, save_find, number(41), variant(SaveFind), args(SaveFindArgs),
//                answer(done), rights(table_change), notice(none), since(v1_4_1),
//                desk(again_if_visible), formula(none), snapshot(none), finds(saved),
//                page(call(saveFind, table, name, find, rename_from = null)), handler(handle_save_find))
//
// VELK_COMMAND takes the names off and hands the row to X in the columns' order, so the tables that
// expand the rows (core/protocol/command_catalogue.hpp joins them) read the columns by place. A column
// written under another column's name, or out of order, is left as VELK_COLUMN_<column>_<name>(...),
// which names nothing and fails to compile; a column left out fails as a wrong count of arguments.
//
//   name     the wire name (the one column without a name: the row is the command's);
//   number   the kind's number, its index in every table by kind: a new command takes the next
//            free one, command_kind_count (checked in the catalogue);
//   variant  the name used in refusal texts;
//   args     the argument record;
//   answer   the ResponseKind a success answers with;
//   rights   the rights class, from which the maintenance hold, the daily purge and the checkpoint
//            follow (core/engine/rows/command_table.hpp);
//   notice   what the frame publishes after success (none, schema_changed, people_changed);
//            handlers publish their own row, lock, maintenance and rename notices;
//   since    the version that brought the command: an older host is never sent it
//            (core/compat/minimum_host_version.cpp adds what its members ask beyond that);
//   desk     whether a desk's request is read a second time for the older-desk checks: none,
//            again, or again_if_visible (only when the caller may read the command's table);
//   formula  table: the command compiles a formula over its arguments' `table` that is worked out
//            for everybody, so a variable named in it is refused; none otherwise;
//   snapshot one(reader): the command reads records and nothing else, in one read transaction, and is
//            served beside the engine's lock on a read lane by reader (core/engine/handlers/records/read_handlers.hpp),
//            which reads it at the lane's snapshot; run: one read transaction for a run that may read a
//            whole table (a report, a query, an export), read at that transaction's state with the
//            engine's lock let go when its table is large; none otherwise;
//   finds    the finds its arguments carry: none, find (an optional `find`), saved (the find being
//            stored), query (its query's find), report (its report's own), found_and_report (its
//            `found` set, then its report's own);
//   page     the page's named call of the command: call(name, member, member = default, ...) prints
//            one whose parameters are those members in that order; by_hand: the page's client
//            writes its own, for a call that does more than send its arguments; none: the page
//            sends it with `call('<name>', args)`;
//   handler  the function that runs it.
#pragma once

// clang-format off
#define VELK_COMMAND(X, name, number, variant, args, answer, rights, notice, since, desk, formula, snapshot, finds, \
                     page, handler) \
  VELK_COMMAND_IN_PLACE(X, name, VELK_COLUMN_number_##number, VELK_COLUMN_variant_##variant, \
                        VELK_COLUMN_args_##args, VELK_COLUMN_answer_##answer, VELK_COLUMN_rights_##rights, \
                        VELK_COLUMN_notice_##notice, VELK_COLUMN_since_##since, VELK_COLUMN_desk_##desk, \
                        VELK_COLUMN_formula_##formula, VELK_COLUMN_snapshot_##snapshot, VELK_COLUMN_finds_##finds, \
                        VELK_COLUMN_page_##page, VELK_COLUMN_handler_##handler)
// The columns are taken out of their names before X sees them, so an X that spells a column (the page
// column, say) gets it as the row wrote it inside the name.
#define VELK_COMMAND_IN_PLACE(X, ...) X(__VA_ARGS__)
// clang-format on

#define VELK_COLUMN_number_number(written) written
#define VELK_COLUMN_variant_variant(written) written
#define VELK_COLUMN_args_args(written) written
#define VELK_COLUMN_answer_answer(written) written
#define VELK_COLUMN_rights_rights(written) written
#define VELK_COLUMN_notice_notice(written) written
#define VELK_COLUMN_since_since(written) written
#define VELK_COLUMN_desk_desk(written) written
#define VELK_COLUMN_formula_formula(written) written
#define VELK_COLUMN_snapshot_snapshot(written) written
#define VELK_COLUMN_finds_finds(written) written
#define VELK_COLUMN_page_page(written) written
#define VELK_COLUMN_handler_handler(written) written
