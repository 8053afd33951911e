// Steps that name a report: the preview, the print and the web page of an export.
#include "core/macro/report_in_steps.hpp"

#include <string>
#include <variant>

namespace velk::core::macro {

bool rename_report_in_step(Step& step, std::string_view old_name, std::string_view new_name) {
  if (auto* s = std::get_if<step::PreviewReport>(&step.kind()); s && s->name == old_name) {
    s->name = std::string(new_name);
    return true;
  }
  if (auto* s = std::get_if<step::PrintReport>(&step.kind()); s && s->name == old_name) {
    s->name = std::string(new_name);
    return true;
  }
  if (auto* s = std::get_if<step::ExportRecords>(&step.kind()); s && s->web_page && s->web_page->report == old_name) {
    s->web_page->report = std::string(new_name);
    return true;
  }
  return false;
}

}  // namespace velk::core::macro
