// Built-in dialog texts and the reading of the page's ShellWords record.
#include "shell/state/shell_words.hpp"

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
  // Read over the built-in texts, so that the members the page may leave out keep them.
  ShellWords words = ShellWords::built_in();
  core::json::Failure failure;
  if (!core::json::Codec<ShellWords>::read(core::json::TreeRoad{&said, &failure}, words)) {
    return std::unexpected(failure.error.text());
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
