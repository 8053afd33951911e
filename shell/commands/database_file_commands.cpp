// The database file commands: choosing, opening and creating files, a second window, the recent
// list, the start notice and the open database's record.
#include <glib.h>

#include "core/json/tree.hpp"
#include "core/value/command_error_json.hpp"
#include "shell/commands/handlers.hpp"
#include "shell/path_text.hpp"

namespace velk::shell {
namespace {

// A record as the page's JSON value; a path that is not valid Unicode fails the writer.
template <class T>
Json record_json(const T& record) {
  auto tree = core::json::to_tree(record);
  return tree ? std::move(*tree) : Json(tree.error().text());
}

Json command_error_json(const core::CommandError& error) { return command_error_tree(error); }

// The refusal of a window's open, with the other window brought forward when one holds the file.
Reply refused(CallContext& call, const app::WindowError& error) {
  if (const auto* other = std::get_if<app::window_error::OpenInAnotherWindow>(&error); other && !other->label.empty())
    call.shell.host().bring_forward(other->label);
  return Reply::reject(command_error_json(app::open_error_reply(error)));
}

Reply opened(CallContext& call, const OpenAnswer& answer) {
  if (!answer) return refused(call, answer.error());
  return Reply::resolve(record_json(*answer));
}

std::optional<std::filesystem::path> documents_folder() {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (folder == nullptr) return std::nullopt;
  return std::filesystem::path(folder);
}

Reply pick_database(CallContext& call, DialogRequest request) {
  request.folder = documents_folder();
  const auto picked = call.shell.host().run_file_dialog(request);
  // A database path needs no grant: opening it makes its own checks.
  if (!picked || picked->empty()) return Reply::resolve();
  return Reply::resolve(path_text(*picked));
}

Reply recent_list(CallContext& call, bool for_links) {
  Json list = Json::array();
  for (const app::RecentDatabase& entry : call.shell.windows().recent_databases(call.label, for_links))
    list.push_back(record_json(entry));
  return Reply::resolve(std::move(list));
}

}  // namespace

Reply handle_choose_database_to_open(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::open_file;
  request.filters.push_back({words.database_files, {"vlk"}});
  request.filters.push_back({words.all_files, {"*"}});
  return pick_database(call, std::move(request));
}

Reply handle_choose_database_to_create(CallContext& call) {
  const ShellWords words = call.shell.words().snapshot();
  DialogRequest request;
  request.kind = DialogKind::save_file;
  request.filters.push_back({words.database_files, {"vlk"}});
  request.file_name = call.args.text("suggested");  // exactly as the page built it
  return pick_database(call, std::move(request));
}

Reply handle_open_database(CallContext& call) {
  return opened(call, call.shell.windows().open_database(
                          call.label, app::OpenRequest{call.args.text("path"), call.args.optional_text("create_as")}));
}

Reply handle_create_database(CallContext& call) {
  return opened(call,
                call.shell.windows().create_database(call.label, call.args.text("path"), call.args.text("display_name")));
}

Reply handle_open_in_new_window(CallContext& call) {
  auto answer = call.shell.windows().open_in_new_window(call.label, call.args.text("path"));
  if (!answer) return refused(call, answer.error());
  if (!*answer) return Reply::resolve();  // the calling window has it open already
  const OpenedWindow& window = **answer;
  if (auto built = call.shell.open_window(window.label, "Velkora | " + window.report.display_name); !built) {
    call.shell.windows().remove_window(window.label);
    return Reply::reject(
        command_error_json(core::CommandError::internal("a new window could not be opened: " + built.error())));
  }
  return Reply::resolve(record_json(window.report));
}

Reply handle_recent_databases(CallContext& call) { return recent_list(call, false); }

Reply handle_recent_databases_for_links(CallContext& call) { return recent_list(call, true); }

Reply handle_forget_recent_database(CallContext& call) {
  if (auto forgotten = call.shell.windows().forget_recent_database(call.label, call.args.text("path")); !forgotten)
    return Reply::reject(forgotten.error());
  return Reply::resolve();
}

Reply handle_start_notice(CallContext& call) {
  auto notice = call.shell.windows().start_notice(call.label);
  return Reply::resolve(notice ? record_json(*notice) : Json());
}

Reply handle_open_report(CallContext& call) {
  auto report = call.shell.windows().open_report(call.label);
  return Reply::resolve(report ? record_json(*report) : Json());
}

}  // namespace velk::shell
