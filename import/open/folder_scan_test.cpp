// The folder scan on folders made for each case: tables and their memo files, what is left out and
// why, links in and out of the folder, and a folder that cannot be read.
#include "import/open/folder_scan.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace folder_scan_test {

namespace fs = std::filesystem;

void touch(const fs::path& path, std::size_t size = 0) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

std::vector<std::pair<LeftOutReason, std::vector<std::string>>> left_of(const FolderScan& scan) {
  std::vector<std::pair<LeftOutReason, std::vector<std::string>>> out;
  for (const auto& l : scan.left_out) out.emplace_back(l.reason, l.files);
  return out;
}

TEST(FolderScan, PlacesEveryEntryByItsExtensionAndStem) {
  core::testing::TestFolder folder;
  const fs::path at = folder.path();
  for (const char* name : {"ORDERS.DBT", "ORDERS.FPT", "OLD.DBT", "CUSTOMER.ADX", "STOCK.DB", "STOCK.PX", "STOCK.X02",
                           "STOCK.YG1", "ORDERS.X01", "Thumbs.db", ".hidden", "README", "SALES.APR", "A.FPT", "A.dbf"})
    touch(at / name);
  touch(at / "ORDERS.DBF", 7);
  fs::create_directory(at / "Backup");
  fs::create_directory(at / "archive");

  auto scan = scan_approach_folder(at);
  ASSERT_TRUE(scan) << import_error_text(scan.error());
  EXPECT_EQ(scan->folder, at.string());
  EXPECT_EQ(scan->tables, (std::vector<FolderTable>{{(at / "A.dbf").string(), "A.dbf", "A.FPT", 0},
                                                    {(at / "ORDERS.DBF").string(), "ORDERS.DBF", "ORDERS.DBT", 7}}));
  using R = LeftOutReason;
  EXPECT_EQ(left_of(*scan), (std::vector<std::pair<R, std::vector<std::string>>>{
                                {R::approach_view, {"SALES.APR"}},
                                {R::paradox, {"STOCK.DB", "STOCK.PX", "STOCK.X02", "STOCK.YG1"}},
                                {R::index, {"CUSTOMER.ADX"}},
                                {R::orphan_memo, {"OLD.DBT"}},
                                {R::unused_memo, {"ORDERS.FPT"}},
                                {R::other, {".hidden", "ORDERS.X01", "README", "Thumbs.db"}},
                            }));
  EXPECT_EQ(scan->folders, (std::vector<std::string>{"archive", "Backup"}));
}

TEST(FolderScan, LinksOutOfTheFolderBrokenLinksAndUnreadableNames) {
  core::testing::TestFolder folder;
  const fs::path set = folder.path() / "set";
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directories(set);
  fs::create_directories(elsewhere);
  touch(elsewhere / "FAR.DBF", 3);
  touch(set / "NEAR.DBF", 2);
  fs::create_symlink(elsewhere / "FAR.DBF", set / "FAR.DBF");
  fs::create_symlink(set / "NEAR.DBF", set / "ALIAS.DBF");  // a link within the folder counts as its file
  fs::create_symlink(set / "nothing", set / "BROKEN.DBF");
  fs::create_symlink(elsewhere, set / "linked-folder");
  touch(set / std::string("bad\xff.dbf"));

  auto scan = scan_approach_folder(set);
  ASSERT_TRUE(scan) << import_error_text(scan.error());
  ASSERT_EQ(scan->tables.size(), 2u);
  EXPECT_EQ(scan->tables[0].name, "ALIAS.DBF");
  EXPECT_EQ(scan->tables[0].size, 2u);
  EXPECT_EQ(scan->tables[1].name, "NEAR.DBF");
  using R = LeftOutReason;
  EXPECT_EQ(left_of(*scan), (std::vector<std::pair<R, std::vector<std::string>>>{
                                {R::linked_out, {"FAR.DBF"}},
                                {R::unreadable_name, {"bad\xEF\xBF\xBD.dbf"}},
                                {R::other, {"BROKEN.DBF"}},
                            }));
  EXPECT_EQ(scan->folders, std::vector<std::string>{"linked-folder"});

  auto empty = scan_approach_folder(elsewhere);
  ASSERT_TRUE(empty);
  EXPECT_EQ(write_typed_import_answer(FolderScan{"/f", {}, {}, {}}),
            R"({"folder":"/f","tables":[],"left_out":[],"folders":[]})");
  EXPECT_EQ(write_typed_import_answer(false), "false");
  EXPECT_EQ(write_typed_import_answer(true), "true");

  auto gone = scan_approach_folder(folder.path() / "gone");
  ASSERT_FALSE(gone);
  EXPECT_EQ(import_error_text(gone.error()),
            "The folder '" + (folder.path() / "gone").string() +
                "' could not be read; check that it is still there and that you may open it.");
  EXPECT_TRUE(is_folder(set));
  EXPECT_FALSE(is_folder(set / "NEAR.DBF"));
  EXPECT_FALSE(is_folder(folder.path() / "gone"));
}

}  // namespace folder_scan_test
}  // namespace velk::import
