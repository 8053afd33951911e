// Built-in dialog texts and the reading of the page's ShellWords record.
#include "shell/state/shell_words.hpp"

#include <fmt/format.h>

#include <array>

namespace velk::shell {

ShellWords ShellWords::built_in() {
  return {
      .data_files = "Data files",
      .all_files = "All files",
      .csv_files = "CSV",
      .text_files = "Text files",
      .template_files = "Velkora template",
      .database_files = "Velkora files",
      .import_title = "Import",
      .import_question = "Import from this file?\n\n{path}",
      .import_folder_question = "Import the Approach files in this folder?\n\n{path}",
      .import = "Import",
      .cancel = "Cancel",
      .web_pages = "Web pages",
  };
}

std::expected<ShellWords, std::string> read_shell_words(const Json& said) {
  if (!said.is_object()) return std::unexpected(std::string("expected struct ShellWords"));
  ShellWords words = ShellWords::built_in();
  struct Member {
    const char* key;
    std::string ShellWords::*field;
    bool required;
  };
  static constexpr std::array<Member, 12> members{{
      {"dataFiles", &ShellWords::data_files, true},
      {"allFiles", &ShellWords::all_files, true},
      {"csvFiles", &ShellWords::csv_files, true},
      {"textFiles", &ShellWords::text_files, false},
      {"templateFiles", &ShellWords::template_files, true},
      {"databaseFiles", &ShellWords::database_files, true},
      {"importTitle", &ShellWords::import_title, true},
      {"importQuestion", &ShellWords::import_question, true},
      {"importFolderQuestion", &ShellWords::import_folder_question, false},
      {"import", &ShellWords::import, true},
      {"cancel", &ShellWords::cancel, true},
      {"webPages", &ShellWords::web_pages, false},
  }};
  for (const Member& m : members) {
    auto it = said.find(m.key);
    if (it == said.end()) {
      if (m.required) return std::unexpected(fmt::format("missing field `{}` of struct ShellWords", m.key));
      continue;
    }
    if (!it->is_string()) return std::unexpected(fmt::format("field `{}` of struct ShellWords is not text", m.key));
    words.*m.field = it->get<std::string>();
  }
  return words;
}

void Words::replace(ShellWords words) {
  std::scoped_lock hold(lock_);
  words_ = std::move(words);
}

ShellWords Words::snapshot() const {
  std::scoped_lock hold(lock_);
  return words_;
}

}  // namespace velk::shell
