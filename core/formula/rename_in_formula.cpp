// Rewriting a formula for a field's new name, and writing a name the way formula text does.
#include "core/formula/rename_in_formula.hpp"

#include <vector>

#include "core/formula/call_checks.hpp"
#include "core/formula/code_points.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/letter_case.hpp"
#include "core/formula/tokenize.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::formula {
namespace {

bool is_keyword(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return lower == "or" || lower == "and" || lower == "not" || lower == "true" || lower == "false";
}

bool is_function_name(std::string_view name) {
  const std::string upper = unicode_upper(name);
  for (const std::string_view known : formula_function_names) {
    if (known == upper) return true;
  }
  return false;
}

bool reads_as_bare_name(std::string_view name) {
  const std::u32string cps = formula_code_points(name);
  if (cps.empty() || !is_name_start(cps[0])) return false;
  for (std::size_t i = 1; i < cps.size(); ++i) {
    if (!is_name_part(cps[i])) return false;
  }
  return true;
}

}  // namespace

std::string quote_formula_name(std::string_view name) {
  if (is_valid_utf8(name) && reads_as_bare_name(name) && !is_keyword(name) && !is_function_name(name)) {
    return std::string(name);
  }
  std::string out = "[";
  for (const char c : lossy_utf8(name)) {
    out.push_back(c);
    if (c == ']') out.push_back(']');
  }
  out.push_back(']');
  return out;
}

std::optional<std::string> rename_in_formula(std::string_view text, const FormulaScope& scope, std::string_view table,
                                             std::string_view field, std::string_view new_name) {
  const auto tokens = tokenize_formula(text);
  if (!tokens) return std::nullopt;
  const std::vector<std::size_t> hits = refs_to_field(formula_references(*tokens, scope), table, field);
  if (hits.empty()) return std::nullopt;
  // Token positions count code points of the text as the tokenizer read it.
  const std::string valid = lossy_utf8(text);
  std::vector<std::size_t> byte_at;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    if ((static_cast<unsigned char>(valid[i]) & 0xC0) != 0x80) byte_at.push_back(i);
  }
  byte_at.push_back(valid.size());
  const std::string replacement = quote_formula_name(new_name);
  std::string out;
  std::size_t copied = 0;
  for (const std::size_t index : hits) {
    const Token& token = (*tokens)[index];
    out.append(valid, copied, byte_at[token.at] - copied);
    out += replacement;
    copied = byte_at[token.end];
  }
  out.append(valid, copied);
  return out;
}

}  // namespace velk::core::formula
