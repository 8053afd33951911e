// The twelve texts of native dialogs, in the page's language once it has sent them.
#pragma once

#include <expected>
#include <mutex>
#include <string>

#include "shell/json_tree.hpp"

namespace velk::shell {

struct ShellWords {
  std::string data_files;
  std::string all_files;
  std::string csv_files;
  std::string text_files;
  std::string template_files;
  std::string database_files;
  std::string import_title;
  std::string import_question;         // holds "{path}"
  std::string import_folder_question;  // holds "{path}"
  std::string import;
  std::string cancel;
  std::string web_pages;

  static ShellWords built_in();  // the English texts used until a page sends its own
  bool operator==(const ShellWords&) const = default;
};

// The page's member names; a member it may leave out keeps the text already there.
constexpr auto describe(core::json::For<ShellWords>) {
  namespace j = core::json;
  using W = ShellWords;
  return j::record("ShellWords", j::member("dataFiles", &W::data_files), j::member("allFiles", &W::all_files),
                   j::member("csvFiles", &W::csv_files), j::member("textFiles", &W::text_files, j::defaulted),
                   j::member("templateFiles", &W::template_files), j::member("databaseFiles", &W::database_files),
                   j::member("importTitle", &W::import_title), j::member("importQuestion", &W::import_question),
                   j::member("importFolderQuestion", &W::import_folder_question, j::defaulted),
                   j::member("import", &W::import), j::member("cancel", &W::cancel),
                   j::member("webPages", &W::web_pages, j::defaulted));
}

// Reads the page's record (camelCase members); every member is required text except
// textFiles, importFolderQuestion and webPages, which take the built-in texts when missing.
// A failure is the JSON layer's message.
std::expected<ShellWords, std::string> read_shell_words(const Json& said);

// The managed texts: the last page to send its words wins, for every window.
class Words {
 public:
  void replace(ShellWords words);
  ShellWords snapshot() const;

 private:
  mutable std::mutex lock_;
  ShellWords words_ = ShellWords::built_in();
};

}  // namespace velk::shell
