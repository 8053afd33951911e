// The commands of reports and the pins of reports, one row each, in the columns
// core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of these kinds
// includes this list, not the whole catalogue, so that a command added to another area does not compile it
// again.
#pragma once

#include "core/protocol/command_kind.hpp"
#include "core/report/report_args.hpp"

// clang-format off
#define VELK_REPORT_COMMANDS(X) \
  X(list_reports, 58, ListReports, NoArgs, reports, open_read, none, v1_4_1, none, none, none, none, call(reports), handle_list_reports) \
  X(save_report, 59, SaveReport, SaveReportArgs, report, table_change, none, v1_4_1, again_if_visible, none, none, report, call(saveReport, report, folder, rename_from = null), handle_save_report) \
  X(delete_report, 60, DeleteReport, DeleteReportArgs, done, open_write, none, v1_4_1, none, none, none, none, call(deleteReport, name), handle_delete_report) \
  X(run_report, 61, RunReport, RunReportArgs, ran, table_read, none, v1_4_1, again_if_visible, none, run, found_and_report, by_hand, handle_run_report) \
  X(list_pins, 63, ListPins, NoArgs, pins, open_read, none, v1_4_1, none, none, none, none, call(pins), handle_list_pins) \
  X(pin_report, 64, PinReport, ReportNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(pinReport, name), handle_pin_report) \
  X(unpin_report, 65, UnpinReport, ReportNameArgs, pins, open_write, none, v1_4_1, none, none, none, none, call(unpinReport, name), handle_unpin_report)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_REPORT_COMMANDS)
}  // namespace velk::core::protocol
