// Exports and templates: the dialogs, their grants, and writing and reading the files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/commands/file_dialogs.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"
#include "shell/text_files.hpp"

namespace velk::shell {
namespace text_file_commands_test {

using testing::Arg;
using testing::Read;
using testing::read_reply;
using testing::ReadReply;

namespace fs = std::filesystem;

class TextFiles : public testing::ShellAtWork {
 protected:
  std::string pick(std::string_view command, const fs::path& path) {
    host.dialog_answers.push_back(path);
    return call(command, command == "choose_template_to_open" ? Arg::object() : Arg{{"suggested", "x"}}).value.str();
  }
  static std::string content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().ends_with(".part")) out.push_back(e.path());
    }
    return out;
  }

  fs::path dir = folder.path();
};

TEST_F(TextFiles, ACancelledDialogGrantsNothing) {
  for (std::string_view command : {"choose_export_file", "choose_template_to_save", "choose_template_to_open"}) {
    const Arg args = command == "choose_template_to_open" ? Arg::object() : Arg{{"suggested", "a"}};
    EXPECT_EQ(call(command, args).value, nullptr) << command;
  }
  const ReadReply write = call("write_text_file", {{"path", "a"}, {"text", "x"}});
  EXPECT_EQ(write.value, "a was not chosen in a file dialog, so it is not written or read");
  EXPECT_EQ(host.dialogs[1].filters[0].extensions, std::vector<std::string>{"vlkt"});
  EXPECT_EQ(host.dialogs[2].filters[0].extensions, (std::vector<std::string>{"vlkt", "json"}));
  EXPECT_EQ(host.dialogs[2].kind, DialogKind::open_file);
  EXPECT_EQ(host.dialogs[2].file_name, std::nullopt);
}

TEST_F(TextFiles, APickAllowsOneWriteAndNoRead) {
  const std::string path = pick("choose_export_file", dir / "c.csv");
  EXPECT_EQ(call("write_text_file", {{"path", path}, {"text", "a,b\r\n"}}).value, nullptr);
  EXPECT_EQ(content(path), "a,b\r\n");
  EXPECT_EQ(call("write_text_file", {{"path", path}, {"text", "again"}}).value, ungranted_path_message(path));
  EXPECT_EQ(content(path), "a,b\r\n");
  EXPECT_EQ(call("read_text_file", {{"path", path}}).value, ungranted_path_message(path));
  // A template picked to open cannot be written; one picked to save cannot be read.
  const std::string opened = pick("choose_template_to_open", dir / "t.vlkt");
  EXPECT_EQ(call("write_text_file", {{"path", opened}, {"text", ""}}).value, ungranted_path_message(opened));
  const std::string saved = pick("choose_template_to_save", dir / "s.vlkt");
  EXPECT_EQ(call("read_text_file", {{"path", saved}}).value, ungranted_path_message(saved));
  // The grant is the exact text.
  const std::string upper = pick("choose_export_file", dir / "A.csv");
  EXPECT_EQ(call("write_text_file", {{"path", (dir / "a.csv").string()}, {"text", ""}}).ok, false);
  EXPECT_TRUE(call("write_text_file", {{"path", upper}, {"text", ""}}).ok);
  EXPECT_EQ(content(upper), "");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(TextFiles, AFailedWriteLeavesTheOldFileWhole) {
  // The path names a folder: the write beside it succeeds, the rename over it fails.
  fs::create_directories(dir / "taken.csv");
  std::ofstream(dir / "taken.csv" / "inside") << "kept";
  const std::string path = pick("choose_export_file", dir / "taken.csv");
  const ReadReply r = call("write_text_file", {{"path", path}, {"text", "new"}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.value.str().starts_with(path + " could not be written: ")) << r.value;
  EXPECT_EQ(content(dir / "taken.csv" / "inside"), "kept");
  EXPECT_TRUE(leftovers().empty());
  // No folder is made for a file.
  const std::string deep = pick("choose_export_file", dir / "no" / "such" / "c.csv");
  EXPECT_EQ(call("write_text_file", {{"path", deep}, {"text", "x"}}).value,
            deep + " could not be written: No such file or directory");
}

TEST_F(TextFiles, ReplacingKeepsPermissionsAndFollowsLinks) {
  std::ofstream(dir / "real.csv") << "old";
  ::chmod((dir / "real.csv").c_str(), 0640);
  fs::create_symlink(dir / "real.csv", dir / "link.csv");
  ASSERT_TRUE(write_text_beside(dir / "link.csv", "new").has_value());
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_EQ(content(dir / "real.csv"), "new");
  struct stat info{};
  ASSERT_EQ(::stat((dir / "real.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(TextFiles, ReadsGrantedTemplatesUpToFiveMebibytes) {
  const auto read = [&](const fs::path& p) {
    return call("read_text_file", {{"path", pick("choose_template_to_open", p)}});
  };
  std::ofstream(dir / "empty.vlkt");
  EXPECT_EQ(read(dir / "empty.vlkt").value, "");
  std::ofstream(dir / "bom.vlkt") << "\xEF\xBB\xBF{}";
  EXPECT_EQ(read(dir / "bom.vlkt").value, "\xEF\xBB\xBF{}");
  std::ofstream(dir / "exact.vlkt") << std::string(5'242'880, 'a');
  EXPECT_EQ(read(dir / "exact.vlkt").value.str().size(), 5'242'880u);
  std::ofstream(dir / "over.vlkt") << std::string(5'242'881, 'a');
  const fs::path over = dir / "over.vlkt";
  EXPECT_EQ(read(over).value, over.string() +
                                  " is too large to be a template (5 MB); a template is the design of an app, "
                                  "not its records");
  std::ofstream(dir / "seven.vlkt") << std::string(7'340'032, 'a');
  EXPECT_TRUE(read(dir / "seven.vlkt").value.str().find("(7 MB)") != std::string::npos);
  std::ofstream(dir / "latin1.vlkt") << "caf\xE9";
  EXPECT_EQ(read(dir / "latin1.vlkt").value,
            (dir / "latin1.vlkt").string() + " could not be read: stream did not contain valid UTF-8");
  EXPECT_EQ(read(dir / "gone.vlkt").value,
            (dir / "gone.vlkt").string() + " could not be read: No such file or directory");
  // The read used the grant up.
  EXPECT_EQ(call("read_text_file", {{"path", (dir / "empty.vlkt").string()}}).ok, false);
}

TEST_F(TextFiles, SplitsASuggestionIntoFolderAndName) {
  const DialogRequest full = dialog_from_suggestion(DialogKind::save_file, (dir / "Sales.html").string());
  EXPECT_EQ(full.folder, dir);
  EXPECT_EQ(full.file_name, "Sales.html");
  const DialogRequest bare = dialog_from_suggestion(DialogKind::save_file, "  Sales.html ");
  EXPECT_EQ(bare.folder, std::nullopt);
  EXPECT_EQ(bare.file_name, "Sales.html");
  const DialogRequest folder_only = dialog_from_suggestion(DialogKind::save_file, dir.string() + "/");
  EXPECT_EQ(folder_only.folder, dir);
  EXPECT_EQ(folder_only.file_name, std::nullopt);
  const DialogRequest missing = dialog_from_suggestion(DialogKind::open_file, "/no/such/folder\\a.htm");
  EXPECT_EQ(missing.folder, std::nullopt);
  EXPECT_EQ(missing.file_name, "a.htm");
}

}  // namespace text_file_commands_test
}  // namespace velk::shell
