// The reading of the page's ShellWords record.
#include "shell/state/shell_words.hpp"

namespace velk::shell {

velk::Expected<ShellWords, std::string> read_shell_words(const core::json::Content& said) {
  // Read over the built-in texts, so that the members the page may leave out keep them.
  ShellWords words;
  core::json::Failure failure;
  if (!core::json::Codec<ShellWords>::read(core::json::ContentRoad{&said, &failure, 0, true}, words)) {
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
