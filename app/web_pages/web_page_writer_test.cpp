// The web page writer: golden files of the exact HTML, and the small pieces on their own.
#include "app/web_pages/web_page_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace velk::app {
namespace web_page_writer_test {

namespace fs = std::filesystem;

// CTest names the source folder in the environment, so no object holds the path of one clone.
fs::path fixtures() {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  return fs::path(top ? top : ".") / "testdata" / "web_pages";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

WebPage page_of(std::string_view name) {
  auto page = json::from_text<WebPage>(file_text(fixtures() / (std::string(name) + ".json")));
  EXPECT_TRUE(page.has_value()) << name << ": " << (page ? "" : page.error().text());
  return page ? *page : WebPage{};
}

const AddedLinkKinds added{"notes"};

// Each fixture page written as its own page must match its golden file byte for byte.
class GoldenPage : public ::testing::TestWithParam<std::string_view> {};

TEST_P(GoldenPage, MatchesItsGoldenFile) {
  const WebPage page = page_of(GetParam());
  const std::string written = write_default_page(page, added);
  const fs::path golden = fixtures() / (std::string(GetParam()) + ".html");
  EXPECT_EQ(written, file_text(golden));
  if (written != file_text(golden)) {
    // Leaves what was written beside the test's temporary files, to compare with the golden one.
    const fs::path actual = fs::temp_directory_path() / ("velk-web-page-" + std::string(GetParam()) + ".html");
    std::ofstream(actual, std::ios::binary) << written;
    ADD_FAILURE() << "written: " << actual;
  }
  EXPECT_TRUE(written.ends_with("</html>\n"));
  auto rendered = render_web_page(page, std::nullopt, added);
  ASSERT_TRUE(rendered.has_value());
  EXPECT_EQ(*rendered, written);
}

INSTANTIATE_TEST_SUITE_P(WebPages, GoldenPage, ::testing::Values("text", "table", "grid", "blocks"),
                         [](const auto& info) { return std::string(info.param); });

TEST(WebPageWriter, TheReportBodyEndsWithItsDivAlone) {
  const std::string body = report_html_wrapper(page_of("blocks"), added);
  EXPECT_TRUE(body.starts_with("<div class=\"velk-report\"><style>.velk-report{"));
  EXPECT_TRUE(body.ends_with("</section>\n</div>"));
}

// The element holds the one style sheet, then the heading (written even when empty), then the parts.
TEST(WebPageWriter, AReportWithoutPartsIsItsSheetAndHeadingAlone) {
  const std::string blocks = report_html_wrapper(page_of("blocks"), added);
  const std::string sheet = blocks.substr(0, blocks.find("</style>") + 8);
  ASSERT_TRUE(sheet.starts_with("<div class=\"velk-report\"><style>")) << sheet;
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '}'), 24) << "24 rules, nothing between them";
  for (const auto& [title, heading] :
       {std::pair{"Sales & costs", "<h1>Sales &amp; costs</h1>\n"}, {"", "<h1></h1>\n"}}) {
    WebPage page;
    page.title = title;
    EXPECT_EQ(report_html_wrapper(page, added), sheet + heading + "</div>") << title;
  }
}

TEST(WebPageWriter, EscapesTheFiveCharactersOnly) {
  EXPECT_EQ(escape_html("a&b<c>d\"e'f é\n"), "a&amp;b&lt;c&gt;d&quot;e&#39;f é\n");
  const std::pair<std::string_view, std::string_view> lines[] = {{"a\r\nb", "a<br>\nb"},
                                                                 {"a\rb", "a<br>\nb"},
                                                                 {"a\n\rb", "a<br>\n<br>\nb"},
                                                                 {"\r", "<br>\n"},
                                                                 {"<\n>", "&lt;<br>\n&gt;"}};
  for (auto [in, out] : lines) EXPECT_EQ(html_lines(in), out) << in;
}

TEST(WebPageWriter, ClassAttributeNamesInOrder) {
  EXPECT_EQ(class_attribute(false, std::nullopt, false), "");
  EXPECT_EQ(class_attribute(true, std::nullopt, false), " class=\"num\"");
  EXPECT_EQ(class_attribute(false, core::report::Shade::grey, true), " class=\"shade-grey group-start\"");
  EXPECT_EQ(class_attribute(true, core::report::Shade::yellow, true), " class=\"num shade-yellow group-start\"");
}

TEST(WebPageWriter, AnEmptyGridHeadingIsAnEmptyCellWithItsWidthOnly) {
  GridHead head{"", 3, 4, true, true, core::report::Shade::blue, true};
  EXPECT_EQ(grid_head_cell(head, "col"), "<td colspan=\"3\"></td>");
  head.across = 1;
  EXPECT_EQ(grid_head_cell(head, "col"), "<td></td>");
  EXPECT_EQ(grid_head_cell(GridHead{"x", 1, 1, false, true, std::nullopt, false}, "col"), "<th scope=\"row\">x</th>");
}

TEST(WebPageWriter, OnlyAdmittedLinksBecomeAnchors) {
  struct Case {
    std::string_view link;
    std::string_view html;
  };
  const Case cases[] = {
      {"https://a.example/?p=1&q=2", "<a href=\"https://a.example/?p=1&amp;q=2\">t</a>"},
      {" mailto:a@b.example ", "<a href=\"mailto:a@b.example\">t</a>"},
      {"NOTES://x", "<a href=\"NOTES://x\">t</a>"},
      {"javascript:alert(1)", "t"},
      {"data:text/html,x", "t"},
      {"gopher://x", "t"},
      {"no address", "t"},
      {"   ", "t"},
      {"https://a.example/\"onmouseover=\"x", "<a href=\"https://a.example/&quot;onmouseover=&quot;x\">t</a>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_content(Cell{"t", std::string(c.link), 1, std::nullopt, false, {}}, added), c.html) << c.link;
  }
}

}  // namespace web_page_writer_test
}  // namespace velk::app
