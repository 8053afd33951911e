// The twelve texts of native dialogs, in the page's language once it has sent them.
#pragma once

#include <mutex>
#include <string>

#include "app/window_words.hpp"
#include "core/expected.hpp"
#include "core/json/json.hpp"

namespace velk::shell {

// The record and its built-in English texts are the app's; the shell keeps the page's copy.
using ShellWords = app::ShellWords;

// Reads the page's record (camelCase members); every member is required text except
// textFiles, importFolderQuestion and webPages, which take the built-in texts when missing.
// A failure is the JSON layer's message.
velk::Expected<ShellWords, std::string> read_shell_words(const core::json::Content& said);

// The managed texts: the last page to send its words wins, for every window.
class Words {
 public:
  void replace(ShellWords words);
  ShellWords snapshot() const;

 private:
  mutable std::mutex lock_;
  ShellWords words_;
};

}  // namespace velk::shell
