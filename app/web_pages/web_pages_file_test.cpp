// Saving web pages: the refusals in their order, the choices kept in "web-pages.json" and how
// the page file is written.
#include "app/web_pages/web_pages_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "app/app_data/app_data_file.hpp"

namespace velk::app {
namespace web_pages_file_test {

namespace fs = std::filesystem;

class SavingWebPages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-web-pages-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = WebPagesFile{dir / "data" / "web-pages.json"};
    page.title = "Sales";
    page.fields = {"Name"};
    page.records = {{Cell{"Ann", std::nullopt, 1, std::nullopt, false, {}}}};
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
  std::string pick(std::string_view name, const WebPageKey& k) {
    std::string path = (dir / name).string();
    remember_web_page_choice(file, k, path, note);
    return path;
  }
  velk::Expected<SavedWebPage, WebPageRefusal> save(const std::string& path,
                                                    std::optional<std::string> template_path = std::nullopt,
                                                    const WebPageKey& k = WebPageKey{"db1", "Sales"}) {
    return save_web_page_file(page, template_path, path, file, {}, k, note);
  }
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.path().string().ends_with(".part")) out.push_back(e.path());
    return out;
  }

  fs::path dir;
  WebPagesFile file;
  WebPage page;
  const WebPageKey key{"db1", "Sales"};
  std::vector<std::string> journal;
  JournalNote note = [this](std::string_view line) { journal.emplace_back(line); };
};

TEST_F(SavingWebPages, OnlyWebPageNamesPassTheFirstCheck) {
  struct Case {
    std::string_view path;
    bool web_page;
  };
  const Case cases[] = {{"Report.HTML", true}, {"a.htm", true},  {"dir/ x.html ", true}, {"a\\b.Htm", true},
                        {"report.txt", false}, {".html", false}, {".htm", false},        {"dir/ .html", false},
                        {"x.html/", false},    {"html", false},  {"a.html.txt", false}};
  for (const Case& c : cases) EXPECT_EQ(is_web_page_path(c.path), c.web_page) << c.path;
  EXPECT_EQ(save("report.txt").error().refused, Refused::not_html);
  EXPECT_EQ(save("report.txt").error().message, "report.txt is not a web page: its name has to end in .html or .htm");
  EXPECT_EQ(save("Report.HTML").error().refused, Refused::not_chosen);
}

TEST_F(SavingWebPages, APathIsGrantedForOneReportOfOneDatabase) {
  const std::string path = pick("Sales.HTM", key);
  EXPECT_EQ(save(path, std::nullopt, web_page_key("db1", "Other")).error().refused, Refused::not_chosen);
  EXPECT_EQ(save(path, std::nullopt, web_page_key("db2", "Sales")).error().refused, Refused::not_chosen);
  EXPECT_EQ(save(path + " ").error().refused, Refused::not_chosen);  // the grant is the exact text
  // The report's name is trimmed in the key.
  auto saved = save(path, std::nullopt, web_page_key("db1", "  Sales "));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->path, path);
  EXPECT_EQ(saved->bytes, text_of(path).size());
  EXPECT_EQ(text_of(path), write_default_page(page, {}));
  pick("Sales.HTM", key);
  EXPECT_EQ(load_web_pages_file(file).granted.size(), 1U);
}

TEST_F(SavingWebPages, TheLastSaveOfAReportIsRemembered) {
  EXPECT_EQ(web_page_saved_path(file, key), std::nullopt);
  const std::string first = pick("a.html", key);
  const std::string second = pick("b.html", key);
  ASSERT_TRUE(save(first).has_value());
  ASSERT_TRUE(save(second).has_value());
  EXPECT_EQ(web_page_saved_path(file, key), second);
  EXPECT_EQ(load_web_pages_file(file).saved, (std::vector<Kept>{{"db1", "Sales", second}}));
  // A second save replaces the file whole.
  put(second, std::string(100000, 'x'));
  auto again = save(second);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(text_of(second), write_default_page(page, {}));
}

TEST_F(SavingWebPages, TheFileIsIndentedAndABrokenOneReadsEmpty) {
  remember_template(file, std::nullopt, "t.html", note);
  EXPECT_EQ(text_of(file.path),
            "{\n  \"granted\": [],\n  \"saved\": [],\n  \"templates\": [\n    \"t.html\"\n  ],\n"
            "  \"chosen_templates\": []\n}");
  for (std::string_view broken :
       {"", "not json", "[]", "{\"granted\": [{\"database\": \"d\"}]}", "{\"templates\": [\"a\"]} x"}) {
    put(file.path, broken);
    EXPECT_EQ(load_web_pages_file(file), Remembered{}) << broken;
  }
  put(file.path, "{\"other\": 1, \"templates\": [\"a\"]}");
  EXPECT_EQ(load_web_pages_file(file).templates, std::vector<std::string>{"a"});
  EXPECT_TRUE(journal.empty());
}

