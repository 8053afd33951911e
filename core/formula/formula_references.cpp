// The fields a formula names, found from its tokens alone, and the questions asked of them.
#include "core/formula/formula_references.hpp"

#include "core/formula/call_checks.hpp"
#include "core/formula/formula_parser.hpp"
#include "core/formula/letter_case.hpp"
#include "core/formula/tokenize.hpp"

namespace velk::core::formula {
namespace {

bool is_symbol_at(const std::vector<Token>& tokens, std::size_t i, std::string_view symbol) {
  return i < tokens.size() && tokens[i].kind == TokenKind::symbol && tokens[i].text == symbol;
}

bool is_name_or_text_at(const std::vector<Token>& tokens, std::size_t i) {
  return i < tokens.size() && (tokens[i].kind == TokenKind::name || tokens[i].kind == TokenKind::text);
}

bool is_summary_name(std::string_view name) { return is_summary_function(unicode_upper(name)); }

const Reach* reach_named(const FormulaScope& scope, std::string_view name) {
  for (const Reach& reach : scope.reachable) {
    if (equal_ignoring_ascii_case(reach.name, name)) return &reach;
  }
  return nullptr;
}

}  // namespace

std::vector<FormulaRef> formula_references(const std::vector<Token>& tokens, const FormulaScope& scope) {
  std::vector<FormulaRef> refs;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& token = tokens[i];
    if (token.kind != TokenKind::name) {
      ++i;
      continue;
    }
    if (is_symbol_at(tokens, i + 1, "(")) {
      if (!is_summary_name(token.text)) {
        i += 2;
        continue;
      }
      if (!is_name_or_text_at(tokens, i + 2) || !is_symbol_at(tokens, i + 3, ",")) {
        i += 3;
        continue;
      }
      const Reach* reach = reach_named(scope, tokens[i + 2].text);
      if (reach != nullptr && is_name_or_text_at(tokens, i + 4)) {
        if (const FieldDef* field = find_formula_field(reach->far, tokens[i + 4].text)) {
          refs.push_back(FormulaRef{reach->far.ident, field->ident, i + 4});
        }
      }
      i += 5;
      continue;
    }
    const std::string lower = ascii_lower(token.text);
    if (lower != "or" && lower != "and" && lower != "not" && lower != "true" && lower != "false") {
      if (const FieldDef* field = find_formula_field(scope.table, token.text)) {
        refs.push_back(FormulaRef{scope.table.ident, field->ident, i});
      }
    }
    ++i;
  }
  return refs;
}

bool formula_refers_to(std::string_view text, const FormulaScope& scope, std::string_view table,
                       std::string_view field) {
  const auto tokens = tokenize_formula(text);
  if (!tokens) return false;
  for (const FormulaRef& ref : formula_references(*tokens, scope)) {
    if (ref.table == table && ref.field == field) return true;
  }
  return false;
}

bool formula_summarises_over(std::string_view text, std::string_view relationship) {
  const auto tokens = tokenize_formula(text);
  if (!tokens) return false;
  const std::vector<Token>& t = *tokens;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == TokenKind::name && is_summary_name(t[i].text) && is_symbol_at(t, i + 1, "(") &&
        is_name_or_text_at(t, i + 2) && equal_ignoring_ascii_case(t[i + 2].text, relationship)) {
      return true;
    }
  }
  return false;
}

std::vector<std::size_t> refs_to_field(const std::vector<FormulaRef>& references, std::string_view table,
                                       std::string_view field) {
  std::vector<std::size_t> out;
  for (const FormulaRef& ref : references) {
    if (ref.table == table && ref.field == field) out.push_back(ref.token);
  }
  return out;
}

}  // namespace velk::core::formula
