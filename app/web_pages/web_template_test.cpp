// Web page templates: the problems a template is refused for, and what a good one writes.
#include "app/web_pages/web_template.hpp"

#include <gtest/gtest.h>

#include "app/web_pages/web_page_writer.hpp"

namespace velk::app {

void PrintTo(const TemplateProblem& p, std::ostream* os) { *os << template_problem_text(p); }

namespace web_template_test {

const std::vector<std::string> fields{" Name ", "Site", "Date"};

struct ProblemCase {
  std::string_view text;
  std::uint64_t line;
  Problem problem;
  std::optional<std::string> name;
};

TEST(WebTemplate, RefusesTemplatesWithTheLineAndTheReason) {
  const ProblemCase cases[] = {
      {"a\n<!--each record-->\n{{name}}", 2, Problem::unclosed, std::nullopt},
      {"<!--  EACH \n Record -->\n<!--each record-->", 3, Problem::nested, std::nullopt},
      {"x\n\n<!--end each-->", 3, Problem::end_without_each, std::nullopt},
      {"a {{title\n}}", 1, Problem::open_placeholder, std::nullopt},
      {"\n{{title", 2, Problem::open_placeholder, std::nullopt},
      {"{{nobody}}", 1, Problem::unknown_name, "nobody"},
      {"<!--each record-->{{ nobody | link }}<!--end each-->", 1, Problem::unknown_name, "nobody"},
      {"{{Name}}", 1, Problem::field_outside, "Name"},
      {"<!--each record-->\n{{report}}<!--end each-->", 2, Problem::report_inside, std::nullopt},
      {"{{title|link}}", 1, Problem::unknown_filter, "title|link"},
      {"<!--each record-->{{ Name | bold }}<!--end each-->", 1, Problem::unknown_filter, "Name | bold"},
      {"<!--each record-->{{Name|}}<!--end each-->", 1, Problem::unknown_filter, "Name|"},
      // The name is judged before the place.
      {"<script>{{nobody}}</script>", 1, Problem::unknown_name, "nobody"},
      {"<script>var t = '{{title}}';</script>", 1, Problem::inside_script, "title"},
      {"<STYLE>p{}\n{{ title }}</style>", 2, Problem::inside_script, "title"},
      {"<script type=\"module\">x</script  >{{title}}<script>{{date}}", 1, Problem::inside_script, "date"},
      {"<p {{title}}>", 1, Problem::inside_tag, "title"},
      {"<p class=\"a\" {{title}}>", 1, Problem::inside_tag, "title"},
      {"<{{title}}", 1, Problem::inside_tag, "title"},
      {"</{{title}}", 1, Problem::inside_tag, "title"},
      {"<!{{title}}", 1, Problem::inside_tag, "title"},
      {"<p{{title}}", 1, Problem::inside_tag, "title"},
      {"<div title=\"{{report}}\">", 1, Problem::inside_tag, "report"},
      {"<!--each record--><a title=\"{{Name}}\"><!--end each-->", 1, Problem::inside_tag, "Name"},
      {"<a title={{title}}>", 1, Problem::unquoted, "title"},
      {"<a title=x{{title}}>", 1, Problem::unquoted, "title"},
      {"<a title = {{title}}>", 1, Problem::unquoted, "title"},
      {"<a onclick=\"go('{{title}}')\">", 1, Problem::code_attribute, "title"},
      {"<a ONMOUSEOVER='{{title}}'>", 1, Problem::code_attribute, "title"},
      {"<p style=\"color:{{count}}\">", 1, Problem::code_attribute, "count"},
      {"<iframe srcdoc=\"{{title}}\">", 1, Problem::code_attribute, "title"},
      // A record's address may not stand where it would load code or move the page elsewhere.
      {"<!--each record--><script src=\"{{Site|link}}\"></script><!--end each-->", 1, Problem::code_attribute,
       "Site|link"},
      {"<!--each record--><base href=\"{{Site|link}}\"><!--end each-->", 1, Problem::code_attribute, "Site|link"},
      {"<!--each record--><object data=\"{{Site|link}}\"></object><!--end each-->", 1, Problem::code_attribute,
       "Site|link"},
      {"<!--each record--><EMBED src='{{Site|link}}'><!--end each-->", 1, Problem::code_attribute, "Site|link"},
      {"<!--each record--><link rel=\"stylesheet\" href=\"{{Site|link}}\"><!--end each-->", 1, Problem::code_attribute,
       "Site|link"},
      {"<!--each record--><meta http-equiv=\"refresh\" content=\"0;url={{Site|link}}\"><!--end each-->", 1,
       Problem::code_attribute, "Site|link"},
      // Line numbers count line feeds only.
      {"a\rb\r{{nobody}}", 1, Problem::unknown_name, "nobody"},
  };
  for (const ProblemCase& c : cases) {
    auto parsed = parse_template(c.text, fields);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), (TemplateProblem{c.line, c.problem, c.name})) << c.text;
  }
}

