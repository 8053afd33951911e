// The text functions: UPPER, LOWER, TRIM, LEFT, RIGHT, MID, LENGTH, REPLACE and TEXT.
#include "core/formula/text_functions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/formula/letter_case.hpp"
#include "core/formula/operand_forms.hpp"

namespace velk::core::formula {
namespace {

constexpr FormulaType text_kind{FormulaTag::text};

velk::Expected<std::string, FormulaProblem> text_of(const Fragment& piece, const FormulaCall& call) {
  return text_form(piece, call.name, call.at);
}

}  // namespace

Parsed compile_change_text(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  return call_result(fmt::format("{}({})", ascii_lower(call.name), *t), text_kind, arguments,
                     text_form_levels(arguments[0].kind) + 1);
}

Parsed compile_left(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 2, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  auto n = whole_number_argument(arguments[1], call);
  if (!n) return std::unexpected(std::move(n.error()));
  return call_result(fmt::format("substr({}, 1, {})", *t, *n), text_kind, arguments,
                     text_form_levels(arguments[0].kind) + 1);
}

Parsed compile_right(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 2, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  auto n = whole_number_argument(arguments[1], call);
  if (!n) return std::unexpected(std::move(n.error()));
  return call_result(fmt::format("substr({0}, max(length({0}) - ({1}) + 1, 1), {1})", *t, *n), text_kind, arguments,
                     text_form_levels(arguments[0].kind) + 5);
}

Parsed compile_mid(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 3, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  auto start = whole_number_argument(arguments[1], call);
  if (!start) return std::unexpected(std::move(start.error()));
  auto count = whole_number_argument(arguments[2], call);
  if (!count) return std::unexpected(std::move(count.error()));
  return call_result(fmt::format("substr({}, {}, {})", *t, *start, *count), text_kind, arguments,
                     text_form_levels(arguments[0].kind) + 1);
}

Parsed compile_length(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  return call_result(fmt::format("length({})", *t), FormulaType{FormulaTag::integer}, arguments,
                     text_form_levels(arguments[0].kind) + 1);
}

Parsed compile_replace(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 3, call); !arity) return std::unexpected(arity.error());
  std::string parts[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto t = text_of(arguments[i], call);
    if (!t) return std::unexpected(std::move(t.error()));
    parts[i] = std::move(*t);
  }
  std::size_t levels = 0;
  for (const Fragment& a : arguments) levels = std::max(levels, text_form_levels(a.kind));
  return call_result(fmt::format("replace({}, {}, {})", parts[0], parts[1], parts[2]), text_kind, arguments,
                     levels + 1);
}

Parsed compile_text(const CallArguments& arguments, const FormulaCall& call) {
  if (auto arity = check_arity(arguments, 1, call); !arity) return std::unexpected(arity.error());
  auto t = text_of(arguments[0], call);
  if (!t) return std::unexpected(std::move(t.error()));
  return call_result(std::move(*t), text_kind, arguments, text_form_levels(arguments[0].kind));
}

}  // namespace velk::core::formula
