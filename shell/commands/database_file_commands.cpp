// The database file commands: choosing, opening and creating files, a second window, the recent
// list, the start notice and the open database's record.
#include <glib.h>

#include "shell/commands/window_handlers.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::shell {
namespace {

// The refusal of a window's open, with the other window brought forward when one holds the file.
std::unexpected<Refusal> refused_open(CallContext& call, const app::WindowError& error) {
  if (const auto* other = std::get_if<app::window_error::OpenInAnotherWindow>(&error); other && !other->label.empty())
    call.shell.host().bring_forward(other->label);
  return refused(app::open_error_reply(error));
}

// A database this run has opened may be opened again, from any window, without a new pick.
Answer<app::OpenReport> opened(CallContext& call, OpenAnswer answer, const std::string& path) {
  if (!answer) return refused_open(call, answer.error());
  call.shell.windows().grant_open(path);
  return std::move(*answer);
}

std::optional<std::filesystem::path> documents_folder() {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (folder == nullptr) return std::nullopt;
  return std::filesystem::path(folder);
}

Answer<std::optional<std::string>> pick_database(CallContext& call, DialogRequest request) {
  if (!request.folder) request.folder = documents_folder();
  const auto picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  return core::json::path_text(picked->native());
}

// Where there is neither a file nor a staged restore, opening answers that no database is there
// before it writes anything, so a typed path may be tried: the page then offers the save dialog.
bool nothing_to_open_at(const std::string& path) {
  std::error_code ec;
  return !std::filesystem::exists(path, ec) && !ec &&
         !std::filesystem::exists(core::backup::restore_marker_path(path), ec) && !ec;
}

}  // namespace

Answer<std::optional<std::string>> handle_choose_database_to_open(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::open_file;
  request.filters.push_back({words.database_files, {"vlk"}});
  request.filters.push_back({words.all_files, {"*"}});
  auto picked = pick_database(call, std::move(request));
  if (picked && *picked) call.shell.windows().grant_open(core::json::path_of_text(**picked));
  return picked;
}

// A path the person typed is theirs once they confirm it in a question of the shell's own, which no script of
// the page can answer; a path where nothing is needs no question, since opening writes nothing there.
Answer<bool> handle_confirm_typed_database(CallContext& call) {
  const std::string path = call.args.path("path");
  if (call.shell.windows().may_open(call.label, path) || nothing_to_open_at(path)) return true;
  const ShellWords words = call.shell.words().snapshot();
  std::string message = words.open_question;
  const std::string shown = core::value::display_path(path);
  for (std::size_t at = message.find("{path}"); at != std::string::npos; at = message.find("{path}", at + shown.size()))
    message.replace(at, 6, shown);
  if (!call.shell.host().ask({words.open_, message, words.open_, words.cancel, std::filesystem::path(path), false}))
    return false;
  call.shell.windows().grant_open(path);
  return true;
}

Answer<std::optional<std::string>> handle_choose_database_to_create(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::save_file;
  request.filters.push_back({words.database_files, {"vlk"}});
  request.file_name = call.args.text("suggested");  // exactly as the page built it
  // A path the person typed opens the dialog in its folder, for them to confirm the place.
  // It may be a path the page was given (a database no longer where it was), so it is read as the
  // page carries a path; the name the dialog proposes reads as text.
  const std::filesystem::path typed(core::json::path_of_text(*request.file_name));
  std::error_code ec;
  if (typed.is_absolute() && typed.has_filename() && std::filesystem::is_directory(typed.parent_path(), ec)) {
    request.folder = typed.parent_path();
    request.file_name = core::value::lossy_utf8(typed.filename().native());
  }
  auto picked = pick_database(call, std::move(request));
  // The chosen path may be made once: a new file is a write like any other.
  if (picked && *picked) call.shell.windows().grant_write(core::json::path_of_text(**picked));
  return picked;
}

Answer<app::OpenReport> handle_open_database(CallContext& call) {
  const std::string path = call.args.path("path");
  std::optional<std::string> create_as = call.args.optional_text("create_as");
  // Making the file when it is missing is a write of a new file, which needs its own pick.
  const bool allowed = call.shell.windows().may_open(call.label, path) ||
                       (create_as ? call.shell.windows().may_write(path) : nothing_to_open_at(path));
  if (!allowed) return refused(ungranted_path_message(path));
  return opened(call, call.shell.windows().open_database(call.label, app::OpenRequest{path, std::move(create_as)}),
                path);
}

Answer<app::OpenReport> handle_create_database(CallContext& call) {
  // A new database and its backups folder are made only where the person chose, or where the
  // command line named; opening an existing file makes its own checks.
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_write(path)) return refused(ungranted_path_message(path));
  return opened(call, call.shell.windows().create_database(call.label, path, call.args.text("display_name")), path);
}

Answer<std::optional<app::OpenReport>> handle_open_in_new_window(CallContext& call) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_open(call.label, path) && !nothing_to_open_at(path))
    return refused(ungranted_path_message(path));
  auto answer = call.shell.windows().open_in_new_window(call.label, path);
  if (!answer) return refused_open(call, answer.error());
  call.shell.windows().grant_open(path);
  if (!*answer) return std::nullopt;  // the calling window has it open already
  const OpenedWindow& window = **answer;
  if (auto built = call.shell.open_window(window.label, "Velkora | " + window.report.display_name); !built) {
    call.shell.windows().remove_window(window.label);
    return refused(core::value::CommandError::internal("a new window could not be opened: " + built.error()));
  }
  return window.report;
}

Answer<std::vector<app::RecentDatabase>> handle_recent_databases(CallContext& call) {
  return call.shell.windows().recent_databases(call.label, false);
}

Answer<std::vector<app::RecentDatabase>> handle_recent_databases_for_links(CallContext& call) {
  return call.shell.windows().recent_databases(call.label, true);
}

Answer<Nothing> handle_forget_recent_database(CallContext& call) {
  if (auto forgotten = call.shell.windows().forget_recent_database(call.label, call.args.path("path")); !forgotten)
    return refused(forgotten.error());
  return Nothing{};
}

Answer<std::optional<app::StartNotice>> handle_start_notice(CallContext& call) {
  return call.shell.windows().start_notice(call.label);
}

Answer<std::optional<app::OpenReport>> handle_open_report(CallContext& call) {
  return call.shell.windows().open_report(call.label);
}

}  // namespace velk::shell
