// The import commands: choosing a source, then its preview, check and run, each only for a path
// the person chose in this run.
#include <filesystem>

#include "import/run/import_run.hpp"
#include "import/open/folder_scan.hpp"
#include "shell/commands/window_handlers.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

// The refusal in the import's words; a library's own words on the fault go to the journal only.
std::unexpected<Refusal> import_failure(CallContext& call, const import::ImportError& error) {
  const std::string detail = import::import_error_detail(error);
  if (!detail.empty())
    call.shell.windows().journal("import refused: " + import::import_error_text(error) + " (" + detail + ")");
  return refused(import::import_error_reply(error));
}

template <class T>
Answer<T> record_arg(CallContext& call, std::string_view command, std::string_view argument) {
  auto read = core::json::from_parsed_value<T>(call.args.value(argument));
  if (!read) return refused(invalid_args_text(command, argument, read.error().text()));
  return std::move(*read);
}

// The path, options and plan of a check or a run, once the path is known to be granted.
struct ImportCall {
  std::string path;
  import::ReadOptions options;
  import::ImportPlan plan;
};

Answer<ImportCall> import_call(CallContext& call, std::string_view command) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_import(path)) return refused(ungranted_path_message(path));
  auto options = record_arg<import::ReadOptions>(call, command, "options");
  if (!options) return std::unexpected(std::move(options.error()));
  auto plan = record_arg<import::ImportPlan>(call, command, "plan");
  if (!plan) return std::unexpected(std::move(plan.error()));
  return ImportCall{path, std::move(*options), std::move(*plan)};
}

// Every table of a scanned folder may be imported, and nothing else.
void grant_tables(CallContext& call, const import::FolderScan& scan) {
  std::vector<std::string> paths;
  for (const auto& table : scan.tables) paths.push_back(core::json::path_of_text(table.path));
  call.shell.windows().grant_import(std::move(paths));
}

}  // namespace

Answer<window_rows::MaybeFolderScan> handle_choose_import_folder(CallContext& call) {
  DialogRequest request;
  request.kind = DialogKind::folder;
  const std::optional<fs::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  auto scan = import::scan_approach_folder(*picked);
  if (!scan) return import_failure(call, scan.error());
  grant_tables(call, *scan);
  return std::move(*scan);
}

Answer<std::optional<std::string>> handle_choose_import_file(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::open_file;
  request.filters.push_back(
      {words.data_files, {"csv", "tsv", "txt", "dbf", "xlsx", "xlsm", "xlsb", "xls", "ods", "mdb", "accdb"}});
  request.filters.push_back({words.all_files, {"*"}});
  const std::optional<fs::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  call.shell.windows().grant_import({picked->native()});
  return core::json::path_text(picked->native());
}

Answer<window_rows::TypedImport> handle_confirm_typed_import(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  const std::string path = call.args.path("path");
  const bool folder = import::is_folder(path);
  std::string message = folder ? words.import_folder_question : words.import_question;
  const std::string shown = core::value::display_path(path);
  for (std::size_t at = message.find("{path}"); at != std::string::npos;
       at = message.find("{path}", at + shown.size())) {
    message.replace(at, 6, shown);
  }
  if (!call.shell.host().ask({words.import_title, message, words.import_, words.cancel, fs::path(path), folder}))
    return window_rows::TypedImport{import::write_typed_import_answer(false)};
  if (folder) {
    auto scan = import::scan_approach_folder(path);
    if (!scan) return import_failure(call, scan.error());
    grant_tables(call, *scan);
    return window_rows::TypedImport{import::write_typed_import_answer(std::move(*scan))};
  }
  call.shell.windows().grant_import({path});
  return window_rows::TypedImport{import::write_typed_import_answer(true)};
}

Answer<import::ImportPreview> handle_preview_import(CallContext& call) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_import(path)) return refused(ungranted_path_message(path));
  auto options = record_arg<import::ReadOptions>(call, "preview_import", "options");
  if (!options) return std::unexpected(std::move(options.error()));
  auto preview = import::preview_import(path, *options);
  if (!preview) return import_failure(call, preview.error());
  return std::move(*preview);
}

Answer<import::ImportCheck> handle_check_import(CallContext& call) {
  auto args = import_call(call, "check_import");
  if (!args) return std::unexpected(std::move(args.error()));
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return refused(window_closed_text);
  auto check = desk->check_import(args->path, args->options, args->plan);
  if (!check) return import_failure(call, check.error());
  return std::move(*check);
}

Answer<import::ImportOutcome> handle_run_import(CallContext& call) {
  auto args = import_call(call, "run_import");
  if (!args) return std::unexpected(std::move(args.error()));
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return refused(window_closed_text);
  auto outcome = desk->run_import(args->path, args->options, args->plan);
  if (!outcome) return import_failure(call, outcome.error());
  return std::move(*outcome);
}

}  // namespace velk::shell
