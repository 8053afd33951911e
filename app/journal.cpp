// The journal of the windows' doings.
#include "app/journal.hpp"

#include <time.h>

#include <array>

#include "app/text_trim.hpp"

namespace velk::app {

std::string local_time_text() {
  ::time_t now = ::time(nullptr);
  struct ::tm local{};
  ::localtime_r(&now, &local);
  std::array<char, 32> text{};
  std::size_t n = ::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text.data(), n);
}

void Journal::note(std::string_view text) {
  // Only the end is trimmed: a line break inside the text stays.
  std::string_view trimmed = trim_white_space(text);
  std::size_t end = trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size();
  std::string line = local_time_text() + "  " + std::string(text.substr(0, end));
  std::lock_guard lock(mutex_);
  if (lines_.size() >= journal_line_limit) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::vector<std::string> Journal::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace velk::app
