// The desktop records as JSON: what the page is answered, what it sends, and the files kept.
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_data/app_data_file.hpp"
#include "app/app_data/desktop_files.hpp"
#include "app/opening/open_records.hpp"
#include "app/sharing/sharing_records.hpp"
#include "app/window_words.hpp"
#include "app/update/update_records.hpp"
#include "app/web_pages/web_page_records.hpp"
#include "app/web_pages/web_page_refusal.hpp"
#include "core/json/round_trip_testing.hpp"

namespace velk::app {
namespace desktop_records_test {

using core::json::road_checks::expect_round_trip;
using core::json::road_checks::via_parsed;
using core::json::road_checks::via_text;

template <class T>
std::string on_tree(const char* input) {
  auto r = via_parsed<T>(input);
  if (!r) return r.error().message;
  std::string out;
  EXPECT_TRUE(json::write_text(*r, out).has_value());
  return out;
}

Cell cell(std::string text) {
  Cell c;
  c.text = std::move(text);
  return c;
}
GridHead head(std::string text) {
  GridHead h;
  h.text = std::move(text);
  return h;
}

template <class T>
std::string written(const T& value) {
  std::string out;
  EXPECT_TRUE(json::write_text(value, out).has_value());
  return out;
}

class DesktopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("velk-desktop-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void put(const std::filesystem::path& file, std::string_view text) { std::ofstream(file, std::ios::binary) << text; }
  std::string get(const std::filesystem::path& file) { return *read_app_data_file(file); }
  std::filesystem::path dir_;
};

TEST_F(DesktopFiles, RecentListIsWrittenIndentedAndReadLeniently) {
  auto file = dir_ / "recent.json";
  EXPECT_TRUE(read_recent_file(file).empty());
  std::vector<RecentDatabase> list{{"/d/a.vlk", "A", "2026-12-15 09:30:00", true, "id-1", false},
                                   {"/d/b.vlk", "B \"x\"", "2026-12-14 08:00:00", false, std::nullopt, true}};
  ASSERT_TRUE(write_recent_file(file, list).has_value());
  EXPECT_EQ(get(file),
            "[\n"
            "  {\n"
            "    \"path\": \"/d/a.vlk\",\n"
            "    \"display_name\": \"A\",\n"
            "    \"last_opened\": \"2026-12-15 09:30:00\",\n"
            "    \"exists\": true,\n"
            "    \"database_id\": \"id-1\",\n"
            "    \"set_aside\": false\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"/d/b.vlk\",\n"
            "    \"display_name\": \"B \\\"x\\\"\",\n"
            "    \"last_opened\": \"2026-12-14 08:00:00\",\n"
            "    \"exists\": false,\n"
            "    \"database_id\": null,\n"
            "    \"set_aside\": true\n"
            "  }\n"
            "]");
  EXPECT_EQ(read_recent_file(file), list);
  ASSERT_TRUE(write_recent_file(file, {}).has_value());
  EXPECT_EQ(get(file), "[]");

  put(file, R"([{"path":"/p","display_name":"P","last_opened":"t","colour":1}])");
  auto lenient = read_recent_file(file);
  ASSERT_EQ(lenient.size(), 1U);
  EXPECT_FALSE(lenient[0].exists);
  EXPECT_FALSE(lenient[0].database_id.has_value());
  for (const char* bad :
       {R"({"path":"/p"})", R"([{"path":"/p","display_name":"P"}])", "[] x", "\xEF\xBB\xBF[]", "nonsense"}) {
    put(file, bad);
    EXPECT_TRUE(read_recent_file(file).empty()) << bad;
  }
  // A name that is not UTF-8 is kept byte for byte, as UTF-8 text that reads back to its bytes.
  std::vector<RecentDatabase> latin_path{{std::string("/d/B\xfcro.vlk"), "X", "t", true, std::nullopt, false}};
  put(file, "[]");
  EXPECT_TRUE(write_recent_file(file, latin_path).has_value());
  EXPECT_NE(get(file).find("\"/d/B\xee\xbf\xbcro.vlk\""), std::string::npos) << get(file);
  const auto kept = read_recent_file(file);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].path.native(), "/d/B\xfcro.vlk");
}

