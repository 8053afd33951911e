// Why save_web_page refused: the kind, its English message, the file concerned and the problem
// found in the person's template.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

enum class Refused : std::uint8_t {
  not_html,
  not_chosen,
  template_not_chosen,
  template_unreadable,
  template_,
  write_failed
};
constexpr auto describe(json::For<Refused>) {
  return json::names<Refused>("Refused", "not_html", "not_chosen", "template_not_chosen", "template_unreadable",
                              "template", "write_failed");
}

enum class Problem : std::uint8_t {
  unclosed,
  end_without_each,
  nested,
  open_placeholder,
  unknown_name,
  field_outside,
  report_inside,
  unknown_filter,
  inside_tag,
  inside_script,
  unquoted,
  code_attribute
};
constexpr auto describe(json::For<Problem>) {
  return json::names<Problem>("Problem", "unclosed", "end_without_each", "nested", "open_placeholder", "unknown_name",
                              "field_outside", "report_inside", "unknown_filter", "inside_tag", "inside_script",
                              "unquoted", "code_attribute");
}

struct TemplateProblem {
  std::uint64_t line = 1;
  Problem problem = Problem::unclosed;
  std::optional<std::string> name;  // the placeholder involved; none for the block-marker kinds
  bool operator==(const TemplateProblem&) const = default;
};
constexpr auto describe(json::For<TemplateProblem>) {
  return json::record("TemplateProblem", json::member("line", &TemplateProblem::line),
                      json::member("problem", &TemplateProblem::problem), json::member("name", &TemplateProblem::name));
}

struct WebPageRefusal {
  Refused refused = Refused::not_html;
  std::string message;
  std::filesystem::path path;
  std::optional<TemplateProblem> template_;  // JSON key "template"; null unless refused is template
  bool operator==(const WebPageRefusal&) const = default;
};
constexpr auto describe(json::For<WebPageRefusal>) {
  return json::record("WebPageRefusal", json::member("refused", &WebPageRefusal::refused),
                      json::member("message", &WebPageRefusal::message), json::member("path", &WebPageRefusal::path),
                      json::member("template", &WebPageRefusal::template_));
}

// "line 3 of the template starts a block of records with <!--each record-->, and ...".
std::string template_problem_text(const TemplateProblem& problem);

// Each refusal with its English message. `reason` and `error` are the system's or decoder's texts.
WebPageRefusal refuse_not_html(std::string path);
WebPageRefusal refuse_not_chosen(std::string path);
WebPageRefusal refuse_template_not_chosen(std::string template_path);
WebPageRefusal refuse_template_unreadable(std::string template_path, std::string_view reason);
WebPageRefusal refuse_template(std::string template_path, TemplateProblem problem);
WebPageRefusal refuse_write_failed(std::string path, std::string_view error);

// A template holds at most this many bytes; exactly this many are accepted.
inline constexpr std::uint64_t template_byte_limit = 2'097'152;

}  // namespace velk::app
