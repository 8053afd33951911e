// The English messages of save_web_page's refusals and of the problems found in templates.
#include "app/web_pages/web_page_refusal.hpp"

#include <utility>

#include <fmt/format.h>

namespace velk::app {
namespace {

WebPageRefusal refusal(Refused kind, std::string message, std::string path) {
  return WebPageRefusal{kind, std::move(message), std::move(path), std::nullopt};
}

}  // namespace

std::string template_problem_text(const TemplateProblem& p) {
  const std::string name = p.name.value_or("");
  std::string rest;
  switch (p.problem) {
    case Problem::unclosed:
      rest =
          "starts a block of records with <!--each record-->, and nothing after it ends the block with <!--end each-->";
      break;
    case Problem::end_without_each:
      rest = "ends a block of records with <!--end each-->, and no <!--each record--> before it starts one";
      break;
    case Problem::nested:
      rest =
          "starts a block of records inside another one; end the first with <!--end each--> before starting the next";
      break;
    case Problem::open_placeholder:
      rest = "opens a placeholder with {{ and does not close it with }} on the same line";
      break;
    case Problem::unknown_name:
      rest = fmt::format(
          "names {{{{{}}}}}, and this report has no field by that name; the placeholders are {{{{report}}}}, "
          "{{{{title}}}}, {{{{date}}}}, {{{{count}}}} and, between <!--each record--> and <!--end each-->, the "
          "report's fields",
          name);
      break;
    case Problem::field_outside:
      rest = fmt::format(
          "names the field {{{{{}}}}} outside a block of records; a field has a value only between <!--each "
          "record--> and <!--end each-->",
          name);
      break;
    case Problem::report_inside:
      rest =
          "puts {{report}} between <!--each record--> and <!--end each-->, which would repeat the whole report for every record";
      break;
    case Problem::unknown_filter:
      rest = fmt::format("writes {{{{{}}}}}; the only form after | is link, on a field: {{{{Field name|link}}}}", name);
      break;
    case Problem::inside_tag:
      rest = fmt::format(
          "puts {{{{{0}}}}} inside a tag, where a value could become part of the page's markup; for an address "
          "write {{{{Field name|link}}}} inside the quotes of an href or a src, and otherwise move {{{{{0}}}}} out of "
          "the tag",
          name);
      break;
    case Problem::inside_script:
      rest =
          fmt::format("puts {{{{{}}}}} inside <script> or <style>, where a value could run as code; move it out", name);
      break;
    case Problem::unquoted:
      rest = fmt::format(
          "puts {{{{{}}}}} in an attribute without quotes round it, where a space in a value starts another "
          "attribute; put the attribute's value in quotes",
          name);
      break;
    case Problem::code_attribute:
      rest = fmt::format(
          "puts {{{{{}}}}} inside an attribute such as onclick, style or srcdoc, where a value could run as code; "
          "move it out of that attribute",
          name);
      break;
  }
  return fmt::format("line {} of the template {}", p.line, rest);
}

WebPageRefusal refuse_not_html(std::string path) {
  std::string message = path + " is not a web page: its name has to end in .html or .htm";
  return refusal(Refused::not_html, std::move(message), std::move(path));
}

WebPageRefusal refuse_not_chosen(std::string path) {
  std::string message = path + " was not chosen for a web page of this report in this computer's save dialog";
  return refusal(Refused::not_chosen, std::move(message), std::move(path));
}

WebPageRefusal refuse_template_not_chosen(std::string template_path) {
  std::string message = "the template " + template_path + " was not chosen in this computer's open dialog";
  return refusal(Refused::template_not_chosen, std::move(message), std::move(template_path));
}

WebPageRefusal refuse_template_unreadable(std::string template_path, std::string_view reason) {
  std::string message = fmt::format("the template {} could not be read: {}", template_path, reason);
  return refusal(Refused::template_unreadable, std::move(message), std::move(template_path));
}

WebPageRefusal refuse_template(std::string template_path, TemplateProblem problem) {
  WebPageRefusal r = refusal(Refused::template_, template_problem_text(problem), std::move(template_path));
  r.template_ = std::move(problem);
  return r;
}

WebPageRefusal refuse_write_failed(std::string path, std::string_view error) {
  std::string message = fmt::format("{} could not be written: {}", path, error);
  return refusal(Refused::write_failed, std::move(message), std::move(path));
}

}  // namespace velk::app
