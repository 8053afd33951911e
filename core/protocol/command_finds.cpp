// finds_of_command: which finds each kind of request carries.
#include "core/protocol/command_finds.hpp"

#include <optional>
#include <variant>

namespace velk::core::protocol {
namespace {

const Find* given(const std::optional<Find>& find) { return find ? &*find : nullptr; }

// A report covers its own find only when its records are the "only" form.
const Find* own_find(const Report& report) {
  const auto* only = std::get_if<records::Only>(&static_cast<const ReportRecords::variant&>(report.records));
  return only != nullptr ? &only->find : nullptr;
}

}  // namespace

CommandFinds finds_of_command(const Command& command) {
  CommandFinds out;
  std::visit(
      [&](const auto& args) {
        using A = std::remove_cvref_t<decltype(args)>;
        if constexpr (std::is_same_v<A, SaveFindArgs>) {
          out.add(&args.find);
        } else if constexpr (std::is_same_v<A, SaveReportArgs>) {
          out.add(own_find(args.report));
        } else if constexpr (std::is_same_v<A, RunReportArgs>) {
          out.add(given(args.found));
          out.add(own_find(args.report));
        } else if constexpr (std::is_same_v<A, RunQueryArgs> || std::is_same_v<A, SaveQueryArgs>) {
          out.add(given(args.query.find));
        } else if constexpr (requires { args.find; }) {
          // export_csv, export_csv_text, query_rows, found_ids, locate_record and fill_field.
          out.add(given(args.find));
        }
      },
      command.all_args());
  return out;
}

}  // namespace velk::core::protocol
