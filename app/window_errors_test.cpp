// The window layer's error texts and the message keys they carry.
#include "app/window_errors.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace window_errors_test {

TEST(WindowErrors, Texts) {
  EXPECT_EQ(window_error_text(window_error::NothingOpen{}), "no database is open");
  EXPECT_EQ(window_error_text(window_error::OpenInAnotherWindow{}), "that database is open in another window");
  EXPECT_EQ(window_error_text(window_error::Io{"No such file or directory"}), "No such file or directory");
  core::value::Said scratch;
  const core::value::Said* said = window_error_said(window_error::NothingOpen{}, scratch);
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "file.nothingOpen");
  EXPECT_EQ(window_error_said(window_error::OpenInAnotherWindow{}, scratch)->key, "file.openInAnotherWindow");
  EXPECT_EQ(window_error_said(window_error::Message{"x"}, scratch), nullptr);
  WindowError with = window_error::MessageWithSaid{"m", core::value::Said{"a.b", {{"n", "1"}}}};
  EXPECT_EQ(window_error_said(with, scratch)->key, "a.b");
}

}  // namespace window_errors_test
}  // namespace velk::app
