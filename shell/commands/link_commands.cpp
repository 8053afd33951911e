// `link_kinds`, `add_link_kind`, `remove_link_kind` and `open_link`: the link policy's commands.
#include <gio/gio.h>

#include "app/link_policy.hpp"
#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

Json link_kinds_json(const app::LinkKinds& kinds) {
  return Json{{"built_in", kinds.built_in}, {"added", kinds.added}, {"never", kinds.never}, {"ignored", kinds.ignored}};
}

Reply answer(const std::expected<app::LinkKinds, std::string>& kinds) {
  if (!kinds) return Reply::reject(kinds.error());
  return Reply::resolve(link_kinds_json(*kinds));
}

}  // namespace

Reply handle_link_kinds(CallContext& call) {
  return Reply::resolve(link_kinds_json(app::link_kinds_of({call.shell.link_kinds_file()})));
}

Reply handle_add_link_kind(CallContext& call) {
  return answer(app::add_link_kind_entry({call.shell.link_kinds_file()}, call.args.text("name"), journal_note(call)));
}

Reply handle_remove_link_kind(CallContext& call) {
  return answer(app::remove_link_kind_entry({call.shell.link_kinds_file()}, call.args.text("name"), journal_note(call)));
}

Reply handle_open_link(CallContext& call) {
  app::SystemOpener opener{
      [&call](const std::string& url) { return call.shell.host().open_with_system(url); },
      [&call](const std::filesystem::path& file) -> std::expected<void, std::string> {
        gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        if (uri == nullptr) return std::unexpected(file.string() + " is not a path on this computer");
        std::string text(uri);
        g_free(uri);
        return call.shell.host().open_with_system(text);
      }};
  std::vector<std::string> added = app::link_kinds_of({call.shell.link_kinds_file()}).added;
  if (auto opened = app::open_link(call.args.text("url"), added, opener, journal_note(call)); !opened)
    return Reply::reject(opened.error());
  return Reply::resolve();
}

}  // namespace velk::shell
