// The journal keeps the latest 400 lines, trimmed at their end only.
#include "app/journal.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velk::app {
namespace journal_test {

std::string text_of(const std::string& line) { return line.substr(21); }  // after the time and two spaces

TEST(Journal, KeepsTheLatest400LinesOldestFirst) {
  Journal journal;
  for (int i = 1; i <= 401; ++i) journal.note("line " + std::to_string(i));
  std::vector<std::string> lines = journal.lines();
  ASSERT_EQ(lines.size(), 400U);
  EXPECT_EQ(text_of(lines.front()), "line 2");
  EXPECT_EQ(text_of(lines.back()), "line 401");
}

TEST(Journal, TrimsOnlyTheEndAndKeepsInnerBreaks) {
  Journal journal;
  journal.note("  opened x \n ");
  journal.note("panic: a\nb");
  journal.note("");
  std::vector<std::string> lines = journal.lines();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].size(), 19U + 2 + 10);
  EXPECT_EQ(lines[0][4], '-');
  EXPECT_EQ(lines[0].substr(19, 2), "  ");
  EXPECT_EQ(text_of(lines[0]), "  opened x");
  EXPECT_EQ(text_of(lines[1]), "panic: a\nb");
  EXPECT_EQ(lines[2].size(), 21U);
}

TEST(Journal, LinesFromTwoThreadsStayWhole) {
  Journal journal;
  auto write = [&journal](char c) {
    for (int i = 0; i < 300; ++i) journal.note(std::string(50, c));
  };
  std::thread a(write, 'a');
  std::thread b(write, 'b');
  a.join();
  b.join();
  for (const std::string& line : journal.lines()) {
    std::string text = text_of(line);
    EXPECT_TRUE(text == std::string(50, 'a') || text == std::string(50, 'b')) << text;
  }
}

}  // namespace journal_test
}  // namespace velk::app
