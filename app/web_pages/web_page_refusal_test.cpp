// The English texts of save_web_page's refusals and template problems.
#include "app/web_pages/web_page_refusal.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace velk::app {
namespace web_page_refusal_test {

TEST(WebPageRefusal, MessagesNameTheFile) {
  EXPECT_EQ(refuse_not_html("/tmp/a.txt").message,
            "/tmp/a.txt is not a web page: its name has to end in .html or .htm");
  EXPECT_EQ(refuse_not_chosen("/tmp/a.html").message,
            "/tmp/a.html was not chosen for a web page of this report in this computer's save dialog");
  EXPECT_EQ(refuse_template_not_chosen("t.html").message,
            "the template t.html was not chosen in this computer's open dialog");
  EXPECT_EQ(refuse_write_failed("a.html", "Permission denied").message,
            "a.html could not be written: Permission denied");
  WebPageRefusal r = refuse_not_html("x");
  EXPECT_FALSE(r.template_.has_value());
  EXPECT_EQ(r.path, "x");
}

TEST(WebPageRefusal, EveryTemplateProblemHasItsText) {
  const std::pair<TemplateProblem, std::string_view> cases[] = {
      {{4, Problem::end_without_each, std::nullopt},
       "line 4 of the template ends a block of records with <!--end each-->, and no <!--each record--> before it "
       "starts one"},
      {{5, Problem::nested, std::nullopt},
       "line 5 of the template starts a block of records inside another one; end the first with <!--end each--> "
       "before starting the next"},
      {{6, Problem::open_placeholder, std::nullopt},
       "line 6 of the template opens a placeholder with {{ and does not close it with }} on the same line"},
      {{8, Problem::unknown_name, "Colour"},
       "line 8 of the template names {{Colour}}, and this report has no field by that name; the placeholders are "
       "{{report}}, {{title}}, {{date}}, {{count}} and, between <!--each record--> and <!--end each-->, the "
       "report's fields"},
      {{9, Problem::field_outside, "Amount"},
       "line 9 of the template names the field {{Amount}} outside a block of records; a field has a value only "
       "between <!--each record--> and <!--end each-->"},
      {{10, Problem::report_inside, std::nullopt},
       "line 10 of the template puts {{report}} between <!--each record--> and <!--end each-->, which would repeat "
       "the whole report for every record"},
      {{11, Problem::inside_script, "Name"},
       "line 11 of the template puts {{Name}} inside <script> or <style>, where a value could run as code; move it "
       "out"},
      {{12, Problem::unquoted, "Site"},
       "line 12 of the template puts {{Site}} in an attribute without quotes round it, where a space in a value "
       "starts another attribute; put the attribute's value in quotes"},
      {{13, Problem::code_attribute, "Name"},
       "line 13 of the template puts {{Name}} inside an attribute such as onclick, style or srcdoc, where a value "
       "could run as code; move it out of that attribute"},
  };
  for (const auto& [problem, text] : cases) EXPECT_EQ(template_problem_text(problem), text);
}

TEST(WebPageRefusal, TemplateProblemsCarryLineAndName) {
  EXPECT_EQ(template_problem_text({3, Problem::unclosed, std::nullopt}),
            "line 3 of the template starts a block of records with <!--each record-->, and nothing after it ends "
            "the block with <!--end each-->");
  EXPECT_EQ(template_problem_text({7, Problem::unknown_filter, "Amount|upper"}),
            "line 7 of the template writes {{Amount|upper}}; the only form after | is link, on a field: "
            "{{Field name|link}}");
  EXPECT_EQ(template_problem_text({2, Problem::inside_tag, "Site"}),
            "line 2 of the template puts {{Site}} inside a tag, where a value could become part of the page's "
            "markup; for an address write {{Field name|link}} inside the quotes of an href or a src, and otherwise "
            "move {{Site}} out of the tag");
  WebPageRefusal r = refuse_template("t.html", {1, Problem::field_outside, "Customer"});
  EXPECT_EQ(r.refused, Refused::template_);
  EXPECT_EQ(r.message,
            "line 1 of the template names the field {{Customer}} outside a block of records; a field has a value "
            "only between <!--each record--> and <!--end each-->");
  ASSERT_TRUE(r.template_.has_value());
  EXPECT_EQ(r.template_->name, "Customer");
}

}  // namespace web_page_refusal_test
}  // namespace velk::app
