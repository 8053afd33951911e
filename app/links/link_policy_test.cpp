// The link policy over a table of addresses, the kinds file and opening links.
#include "app/links/link_policy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app_data/app_data_file.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace link_policy_test {

using core::testing::TestFolder;

struct Opened {
  std::vector<std::string> urls;
  std::vector<std::filesystem::path> files;
  SystemOpener opener() {
    return {[this](const std::string& url) -> velk::Expected<void, std::string> {
              urls.push_back(url);
              return {};
            },
            [this](const std::filesystem::path& file) -> velk::Expected<void, std::string> {
              files.push_back(file);
              return {};
            }};
  }
};

void write_file(const std::filesystem::path& file, std::string_view text, bool executable = false) {
  ASSERT_TRUE(replace_app_data_file(file, "tmp", text).has_value());
  if (executable) ::chmod(file.c_str(), 0755);
}

TEST(LinkPolicy, ClassifiesATableOfAddresses) {
  std::vector<std::string> added{"zotero"};
  struct Case {
    const char* address;
    std::size_t verdict;
    const char* kind;
  } cases[] = {
      {"https://example.org/a", 4, ""},
      {"HTTP://x", 4, ""},
      {"MailTo:a@b.c", 4, ""},
      {"tel:+301234", 4, ""},
      {"  https://x  ", 4, ""},
      {"file:///tmp/x", 5, ""},
      {"velk://db/Shop", 3, ""},
      {"zotero://select", 4, ""},
      {"ZOTERO:x", 4, ""},
      {"javascript:alert(1)", 1, "javascript"},
      {"DATA:text/html,x", 1, "data"},
      {"smb://server/share", 1, "smb"},
      {"ftp://x", 2, "ftp"},
      {"C:\\Users\\a.txt", 2, "c"},
      {"no colon here", 0, ""},
      {"1abc:x", 0, ""},
      {"my kind:x", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    LinkVerdict verdict = classify_link(c.address, added);
    EXPECT_EQ(verdict.index(), c.verdict) << c.address;
    if (const auto* never = std::get_if<link_verdict::NeverOpened>(&verdict)) {
      EXPECT_EQ(never->kind, c.kind);
    }
    if (const auto* not_added = std::get_if<link_verdict::NotAdded>(&verdict)) {
      EXPECT_EQ(not_added->kind, c.kind);
    }
  }
}

TEST(LinkPolicy, RefusalTexts) {
  EXPECT_EQ(link_refusal_text(classify_link(" data:x ", {}), " data:x "),
            "data:x is not opened: data links are never opened from a record, because they can run something or read "
            "what is on this computer");
  EXPECT_EQ(link_refusal_text(classify_link("ftp://a", {}), "ftp://a"),
            "ftp://a is a ftp link, which this computer does not open — add ftp under Settings › Links to open it");
  EXPECT_EQ(link_refusal_text(classify_link("velk://x", {}), "velk://x"),
            "velk://x is a link to Velkora itself, which the window follows rather than handing to another program");
  EXPECT_EQ(link_refusal_text(classify_link("hello", {}), "hello"),
            "hello is not an address that can be opened — a link starts with https://, http://, mailto:, tel:, "
            "file:/// or a kind of link added under Settings › Links");
}

TEST(LinkPolicy, ProgramFiles) {
  TestFolder folder;
  write_file(folder / "notes.txt", "plain words\n");
  write_file(folder / "letter.pdf", "%PDF-1.4\n");
  write_file(folder / "SETUP.EXE", "MZ");
  write_file(folder / "tool",
             "\x7f"
             "ELF\x02\x01\x01",
             true);
  write_file(folder / "run-me.txt", "#!/bin/sh\necho hi\n");
  write_file(folder / "launcher.txt", "[Desktop Entry]\nExec=/bin/true\n");
  write_file(folder / "build.sh", "echo\n");
  write_file(folder / "data.bin",
             "\x7f"
             "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x3e\x00");
  std::filesystem::create_directory(folder / "folder.d");
  EXPECT_FALSE(is_program_file(folder / "notes.txt"));
  EXPECT_FALSE(is_program_file(folder / "letter.pdf"));
  EXPECT_FALSE(is_program_file(folder / "folder.d"));
  EXPECT_TRUE(is_program_file(folder / "SETUP.EXE")) << "the extension in capitals";
  EXPECT_TRUE(is_program_file(folder / "tool")) << "an execute bit";
  EXPECT_TRUE(is_program_file(folder / "run-me.txt")) << "a script";
  EXPECT_TRUE(is_program_file(folder / "launcher.txt")) << "a desktop entry";
  EXPECT_TRUE(is_program_file(folder / "build.sh"));
  EXPECT_TRUE(is_program_file(folder / "missing.desktop"));
}

TEST(LinkPolicy, FileUrls) {
  EXPECT_EQ(file_url_path("file:///tmp/a%20b.txt").value(), "/tmp/a b.txt");
  EXPECT_EQ(file_url_path("file://localhost/tmp/x").value(), "/tmp/x");
  EXPECT_EQ(file_url_path("FILE://LocalHost/tmp/x?q#f").value(), "/tmp/x");
  EXPECT_EQ(file_url_path("file://server/share/x").error(),
            "file://server/share/x names a file on another computer (server), which cannot be opened from here");
  EXPECT_EQ(file_url_path("file:a.txt").error(), "file:a.txt is not a path on this computer");
  EXPECT_EQ(file_url_path("file:///a%00b").error(), "file:///a%00b is not a path on this computer");
}

TEST(LinkPolicy, OpeningLinksAndFiles) {
  TestFolder folder;
  write_file(folder / "notes.txt", "words\n");
  write_file(folder / "script.txt", "#!/bin/sh\n");
  Journal journal;
  JournalNote note = [&journal](std::string_view line) { journal.note(line); };
  Opened opened;
  EXPECT_TRUE(open_link("  https://example.org  ", {}, opened.opener(), note).has_value());
  EXPECT_EQ(opened.urls, std::vector<std::string>{"https://example.org"});
  std::string doc = "file://" + (folder / "notes.txt").string();
  EXPECT_TRUE(open_link(doc, {}, opened.opener(), note).has_value());
  EXPECT_EQ(opened.files, std::vector<std::filesystem::path>{folder / "notes.txt"});
  EXPECT_EQ(open_link("file://" + (folder / "gone.txt").string(), {}, opened.opener(), note).error(),
            "there is no file at " + (folder / "gone.txt").string());
  EXPECT_EQ(open_link("file://" + (folder / "script.txt").string(), {}, opened.opener(), note).error(),
            (folder / "script.txt").string() + " is a program, and a link in a record opens documents, not programs");
  EXPECT_FALSE(open_link("javascript:x", {}, opened.opener(), note).has_value());
  std::filesystem::create_directory(folder / "letters");
  EXPECT_EQ(open_link("file://" + (folder / "letters").string(), {}, opened.opener(), note).error(),
            (folder / "letters").string() + " is not a document, and a link in a record opens documents only");
  EXPECT_EQ(open_link("file:///dev/null", {}, opened.opener(), note).error(),
            "/dev/null is not a document, and a link in a record opens documents only");
  std::vector<std::string> lines = journal.lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(lines[0].ends_with("  opened link https://example.org"));
  EXPECT_TRUE(lines[1].ends_with("  opened file " + (folder / "notes.txt").string()));
}

TEST(LinkKindsFile, AddingCleansAndRefusesInOrder) {
  TestFolder folder;
  LinkKindsFile file{folder / "data" / "link-kinds.json"};
  Journal journal;
  JournalNote note = [&journal](std::string_view line) { journal.note(line); };
  EXPECT_EQ(add_link_kind_entry(file, " Zotero:// ", note).value().added, std::vector<std::string>{"zotero"});
  EXPECT_EQ(read_app_data_file(file.path).value(), "{\n  \"added\": [\n    \"zotero\"\n  ]\n}");
  EXPECT_EQ(add_link_kind_entry(file, "ZOTERO:", note).error(), "zotero links are already opened");
  EXPECT_EQ(add_link_kind_entry(file, "HTTPS", note).error(), "https links are always opened");
  EXPECT_EQ(add_link_kind_entry(file, "smb:", note).error(),
            "smb links are never opened from a record: they can run something or read what is on this computer");
  EXPECT_EQ(add_link_kind_entry(file, "9Lives", note).error(),
            "'9Lives' is not the name of a kind of link: it starts with a letter and holds only letters, digits, +, - "
            "and .");
  for (int i = 1; i < 40; ++i) ASSERT_TRUE(add_link_kind_entry(file, "k" + std::to_string(i), note).has_value());
  EXPECT_EQ(add_link_kind_entry(file, "one-more", note).error(),
            "this computer already opens the most kinds of link it can add, 40");
  EXPECT_EQ(add_link_kind_entry(file, "data", note).error(),
            "data links are never opened from a record: they can run something or read what is on this computer");
}

TEST(LinkKindsFile, RemovingAndReadingLeniently) {
  TestFolder folder;
  LinkKindsFile file{folder / "link-kinds.json"};
  Journal journal;
  JournalNote note = [&journal](std::string_view line) { journal.note(line); };
  write_file(file.path, R"({"added": ["obsidian", "OBSIDIAN", " obsidian ", "velk", "a b", "data"], "other": 1})");
  LinkKinds kinds = link_kinds_of(file);
  EXPECT_EQ(kinds.added, std::vector<std::string>{"obsidian"});
  EXPECT_EQ(kinds.ignored, (std::vector<std::string>{"velk", "a b", "data"}));
  EXPECT_EQ(remove_link_kind_entry(file, "OBSIDIAN ", note).value().added, std::vector<std::string>{});
  EXPECT_EQ(read_link_kinds_file(file.path), (std::vector<std::string>{"velk", "a b", "data"}));
  EXPECT_EQ(remove_link_kind_entry(file, "velk", note).value().ignored, (std::vector<std::string>{"a b", "data"}));

  write_file(file.path, R"({"added": ["x", 3]})");
  EXPECT_TRUE(link_kinds_of(file).added.empty());
  EXPECT_EQ(add_link_kind_entry(file, "ftp", note).value().added, std::vector<std::string>{"ftp"});
  EXPECT_EQ(read_app_data_file(file.path).value(), "{\n  \"added\": [\n    \"ftp\"\n  ]\n}");
}

TEST(LinkKindsFile, AFailedWriteIsJournaled) {
  TestFolder folder;
  write_file(folder / "blocker", "x");
  LinkKindsFile file{folder / "blocker" / "link-kinds.json"};
  Journal journal;
  JournalNote note = [&journal](std::string_view line) { journal.note(line); };
  auto added = add_link_kind_entry(file, "ftp", note);
  ASSERT_FALSE(added.has_value());
  ASSERT_EQ(journal.lines().size(), 1U);
  EXPECT_NE(journal.lines()[0].find(added.error()), std::string::npos);
}

}  // namespace link_policy_test
}  // namespace velk::app
