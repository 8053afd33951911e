// Listing a chosen folder of mail files and reading its files without following links.
#include "app/messages/mail_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"
#include "core/json/json.hpp"
#include "core/json/parsed_value.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/command_error_json.hpp"

namespace velk::app {
namespace mail_folder_test {

namespace fs = std::filesystem;

std::string said_key(const core::value::CommandError& error) {
  namespace json = core::json;
  const auto value = json::to_parsed_value(error);
  const json::Content* data = value ? json::member_of(*value, "data") : nullptr;
  const json::Content* said = data != nullptr ? json::member_of(*data, "said") : nullptr;
  const json::Content* key = said != nullptr ? json::member_of(*said, "key") : nullptr;
  const auto* text = key != nullptr ? std::get_if<std::string>(&key->node) : nullptr;
  return text != nullptr ? *text : std::string();
}

class MailFolder : public ::testing::Test {
 protected:
  core::testing::TestFolder folder;
  void file(const std::string& name, const std::string& text = "From: a@example.com\r\n\r\nHi\r\n") {
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  std::vector<std::string> listed() {
    auto listing = list_message_folder(folder.path());
    EXPECT_TRUE(listing);
    std::vector<std::string> names;
    if (listing) {
      for (const auto& f : listing->files) names.push_back(f.name);
    }
    return names;
  }
};

TEST_F(MailFolder, ListsMailFilesByNameWithoutCaseAndCountsTheRest) {
  file("a.eml");
  file("B.msg");
  file("c.txt");
  fs::create_directory(folder / "d.eml");
  auto listing = list_message_folder(folder.path());
  ASSERT_TRUE(listing);
  EXPECT_EQ(core::json::to_text(*listing),
            R"({"folder":")" + folder.path().string() + R"(","files":[{"name":"a.eml","size":)" +
                std::to_string(fs::file_size(folder / "a.eml")) + R"(},{"name":"B.msg","size":)" +
                std::to_string(fs::file_size(folder / "B.msg")) + R"(}],"others":2})");
}

TEST_F(MailFolder, EndingsLinksAndOrder) {
  for (const char* name : {"NOTE.EML", "Mail.Msg", "Z.eml", "a.eml", "b.eml", "B.eml", "x.eml.txt", "y.emlx", ".eml"}) {
    file(name);
  }
  file("e.eml", "");
  fs::create_symlink(folder / "a.eml", folder / "z.eml");
  fs::create_symlink("/nowhere", folder / "w.eml");
  EXPECT_EQ(listed(),
            (std::vector<std::string>{".eml", "a.eml", "B.eml", "b.eml", "e.eml", "Mail.Msg", "NOTE.EML", "Z.eml"}));
  auto listing = list_message_folder(folder.path());
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->others, 4u);  // x.eml.txt, y.emlx and the two links
  EXPECT_EQ(listing->files.at(4).size, 0u);
}

TEST_F(MailFolder, AnEmptyFolderAndOneThatCannotBeRead) {
  auto empty = list_message_folder(folder.path());
  ASSERT_TRUE(empty);
  EXPECT_EQ(core::json::to_text(*empty), R"({"folder":")" + folder.path().string() + R"(","files":[],"others":0})");
  for (const fs::path& bad : {folder / "gone", folder / "plain.eml"}) {
    file("plain.eml");
    auto refused = list_message_folder(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(said_key(refused.error()), "messages.folderUnreadable");
    EXPECT_NE(core::value::command_error_text(refused.error()).find("The folder " + bad.string() + " can't be read."),
              std::string::npos);
  }
}

TEST_F(MailFolder, NamesThatAreNotPlainMailFileNames) {
  for (std::string_view name :
       {"", ".", "..", "a/b.eml", "a\\b.eml", "c:d.eml", "tab\t.eml", "\x7f.eml", "\xc2\x85.eml"}) {
    EXPECT_FALSE(is_plain_file_name(name)) << name;
  }
  EXPECT_TRUE(is_plain_file_name("Offer — 1.eml"));
  EXPECT_TRUE(has_mail_file_ending("x.EmL"));
  EXPECT_FALSE(has_mail_file_ending("x.eml.txt"));
}

TEST_F(MailFolder, ReadsOnlyRegularFilesInsideTheFolder) {
  file("a.eml", "Subject: hi\r\n\r\nbody\r\n");
  file("notes.txt");
  fs::create_directory(folder / "inner");
  std::ofstream(folder / "inner" / "b.eml") << "x";
  fs::create_symlink(folder / "a.eml", folder / "link.eml");
  ASSERT_EQ(::mkfifo((folder / "pipe.eml").c_str(), 0600), 0);
  auto read = read_folder_file(folder.path(), "a.eml");
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), "Subject: hi\r\n\r\nbody\r\n");
  for (std::string_view name :
       {"notes.txt", "inner/b.eml", "../a.eml", "..\\a.eml", "link.eml", "pipe.eml", "missing.eml", ".."}) {
    auto refused = read_folder_file(folder.path(), name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(said_key(refused.error()), "messages.fileUnreadable") << name;
  }
  EXPECT_EQ(
      core::value::command_error_text(read_folder_file(folder.path(), "notes.txt").error()),
      "invalid request: \u201cnotes.txt\u201d can't be read. It may have been moved, or be open in another program. "
      "Bring the folder in again.");
}

// Names another program made in Latin-1 are listed as the page carries their bytes and read back
// by that text, each its own file; the words of a refusal say the name as it reads.
TEST_F(MailFolder, NamesThatAreNotUtf8AreListedAndReadByTheirBytes) {
  file("caf\xe9.eml", "Subject: acute\r\n\r\n");
  file("caf\xe8.eml", "Subject: grave\r\n\r\n");
  auto listing = list_message_folder(folder.path());
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->files.size(), 2u);
  for (const auto& [listed, bytes] : {std::pair{listing->files[0].name, std::string("caf\xe8.eml")},
                                      std::pair{listing->files[1].name, std::string("caf\xe9.eml")}}) {
    EXPECT_EQ(listed, core::json::path_text(bytes));
    auto read = read_folder_file(folder.path(), listed);
    ASSERT_TRUE(read) << core::value::command_error_text(read.error());
    std::ifstream in(folder / bytes, std::ios::binary);
    EXPECT_EQ(std::string(read->begin(), read->end()), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  auto missing = read_folder_file(folder.path(), core::json::path_text("caf\xea.eml"));
  ASSERT_FALSE(missing);
  EXPECT_NE(core::value::command_error_text(missing.error()).find("\u201ccaf\ufffd.eml\u201d can't be read"),
            std::string::npos);
}

TEST_F(MailFolder, AFileOverTheLimitIsRefusedAsTooLarge) {
  {
    std::ofstream big(folder / "big.eml", std::ios::binary);
    big.seekp(26'214'400);
    big << 'x';
  }
  auto refused = read_folder_file(folder.path(), "big.eml");
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "mail.tooLarge");
}

// A file that is still being saved grows after it was opened and measured: it is read whole, and
// refused once it grows past the limit, never filed cut short.
TEST_F(MailFolder, AFileThatGrowsAfterItWasMeasuredIsReadToItsEnd) {
  const std::string first = "From: a@example.com\r\n";
  const std::string rest = "Subject: late\r\n\r\nthe rest of the message\r\n";
  file("growing.eml", first);
  const int fd = ::open((folder / "growing.eml").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::ofstream(folder / "growing.eml", std::ios::binary | std::ios::app) << rest;
  auto read = read_mail_descriptor(fd, first.size(), "growing.eml");
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), first + rest);

  fs::resize_file(folder / "growing.eml", 26'214'401);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  auto refused = read_mail_descriptor(fd, first.size(), "growing.eml");
  ::close(fd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "mail.tooLarge");
}

}  // namespace mail_folder_test
}  // namespace velk::app
