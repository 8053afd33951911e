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

// A backup failure the person can mend (a restore a full disk left unfinished) is a refusal with
// its message; one only a developer can read stays internal.
TEST(WindowErrors, ABackupFailureWithItsMessageIsARefusalAndOneWithoutIsInternal) {
  const core::value::Said full{"restore.unfinishedDiskFull", {{"path", "/a/Shop.vlk"}}};
  const core::value::CommandError mendable = open_error_reply(window_error::Backup{"the restore ...", full});
  const auto* invalid = std::get_if<core::value::command_error::Invalid>(&mendable.kind);
  ASSERT_NE(invalid, nullptr) << mendable.name();
  EXPECT_EQ(invalid->said, full);
  EXPECT_EQ(open_error_reply(window_error::Backup{"json: bad"}).name(), "internal");
}

}  // namespace window_errors_test
}  // namespace velk::app
