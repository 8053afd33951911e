// `link_kinds`, `add_link_kind`, `remove_link_kind` and `open_link`: the link policy's commands.
#include <gio/gio.h>

#include "app/links/link_policy.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {
namespace {

Answer<app::LinkKinds> answer(velk::Expected<app::LinkKinds, std::string> kinds) {
  if (!kinds) return refused(kinds.error());
  return std::move(*kinds);
}

}  // namespace

Answer<app::LinkKinds> handle_link_kinds(CallContext& call) {
  return app::link_kinds_of({call.shell.link_kinds_file()});
}

Answer<app::LinkKinds> handle_add_link_kind(CallContext& call) {
  return answer(app::add_link_kind_entry({call.shell.link_kinds_file()}, call.args.text("name"), journal_note(call)));
}

Answer<app::LinkKinds> handle_remove_link_kind(CallContext& call) {
  return answer(
      app::remove_link_kind_entry({call.shell.link_kinds_file()}, call.args.text("name"), journal_note(call)));
}

Answer<Nothing> handle_open_link(CallContext& call) {
  app::SystemOpener opener{[&call](const std::string& url) { return call.shell.host().open_with_system(url); },
                           [&call](const std::filesystem::path& file) -> velk::Expected<void, std::string> {
                             gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
                             if (uri == nullptr)
                               return std::unexpected(file.string() + " is not a path on this computer");
                             std::string text(uri);
                             g_free(uri);
                             return call.shell.host().open_with_system(text);
                           }};
  std::vector<std::string> added = app::link_kinds_of({call.shell.link_kinds_file()}).added;
  if (auto opened = app::open_link(call.args.text("url"), added, opener, journal_note(call)); !opened)
    return refused(opened.error());
  return Nothing{};
}

}  // namespace velk::shell
