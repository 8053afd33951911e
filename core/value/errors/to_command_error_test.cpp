// Core errors become the right command error, with their message and position.
#include "core/value/errors/to_command_error.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>

#include "core/value/said/said_build.hpp"

namespace velk::core::value {
namespace to_command_error_test {

using namespace command_error;

TEST(ToCommandError, EachVariantHasItsKind) {
  struct Case {
    CoreError error;
    CommandError answer;
  };
  const Case cases[] = {
      {SqliteError{1, "boom"}, Internal{"sqlite: boom"}},
      {errors::Json{"bad"}, Internal{"json: bad"}},
      {errors::NotOurFile{"/a.vlk"},
       Invalid{"/a.vlk is not a Velkora file", said("file.notAnVlk", {{"path", "/a.vlk"}}), {}}},
      {errors::CannotOpen{"/a.vlk", "why"}, Invalid{"/a.vlk cannot be opened as a database: why",
                                                    said("file.cannotOpen", {{"path", "/a.vlk"}, {"why", "why"}}),
                                                    {}}},
      {errors::TooNew{"/a.vlk", 25, 19},
       Invalid{"/a.vlk was created by a newer version of Velkora (format 25, this build "
               "understands 19). Upgrade to open it.",
               said("file.tooNew", {{"path", "/a.vlk"}, {"found", "25"}, {"supported", "19"}}),
               {}}},
      {errors::TooOld{"/a.vlk", 3}, Internal{"/a.vlk uses format 3, which this build no longer supports"}},
      {errors::NeedsMigration{"/a.vlk", 12, 19}, Internal{"/a.vlk needs migrating from format 12 to 19"}},
      {errors::BadPlace{"/d/Dropbox/a.vlk", SyncFolder{"Dropbox"}},
       Invalid{errors::BadPlace{"/d/Dropbox/a.vlk", SyncFolder{"Dropbox"}}.path.string() + " " +
                   place_text(SyncFolder{"Dropbox"}),
               said("file.syncFolder", {{"path", "/d/Dropbox/a.vlk"}, {"service", "Dropbox"}}),
               {}}},
      {errors::NoSuchTable{"Orders"}, NotFound{"table 'Orders'", said("schema.noSuchTable", {{"table", "Orders"}})}},
      {errors::TableTaken{"Orders"},
       Conflict{"a table named 'Orders' already exists", said("schema.tableTaken", {{"table", "Orders"}}), {}, {}}},
      {CoreError::conflict("y"), Conflict{"y", {}, {}, {}}},
      {errors::Stale{"Orders", {4, 9}}, Stale{"Orders", {4, 9}}},
      {CoreError::invalid("x"), Invalid{"x", {}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(to_command_error(c.error), c.answer) << c.error.text();
}

// A disk's fault is a refusal with its message, so the page words it in the person's language; an
// I/O failure behind which the system found no room (SQLite's shared memory on a full disk) is the
// full disk it is.
TEST(ToCommandError, ADisksFaultCarriesItsMessage) {
  struct Case {
    SqliteError error;
    std::string_view key;
    std::string_view words;
  };
  const Case cases[] = {
      {SqliteError{SQLITE_FULL, "database or disk is full"}, "disk.full", "the disk that holds the database is full"},
      {SqliteError{SQLITE_IOERR_SHMSIZE, "disk I/O error", ENOSPC}, "disk.full",
       "the disk that holds the database is full"},
      {SqliteError{SQLITE_IOERR_WRITE, "disk I/O error", EDQUOT}, "disk.full",
       "the disk that holds the database is full"},
      {SqliteError{SQLITE_IOERR_WRITE, "disk I/O error", EIO}, "disk.failing", "(an input/output error)"},
      {SqliteError{SQLITE_IOERR_FSYNC, "disk I/O error"}, "disk.failing", "(an input/output error)"},
      {SqliteError{SQLITE_READONLY, "attempt to write a readonly database"}, "disk.readOnly", "is read-only"},
  };
  for (const Case& c : cases) {
    const CommandError answer = to_command_error(CoreError(c.error));
    const auto* invalid = std::get_if<Invalid>(&answer.kind);
    ASSERT_NE(invalid, nullptr) << c.error.code;
    ASSERT_TRUE(invalid->said) << c.error.code;
    EXPECT_EQ(invalid->said->key, c.key) << c.error.code;
    EXPECT_NE(invalid->message.find(c.words), std::string::npos) << invalid->message;
  }
  // A busy file is the person's to wait for, but no disk's fault.
  const CommandError busy = to_command_error(CoreError(SqliteError{SQLITE_BUSY, "database is locked"}));
  ASSERT_NE(std::get_if<Invalid>(&busy.kind), nullptr);
  EXPECT_FALSE(std::get<Invalid>(busy.kind).said);
}

TEST(ToCommandError, WrappersAddTheirPartWhateverTheirOrder) {
  const Said s = said("s");
  const Said s1 = said("s1");
  const Said s2 = said("s2");
  EXPECT_EQ(to_command_error(with_position(with_said(CoreError::invalid("x"), s), 2)),
            CommandError(Invalid{"x", s, 2}));
  EXPECT_EQ(to_command_error(with_said(with_position(CoreError::conflict("y"), 4), s)),
            CommandError(Conflict{"y", s, 4, {}}));
  EXPECT_EQ(to_command_error(with_said(CoreError(SqliteError{1, "boom"}), s)), CommandError(Internal{"sqlite: boom"}));
  EXPECT_EQ(to_command_error(with_position(errors::Stale{"t", {1}}, 1)), CommandError(Stale{"t", {1}}));
  EXPECT_EQ(to_command_error(with_position(errors::NoSuchTable{"t"}, 1)),
            CommandError(NotFound{"table 't'", said("schema.noSuchTable", {{"table", "t"}})}));
  // The inner message is set first and then replaced by the outer one.
  const CoreError nested = errors::Said{s1, std::make_shared<const CoreError>(errors::Said{
                                                s2, std::make_shared<const CoreError>(CoreError::invalid("x"))})};
  EXPECT_EQ(to_command_error(nested), CommandError(Invalid{"x", s1, {}}));
  EXPECT_EQ(command_error_with_said(Denied{"change the database schema", {}}, s),
            CommandError(Denied{"change the database schema", s}));
  EXPECT_EQ(command_error_with_said(Internal{"m"}, s), CommandError(Internal{"m"}));
}

}  // namespace to_command_error_test
}  // namespace velk::core::value