TEST_F(DesktopFiles, LinkKindsAndWebPageChoices) {
  auto kinds = dir_ / "link-kinds.json";
  for (const char* empty :
       {"[]", "{}", R"({"added":null})", R"({"added":[]} x)", "\xEF\xBB\xBF{\"added\":[\"ftp\"]}"}) {
    put(kinds, empty);
    EXPECT_TRUE(read_stored_link_kinds(kinds).added.empty()) << empty;
  }
  ASSERT_TRUE(write_stored_link_kinds(kinds, StoredLinkKinds{{"ftp", "zoom"}}).has_value());
  EXPECT_EQ(get(kinds), "{\n  \"added\": [\n    \"ftp\",\n    \"zoom\"\n  ]\n}");
  EXPECT_EQ(read_stored_link_kinds(kinds).added, (std::vector<std::string>{"ftp", "zoom"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "link-kinds.json.part"));

  auto pages = dir_ / "web-pages.json";
  ASSERT_TRUE(write_remembered(pages, Remembered{}));
  EXPECT_EQ(get(pages), "{\n  \"granted\": [],\n  \"saved\": [],\n  \"templates\": [],\n  \"chosen_templates\": []\n}");
  Remembered r{{{"db", "Sales", "/w/s.html"}}, {}, {"/t.html"}, {{"db", "Sales", "/t.html"}}};
  ASSERT_TRUE(write_remembered(pages, r));
  EXPECT_EQ(read_remembered(pages), r);
  put(pages, R"({"saved":[{"database":"db","report":"r"}]})");  // a Kept without its path refuses the file
  EXPECT_EQ(read_remembered(pages), Remembered{});
  put(pages, R"({"templates":["a"],"other":{"x":[]}})");
  EXPECT_EQ(read_remembered(pages).templates, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(write_remembered(dir_ / "made" / "web-pages.json", r));  // the folder is made
  EXPECT_EQ(read_remembered(dir_ / "made" / "web-pages.json"), r);
  put(dir_ / "blocker-file", "x");  // a file stands where the folder would go
  EXPECT_FALSE(write_remembered(dir_ / "blocker-file" / "web-pages.json", r));
}

TEST_F(DesktopFiles, RestoreMarker) {
  auto db = dir_ / "Books.vlk";
  EXPECT_EQ(restore_marker_path(db).filename(), "Books.vlk.restore-marker.json");
  EXPECT_FALSE(read_restore_marker(db).has_value());
  PendingRestore p{dir_ / "Books.vlk.restore-pending", dir_ / "Books.vlk.replaced-1765790000.vlk",
                   dir_ / "Books Backups" / "Books-20261215-093000.vlk", ""};
  ASSERT_TRUE(write_restore_marker(db, p).has_value());
  std::string text = get(restore_marker_path(db));
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find("\n  \"staged_at\": \"\"\n}"), std::string::npos) << text;
  EXPECT_EQ(read_restore_marker(db), p);
  put(restore_marker_path(db), R"({"pending":"a","replaced":"b","source":"c"})");
  EXPECT_FALSE(read_restore_marker(db).has_value());
  put(restore_marker_path(db), R"({"pending":"a","replaced":"b","source":"c","staged_at":"","x":1})");
  EXPECT_TRUE(read_restore_marker(db).has_value());
  put(restore_marker_path(db), R"({"pending":"a","replaced":"b","source":"c","staged_at":""} x)");
  EXPECT_FALSE(read_restore_marker(db).has_value());
  EXPECT_EQ(written(PendingRestore{"C:\\a", "b", "c", "d"}),
            R"({"pending":"C:\\a","replaced":"b","source":"c","staged_at":"d"})");
}

TEST(DesktopRecords, OpeningResults) {
  OpenReport report{"/d/a.vlk",   "A",          false, std::nullopt, "/d/a Backups",
                    std::nullopt, std::nullopt, true,  std::nullopt, std::nullopt};
  const std::string plain = R"({"database":"/d/a.vlk","display_name":"A","created":false,"restore":null,)"
                            R"("backups":"/d/a Backups","off_machine":null,"off_machine_error":null,)"
                            R"("backups_running":true,"database_id":null})";
  EXPECT_EQ(written(report), plain);
  report.shared_at_open = SharedAtOpen{"192.0.2.1:4100", std::nullopt};
  EXPECT_NE(written(report).find(R"(,"shared_at_open":{"address":"192.0.2.1:4100","refused":null}})"),
            std::string::npos);
  EXPECT_EQ(written(StartNotice{}), "{}");
  EXPECT_EQ(written(StartNotice{DatabaseNotFound{"/x.vlk", "X"}, std::nullopt}),
            R"({"not_found":{"path":"/x.vlk","display_name":"X"}})");
  EXPECT_EQ(written(RestoreApplied{"/b.vlk", std::nullopt, true}),
            R"({"restored_from":"/b.vlk","previous_database":null,"other_database":true})");
  // A join answers with one key: the host joined, or the file opened here after all.
  EXPECT_EQ(written(JoinOutcome{ConnectedHost{"Shop", "h", "clerk", "127.0.0.1:4100", std::nullopt, "/d/a.vlk"},
                                std::nullopt}),
            R"({"joined":{"database":"Shop","server":"h","signed_in_as":"clerk","address":"127.0.0.1:4100",)"
            R"("database_id":null,"here":"/d/a.vlk"}})");
  report.shared_at_open.reset();
  EXPECT_EQ(written(JoinOutcome{std::nullopt, report}), R"({"opened":)" + plain + "}");
  report.database = std::string("/d/\xff");
  std::string carried;
  EXPECT_TRUE(json::write_text(JoinOutcome{std::nullopt, report}, carried).has_value());
  EXPECT_NE(carried.find("\"database\":\"/d/\xee\xbf\xbf\""), std::string::npos) << carried;
  EXPECT_EQ(
      written(Arrivals{{"velk://x"}, {}, {NewDatabase{"/f/My Database.vlk", "My Database"}}}),
      R"({"links":["velk://x"],"files":[],"new_databases":[{"path":"/f/My Database.vlk","display_name":"My Database"}]})");
  EXPECT_EQ(written(Arrivals{}), R"({"links":[],"files":[],"new_databases":[]})");
}

TEST(DesktopRecords, DialogWordsAndClock) {
  const std::string nine = R"({"dataFiles":"D","allFiles":"A","csvFiles":"C","templateFiles":"T","databaseFiles":"B",)"
                           R"("importTitle":"I","importQuestion":"Q {path}","import":"Go","cancel":"No"})";
  auto words = via_parsed<ShellWords>(nine.c_str());
  ASSERT_TRUE(words.has_value()) << words.error().message;
  EXPECT_EQ(words->text_files, "Text files");
  EXPECT_EQ(words->import_folder_question, "Import the Approach files in this folder?\n\n{path}");
  EXPECT_EQ(words->web_pages, "Web pages");
  EXPECT_EQ(words->import_, "Go");
  EXPECT_EQ(on_tree<ShellWords>("{}"), "missing field `dataFiles`");
  EXPECT_EQ(on_tree<ShellWords>(R"({"DataFiles":"x"})"), "missing field `dataFiles`");
  std::string without_cancel = nine;
  without_cancel.replace(without_cancel.find(R"(,"cancel":"No")"), 14, "");
  EXPECT_EQ(on_tree<ShellWords>(without_cancel.c_str()), "missing field `cancel`");
  std::string null_pages = nine;
  null_pages.insert(null_pages.size() - 1, R"(,"webPages":null)");
  EXPECT_EQ(on_tree<ShellWords>(null_pages.c_str()), "invalid type: null, expected a string");
  EXPECT_EQ(ShellWords{}.database_files, "Velkora files");

  EXPECT_EQ(on_tree<WindowClock>("{}"), R"({"zone":"","offset_minutes":0})");
  EXPECT_EQ(on_tree<WindowClock>(R"({"zone":"Europe/Berlin","offset_minutes":-720})"),
            R"({"zone":"Europe/Berlin","offset_minutes":-720})");
  EXPECT_EQ(on_tree<WindowClock>(R"({"offset_minutes":60.0})"), "invalid type: floating point `60.0`, expected i64");
  EXPECT_EQ(on_tree<WindowClock>(R"({"offset_minutes":"60"})"), R"(invalid type: string "60", expected i64)");
}

TEST(DesktopRecords, UpdateCheck) {
  auto offer = answer_from_manifest(R"( {"version":" v1.8.0 ","url":"https://x.example/v","extra":1} )", "1.7.5");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(update_answer_text(*offer), R"({"version":"v1.8.0","url":"https://x.example/v","notes":""})");
  EXPECT_EQ(update_answer_text(*answer_from_manifest(R"({"version":"1.7.5","url":"https://x"})", "1.7.5")), "null");
  EXPECT_EQ(update_answer_text(*answer_from_manifest(R"({"version":"1.8","url":"ftp://x"})", "1.7.5")), "null");
  EXPECT_EQ(answer_from_manifest(R"({"version":"1.8.0","url":"HTTPS://x"})", "1.7.5").error(), update_not_a_manifest);
  EXPECT_TRUE(answer_from_manifest(R"({"version":"1.8.0","url":"https://"})", "1.7.5").has_value());
  for (const char* bad : {R"({"version":"1.8.0","url":"https://x","notes":null})", R"({"url":"https://x"})",
                          R"({"version":"1.8.0","url":"https://x"}{})", "[]", R"({"version":1})"}) {
    EXPECT_EQ(answer_from_manifest(bad, "1.7.5").error(), update_not_a_manifest) << bad;
  }
  EXPECT_EQ(read_latest(R"({"version":"a","version":"b"})").error().message, "duplicate field `version`");
  EXPECT_EQ(update_answer_text(UpdateAnswer{UpdateManaged{}}), R"({"managed":"flathub"})");
}

TEST(DesktopRecords, BackupsAndRestorePoints) {
  BackupStatus none;
  EXPECT_EQ(
      written(none),
      R"({"snapshots":0,"latest":null,"total_bytes":0,"failures":0,"last_error":null,"same_disk_as_database":false,)"
      R"("remote":null,"remote_snapshots":0,"remote_error":null,"remote_listing_error":null,"remote_listed":false,"replaced_copies":0,"replaced_bytes":0,)"
      R"("oldest_replaced":null,)"
      R"("change_not_kept":false})");
  RestorePoint point{"20260820-170000-02", SnapshotStamp{2026, 8, 20, 17, 0, 0}, 2, 4096, std::nullopt, "b/x.vlk"};
  StagedRestore staged{
      point,
      "/b/x-fetched-20260820-170000-02.vlk",
      SnapshotInfo{"/b/x.vlk", "Books", 7, std::nullopt, 4096, 3, 120, {IntegrityProblem{"references", "r"}}, 2},
      {RestoreCheck{restore_check::CameFromOffMachine{"S3"}}, RestoreCheck{restore_check::NotTheNewest{2}},
       RestoreCheck{restore_check::RowsLost{10, 12}}, RestoreCheck{restore_check::DevicesChange{2, 3}},
       RestoreCheck{restore_check::Damaged{{}}}},
      true};
  std::string text = written(staged);
  EXPECT_NE(text.find(R"("warnings":[{"kind":"CameFromOffMachine","store":"S3"},{"kind":"NotTheNewest","newer":2},)"
                      R"({"kind":"RowsLost","now":10,"in_backup":12},{"kind":"DevicesChange","in_backup":2,"now":3},)"
                      R"({"kind":"Damaged","problems":[]}])"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("on_this_computer":null,"off_machine":"b/x.vlk")"), std::string::npos);
  auto back = json::from_text<StagedRestore>(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, staged);
  EXPECT_EQ(written(RestorePoints{}), R"({"points":[],"off_machine":null,"off_machine_error":null,"pending":null})");
}

TEST(DesktopRecords, WebPageDocument) {
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","rows":1})"),
            R"({"title":"T","date":"","count":0,"lang":"","parts":[],"fields":[],"records":[]})");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(on_tree<WebPage>(R"({"date":""})"), "missing field `title`");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","count":-1})"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","count":2.5})"), "invalid type: floating point `2.5`, expected u64");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","count":18446744073709551615})"),
            R"({"title":"T","date":"","count":18446744073709551615,"lang":"","parts":[],"fields":[],"records":[]})");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","records":[{}]})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(on_tree<WebPage>(R"({"title":"T","fields":[1]})"), "invalid type: integer `1`, expected a string");

  EXPECT_EQ(on_tree<Part>(R"({"text":"Hi","part":"heading"})"), R"({"part":"heading","text":"Hi"})");
  EXPECT_EQ(on_tree<Part>(R"({"part":"paragraph","text":"a","rows":[]})"), R"({"part":"paragraph","text":"a"})");
  EXPECT_EQ(on_tree<Part>(R"({"part":"table","head":[],"rows":[]})"),
            R"({"part":"table","head":[],"rows":[],"numeric":[]})");
  EXPECT_EQ(on_tree<Part>(R"({"part":"table","head":[],"rows":[],"numeric":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(on_tree<Part>(R"({"part":"block","parts":[{"part":"block","parts":[]}]})"),
            R"({"part":"block","kind":"label","parts":[{"part":"block","kind":"label","parts":[]}]})");
  EXPECT_EQ(on_tree<Part>(R"({"part":"block","kind":null,"parts":[]})"), "invalid type: null, expected string or map");
  EXPECT_EQ(on_tree<Part>(R"({"part":"Heading","text":"x"})"),
            "unknown variant `Heading`, expected one of `heading`, `paragraph`, `table`, `grid`, `block`, `field`");
  EXPECT_EQ(on_tree<Part>(R"({"text":"x"})"), "missing field `part`");
  EXPECT_EQ(on_tree<Part>(R"({"part":"field","name":"n","value":"v"})"),
            R"(invalid type: string "v", expected struct Cell)");
  EXPECT_EQ(on_tree<Part>("[]"), "missing field `part`");
  EXPECT_EQ(on_tree<TableRow>(R"({"kind":"Total","cells":[]})"),
            "unknown variant `Total`, expected one of `record`, `group`, `total`");
  EXPECT_EQ(on_tree<TableRow>(R"({"kind":"total"})"), "missing field `cells`");

  EXPECT_EQ(on_tree<GridHead>(R"({"text":"h"})"),
            R"({"text":"h","across":1,"down":1,"numeric":false,"names_row":false,"shade":null,"starts_group":false})");
  EXPECT_EQ(on_tree<GridHead>(R"({"text":"h","across":65536})"), "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(on_tree<GridRow>(R"({"cells":[],"shade":null})"),
            R"({"kind":"record","heads":[],"cells":[],"shade":null})");
  EXPECT_EQ(on_tree<GridRow>(R"({"kind":"subtotal","cells":[]})"),
            "unknown variant `subtotal`, expected one of `record`, `group`, `total`");
  EXPECT_EQ(on_tree<Cell>(R"({"text":"a","link":null,"shade":null,"bold":true})"),
            R"({"text":"a","link":null,"span":1,"shade":null,"starts_group":false,"lines":[]})");
  EXPECT_EQ(on_tree<Cell>(R"({"text":"a","span":null})"), "invalid type: null, expected u16");
  EXPECT_EQ(on_tree<Cell>(R"({"text":"a","shade":"Grey"})"),
            "unknown variant `Grey`, expected one of `yellow`, `green`, `blue`, `grey`");
  EXPECT_EQ(on_tree<Cell>(R"({"text":"a","lines":[{"shade":"grey"}]})"), "missing field `text`");
  EXPECT_EQ(on_tree<Cell>("[]"), "invalid length 0, expected struct Cell with 6 elements");

  Cell linked = cell("Ada");
  linked.link = "mailto:a@x";
  linked.span = 2;
  GridHead region{"Region", 2, 1, true, true, core::report::Shade::blue, false};
  WebPage page{
      "T",
      "15.12.2026",
      2,
      "de",
      {Part{part::Grid{{{region}}, {GridRow{RowKind::total, {head("North")}, {cell("1")}, core::report::Shade::grey}}}},
       Part{part::Table{{cell("a")}, {TableRow{RowKind::group, {cell("g")}}}, {Numeric{true}, Numeric{false}}}},
       Part{part::Block{BlockKind::certificate, {Part{part::Field{"Name", linked}}}}}},
      {"Name"},
      {{Cell{"Ada", std::nullopt, 1, std::nullopt, true, {CellLine{"1", core::report::Shade::yellow}}}}}};
  auto back = json::from_text<WebPage>(written(page));
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, page);
  EXPECT_EQ(written(SavedWebPage{"/w/a.html", 1234}), R"({"path":"/w/a.html","bytes":1234})");
}

TEST(DesktopRecords, WebPageRefusals) {
  EXPECT_EQ(written(refuse_not_html("/w/a.txt")),
            R"({"refused":"not_html","message":"/w/a.txt is not a web page: its name has to end in .html or .htm",)"
            R"("path":"/w/a.txt","template":null})");
  WebPageRefusal r = refuse_template("/t.html", TemplateProblem{3, Problem::unclosed, std::nullopt});
  std::string text = written(r);
  EXPECT_NE(text.find(R"("path":"/t.html","template":{"line":3,"problem":"unclosed","name":null}})"),
            std::string::npos);
  auto value = json::to_parsed_value(r);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(json::content_text(*value).substr(0, 11), R"({"message":)");
}

}  // namespace desktop_records_test
}  // namespace velk::app
