// The dialogs for exports and templates, and writing and reading the files they grant.
#include <filesystem>

#include "core/value/text/utf8.hpp"
#include "shell/commands/file_dialogs.hpp"
#include "shell/commands/window_handlers.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"
#include "shell/text_files.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

// Shows the dialog and grants the picked path; null when the person cancels.
template <typename Grant>
Answer<std::optional<std::string>> pick(CallContext& call, const DialogRequest& request, Grant grant) {
  const std::optional<fs::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  grant(picked->native());
  return core::json::path_text(picked->native());
}

DialogRequest save_dialog(std::string name, std::string extension, const std::string& suggested) {
  DialogRequest request;
  request.kind = DialogKind::save_file;
  request.filters.push_back({std::move(name), {std::move(extension)}});
  request.file_name = suggested;  // exactly as received
  return request;
}

}  // namespace

DialogRequest dialog_from_suggestion(DialogKind kind, std::string_view suggested) {
  DialogRequest request;
  request.kind = kind;
  // A suggested path may be one the page was given (a database not found where it was), so it is
  // read as the page carries a path; the name the dialog proposes reads as text.
  const fs::path parent = fs::path(core::json::path_of_text(suggested)).parent_path();
  std::error_code ec;
  if (!parent.empty() && fs::is_directory(parent, ec)) request.folder = parent;
  const std::size_t cut = suggested.find_last_of("/\\");
  const std::string_view name =
      core::value::trim_white_space(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  if (!name.empty()) request.file_name = core::value::lossy_utf8(core::json::path_of_text(name));
  return request;
}

Answer<std::optional<std::string>> handle_choose_export_file(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  return pick(call, save_dialog(words.csv_files, "csv", call.args.text("suggested")),
              [&](const std::string& p) { call.shell.windows().grant_write(p); });
}

Answer<std::optional<std::string>> handle_choose_template_to_save(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  return pick(call, save_dialog(words.template_files, "vlkt", call.args.text("suggested")),
              [&](const std::string& p) { call.shell.windows().grant_write(p); });
}

Answer<std::optional<std::string>> handle_choose_template_to_open(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::open_file;
  request.filters.push_back({words.template_files, {"vlkt", "json"}});
  return pick(call, request, [&](const std::string& p) { call.shell.windows().grant_template(p); });
}

Answer<Nothing> handle_write_text_file(CallContext& call) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_write(path)) return refused(ungranted_path_message(path));
  if (auto written = write_text_beside(path, call.args.text("text")); !written) {
    return refused(core::value::display_path(path) + " could not be written: " + written.error());
  }
  return Nothing{};
}

Answer<std::string> handle_read_text_file(CallContext& call) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_read_text_file(path)) return refused(ungranted_path_message(path));
  auto text = read_template_text(path, core::value::display_path(path));
  if (!text) return refused(text.error());
  return std::move(*text);
}

}  // namespace velk::shell