struct RenderCase {
  std::string_view text;
  std::string_view html;
};

TEST(WebTemplate, WritesThePlaceholdersWhereTheyMayStand) {
  WebPage page;
  page.title = "Q&A";
  page.date = "1 May";
  page.count = 1234;
  page.fields = fields;
  page.records = {
      {Cell{"Ann <1>", std::string(" https://a.example/?x=1&y=2 "), 1, std::nullopt, false, {}},
       Cell{"site", std::string("javascript:alert(1)"), 1, std::nullopt, false, {}},
       Cell{"d1\r\nd2", std::nullopt, 1, std::nullopt, false, {}}},
      {Cell{"Bo", std::nullopt, 1, std::nullopt, false, {}}},
  };
  const RenderCase cases[] = {
      {"{{title}}|{{ TITLE }}|{{Count}}|{{  date  }}", "Q&amp;A|Q&amp;A|1234|1 May"},
      // Inside a block, a field named Date wins over the page's date.
      {"{{date}}<!--each record-->[{{date}}]<!--end each-->", "1 May[d1<br>\nd2][]"},
      {"<!--each record-->{{name}},{{ Name | LINK }};<!--end each-->",
       "Ann &lt;1&gt;,<a href=\"https://a.example/?x=1&amp;y=2\">Ann &lt;1&gt;</a>;Bo,Bo;"},
      {"<!--each record--><a href=\"{{Name|link}}\" title=\"{{title}} {{count}}\">x</a><!--end each-->",
       "<a href=\"https://a.example/?x=1&amp;y=2\" title=\"Q&amp;A 1234\">x</a><a href=\"\" title=\"Q&amp;A 1234\">x</a>"},
      // A refused link writes nothing, in an address or as an anchor.
      {"<!--each record--><img src='{{site|link}}'>{{site|link}}<!--end each-->", "<img src=''>site<img src=''>"},
      {"<!-- {{title}} -->{{count}}", "<!-- {{title}} -->1234"},
      {"<!--each record-->a<!--end each-->", "aa"},
      {"<p>{{title}}</p><!-- never closed {{nobody}} <!--end each-->",
       "<p>Q&amp;A</p><!-- never closed {{nobody}} <!--end each-->"},
      {"<scripts>{{title}}</scripts>", "<scripts>Q&amp;A</scripts>"},
      {"<script>1</script>{{title}}", "<script>1</script>Q&amp;A"},
      {"<?xml version=\"1.0\"?>{{title}}", "<?xml version=\"1.0\"?>Q&amp;A"},
  };
  for (const RenderCase& c : cases) {
    auto parsed = parse_template(c.text, page.fields);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << template_problem_text(parsed.error());
    EXPECT_EQ(render_template(*parsed, page, nullptr, {}), c.html) << c.text;
  }
}

TEST(WebTemplate, ABlockOverNoRecordsWritesNothingAndTheReportIsTheBody) {
  WebPage page;
  page.title = "T";
  page.fields = fields;
  auto rendered =
      render_web_page(page, std::string("<main>{{report}}</main><!--each record-->{{Name}}<!--end each-->"), {});
  ASSERT_TRUE(rendered.has_value());
  EXPECT_EQ(*rendered, "<main>" + report_html_wrapper(page, {}) + "</main>");
  auto refused = render_web_page(page, std::string("{{nobody}}"), {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().problem, Problem::unknown_name);
}

}  // namespace web_template_test
}  // namespace velk::app
