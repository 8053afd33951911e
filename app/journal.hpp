// The journal: the latest 400 lines of what the windows did and refused, kept in memory only.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velk::app {

inline constexpr std::size_t journal_line_limit = 400;

// One per running program, owned by the shell's managed state and handed to every writer. Its
// lock is the innermost one: nothing else is locked while it is held.
class Journal {
 public:
  // Adds "%Y-%m-%d %H:%M:%S", two spaces and the text without its trailing white space; the
  // oldest line falls off once 400 are held.
  void note(std::string_view text);
  // Every line, oldest first.
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// Where a writer sends its journal line: the window layer's journal, or a test's.
using JournalNote = std::function<void(std::string_view line)>;

// The local time now as "%Y-%m-%d %H:%M:%S".
std::string local_time_text();

}  // namespace velk::app
