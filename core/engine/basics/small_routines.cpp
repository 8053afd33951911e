// Small stateless routines of the engine.
#include "core/engine/basics/small_routines.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/db/sqlite/text_collation.hpp"
#include "core/macro/macro_chain.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/text_routines.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {

std::vector<std::string> forms_running_macro(const std::vector<Form>& forms, std::string_view macro) {
  std::vector<std::string> out;
  for (const Form& form : forms) {
    bool runs = (form.when_opened && *form.when_opened == macro) || (form.when_new && *form.when_new == macro);
    for (const Item& item : form.items) {
      if (const auto* button = std::get_if<item::Button>(&item)) runs = runs || steps_call_macro(button->steps, macro);
    }
    if (runs && std::find(out.begin(), out.end(), form.name) == out.end()) out.push_back(form.name);
  }
  return out;
}

std::vector<std::string> macros_running_macro(const std::vector<Macro>& macros, std::string_view macro) {
  std::vector<std::string> out;
  for (const Macro& m : macros) {
    if (m.name != macro && steps_call_macro(m.steps, macro)) out.push_back(m.name);
  }
  return out;
}

std::string normalize_code(std::string_view typed) {
  std::string out;
  keep_code_characters(typed, out);
  return out;
}

std::string original_file_name(std::string_view name, bool outlook) {
  const std::size_t cut = name.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  std::string safe;
  safe_file_name(base, safe);
  // White space is trimmed from the ends, then dots: white space the dots enclosed stays, as a name
  // may hold it anywhere.
  std::string_view trimmed = trim_white_space(safe);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  std::string out = trimmed.empty() ? std::string("message") : std::string(trimmed);
  const std::string suffix = outlook ? ".msg" : ".eml";
  std::string lower = out;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.size() >= suffix.size() && lower.ends_with(suffix)) return out;
  return out + suffix;
}

velk::Expected<void, CommandError> check_storage_name(const std::vector<FieldDef>& fields,
                                                      std::string_view renamed_ident,
                                                      std::string_view new_display_name) {
  for (const FieldDef& f : fields) {
    if (f.ident == renamed_ident) continue;
    if (same_ignoring_ascii_case(f.ident, new_display_name)) {
      return std::unexpected(
          CommandError::conflict(
              fmt::format("a field shown as '{}' would be read as the storage name of '{}' in a formula",
                          new_display_name, f.display_name))
              .with_said(
                  said("rename.storageName", {{"field", std::string(new_display_name)}, {"other", f.display_name}})));
    }
  }
  return {};
}

}  // namespace velk::core::engine
