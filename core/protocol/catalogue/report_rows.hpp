// The commands of reports and the pins of reports, one row each, in the columns core/protocol/command_columns.hpp
// names; core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes
// this list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/report/report_args.hpp"

// clang-format off
#define VELK_REPORT_COMMANDS(X) \
  VELK_COMMAND(X, list_reports, number(58), variant(ListReports), args(NoArgs), \
               answer(reports), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(reports)), handler(handle_list_reports)) \
  VELK_COMMAND(X, save_report, number(59), variant(SaveReport), args(SaveReportArgs), \
               answer(report), rights(table_change), notice(none), since(v1_4_1), \
               desk(again_if_visible), formula(none), snapshot(none), finds(report), \
               page(call(saveReport, report, folder, rename_from = null)), handler(handle_save_report)) \
  VELK_COMMAND(X, delete_report, number(60), variant(DeleteReport), args(DeleteReportArgs), \
               answer(done), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteReport, name)), handler(handle_delete_report)) \
  VELK_COMMAND(X, run_report, number(61), variant(RunReport), args(RunReportArgs), \
               answer(ran), rights(table_read), notice(none), since(v1_4_1), \
               desk(again_if_visible), formula(none), snapshot(run), finds(found_and_report), \
               page(by_hand), handler(handle_run_report)) \
  VELK_COMMAND(X, list_pins, number(63), variant(ListPins), args(NoArgs), \
               answer(pins), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(pins)), handler(handle_list_pins)) \
  VELK_COMMAND(X, pin_report, number(64), variant(PinReport), args(ReportNameArgs), \
               answer(pins), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(pinReport, name)), handler(handle_pin_report)) \
  VELK_COMMAND(X, unpin_report, number(65), variant(UnpinReport), args(ReportNameArgs), \
               answer(pins), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(unpinReport, name)), handler(handle_unpin_report))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_REPORT_COMMANDS)
}  // namespace velk::core::protocol