TEST_F(SavingWebPages, TemplatesMustHaveBeenPickedHere) {
  const std::string target = pick("out.html", key);
  const fs::path t = dir / "t.html";
  put(t, "<h1>{{title}}</h1>");
  // Spaces only count as no template.
  ASSERT_TRUE(save(target, std::string("   ")).has_value());
  EXPECT_EQ(text_of(target), write_default_page(page, {}));
  auto refused = save(target, " " + t.string() + " ");
  EXPECT_EQ(refused.error().refused, Refused::template_not_chosen);
  EXPECT_EQ(refused.error().path, t.string());
  EXPECT_EQ(refused.error().message, "the template " + t.string() + " was not chosen in this computer's open dialog");
  // Picked here for another report: templates are not keyed.
  remember_template(file, web_page_key("db1", "Other"), t.string(), note);
  ASSERT_TRUE(save(target, t.string()).has_value());
  EXPECT_EQ(text_of(target), "<h1>Sales</h1>");
  // A path never picked here falls back to the report's last picked template.
  const fs::path mine = dir / "mine.html";
  put(mine, "<p>{{count}}</p>");
  remember_template(file, key, mine.string(), note);
  ASSERT_TRUE(save(target, "/elsewhere/template.html").has_value());
  EXPECT_EQ(text_of(target), "<p>0</p>");
}

TEST_F(SavingWebPages, UnreadableTemplatesAndTemplateProblemsWriteNothing) {
  const std::string target = pick("out.html", key);
  put(target, "before");
  auto refusal_for = [&](std::string_view name, std::string_view content) {
    const fs::path t = dir / name;
    put(t, content);
    remember_template(file, std::nullopt, t.string(), note);
    return save(target, t.string());
  };
  const std::string exact(template_byte_limit, 'a');
  ASSERT_TRUE(refusal_for("exact.html", exact).has_value());
  EXPECT_EQ(text_of(target), exact);
  put(target, "before");
  const WebPageRefusal large = refusal_for("large.html", exact + "a").error();
  EXPECT_EQ(large.refused, Refused::template_unreadable);
  EXPECT_TRUE(large.message.ends_with("could not be read: it is more than 2048 KB, and a template is at most 2048 KB"))
      << large.message;
  const WebPageRefusal latin = refusal_for("latin.html", "caf\xE9 {{title}}").error();
  EXPECT_EQ(latin.refused, Refused::template_unreadable);
  EXPECT_NE(latin.message.find("offset 3"), std::string::npos) << latin.message;
  const WebPageRefusal problem = refusal_for("bad.html", "ok\n<a href={{title}}>").error();
  EXPECT_EQ(problem.refused, Refused::template_);
  EXPECT_EQ(problem.template_, (TemplateProblem{2, Problem::unquoted, "title"}));
  EXPECT_EQ(problem.message, template_problem_text(*problem.template_));
  remember_template(file, std::nullopt, (dir / "gone.html").string(), note);
  EXPECT_EQ(save(target, (dir / "gone.html").string()).error().refused, Refused::template_unreadable);
  EXPECT_EQ(text_of(target), "before");
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(web_page_saved_path(file, key), target);  // only the exact-size save counted
}

TEST_F(SavingWebPages, AMissingFolderIsWriteFailedAndChangesNothing) {
  const std::string target = pick("missing/out.html", key);
  const std::string before = text_of(file.path);
  auto refused = save(target);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().refused, Refused::write_failed);
  EXPECT_TRUE(refused.error().message.starts_with(target + " could not be written: ")) << refused.error().message;
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(text_of(file.path), before);
}

TEST_F(SavingWebPages, AFailedWriteOfTheChoicesIsJournaledNotFailed) {
  put(dir / "data", "a file where the folder should be");
  const std::string path = pick("a.html", key);
  ASSERT_EQ(journal.size(), 1U);
  EXPECT_TRUE(journal[0].starts_with("the web-page choices were not kept: ")) << journal[0];
  EXPECT_EQ(save(path).error().refused, Refused::not_chosen);
}

TEST_F(SavingWebPages, ChangesAtTheSameMomentAreAllKept) {
  auto picker = [this](std::string prefix) {
    for (int i = 0; i < 40; ++i) remember_web_page_choice(file, key, prefix + std::to_string(i) + ".html", {});
  };
  std::thread a(picker, "a"), b(picker, "b");
  a.join();
  b.join();
  EXPECT_EQ(load_web_pages_file(file).granted.size(), 80U);
}

}  // namespace web_pages_file_test
}  // namespace velk::app
