// `choose_web_page`, `choose_web_template`, `save_web_page` and `web_page_saved_to`: a report's
// web page, written only where the person picked it on this computer.
#include "app/links/link_policy.hpp"
#include "app/web_pages/web_pages_file.hpp"
#include "shell/commands/file_dialogs.hpp"
#include "shell/commands/window_handlers.hpp"
#include "core/json/path_text.hpp"

namespace velk::shell {
namespace {

app::WebPagesFile web_pages_of(CallContext& call) { return {call.shell.web_pages_file()}; }

app::WebPageKey key_of(CallContext& call, std::string_view report) {
  return app::web_page_key(call.desk->web_page_database(), report);
}

// The picked path as the page carries it (core/json/path_text.hpp), or none when the person cancelled.
std::optional<std::string> pick(CallContext& call, DialogKind kind, std::string_view suggested) {
  DialogRequest request = dialog_from_suggestion(kind, suggested);
  request.filters.push_back({call.shell.words().snapshot().web_pages, {"html", "htm"}});
  const std::optional<std::filesystem::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  return core::json::path_text(picked->native());
}

}  // namespace

Answer<std::optional<std::string>> handle_choose_web_page(CallContext& call) {
  std::optional<std::string> picked = pick(call, DialogKind::save_file, call.args.text("suggested"));
  if (!picked) return std::nullopt;
  app::remember_web_page_choice(web_pages_of(call), key_of(call, call.args.text("report")), *picked,
                                journal_note(call));
  return picked;
}

Answer<std::optional<std::string>> handle_choose_web_template(CallContext& call) {
  std::optional<std::string> picked =
      pick(call, DialogKind::open_file, call.args.optional_text("suggested").value_or(""));
  if (!picked) return std::nullopt;
  std::optional<app::WebPageKey> key;
  if (auto report = call.args.optional_text("report")) key = key_of(call, *report);
  app::remember_template(web_pages_of(call), key, *picked, journal_note(call));
  return picked;
}

Answer<app::SavedWebPage> handle_save_web_page(CallContext& call) {
  auto page = core::json::from_parsed_value<app::WebPage>(call.args.value("page"));
  if (!page) return refused(invalid_args_text("save_web_page", "page", page.error().text()));
  const std::vector<std::string> added = app::link_kinds_of({call.shell.link_kinds_file()}).added;
  auto saved =
      app::save_web_page_file(*page, call.args.optional_text("template"), call.args.text("path"), web_pages_of(call),
                              added, key_of(call, call.args.text("report")), journal_note(call));
  if (!saved) return refused_with(saved.error());
  return std::move(*saved);
}

Answer<std::optional<std::string>> handle_web_page_saved_to(CallContext& call) {
  std::optional<std::string> path =
      app::web_page_saved_path(web_pages_of(call), key_of(call, call.args.text("report")));
  return path;
}

}  // namespace velk::shell
