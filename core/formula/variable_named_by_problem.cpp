// Which of a table's variables a problem about a missing field names, if any.
#include "core/formula/variable_named_by_problem.hpp"

#include "core/formula/letter_case.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::formula {
namespace {

// Names are the same once trimmed and lower-cased.
bool same_name(std::string_view a, std::string_view b) {
  const std::string x = lossy_utf8(a);
  const std::string y = lossy_utf8(b);
  return unicode_lower(trim_white_space(x)) == unicode_lower(trim_white_space(y));
}

std::optional<std::string> missing_field_name(const Said& said) {
  const auto param = [&](const char* name) -> std::optional<std::string> {
    const auto found = said.params.find(name);
    if (found == said.params.end()) return std::nullopt;
    return found->second;
  };
  if (said.key == "formula.noSuchField") return param("field");
  if (param("whyKey") == "formula.noSuchField") return param("why.field");
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> variable_named_by_problem(const Said& said, std::span<const std::string> variable_names) {
  const auto name = missing_field_name(said);
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < variable_names.size(); ++i) {
    if (same_name(variable_names[i], *name)) return i;
  }
  return std::nullopt;
}

}  // namespace velk::core::formula
