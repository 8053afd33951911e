// Function calls: reads the arguments up to ")" and hands them to the function's own rules.
#include "core/formula/compile_call.hpp"

#include <fmt/format.h>

#include <array>

#include "core/formula/call_checks.hpp"
#include "core/formula/choice_functions.hpp"
#include "core/formula/date_functions.hpp"
#include "core/formula/letter_case.hpp"
#include "core/formula/number_functions.hpp"
#include "core/formula/summaries.hpp"
#include "core/formula/text_functions.hpp"

namespace velk::core::formula {
namespace {

using CompileFunction = Parsed (*)(const CallArguments&, const FormulaCall&);

struct KnownFunction {
  std::string_view name;
  CompileFunction compile;
};

constexpr std::array<KnownFunction, 18> known_functions{{
    {"IF", compile_if},
    {"ISBLANK", compile_isblank},
    {"UPPER", compile_change_text},
    {"LOWER", compile_change_text},
    {"TRIM", compile_change_text},
    {"LEFT", compile_left},
    {"RIGHT", compile_right},
    {"MID", compile_mid},
    {"LENGTH", compile_length},
    {"REPLACE", compile_replace},
    {"TEXT", compile_text},
    {"ROUND", compile_round},
    {"ABS", compile_abs},
    {"MIN", compile_min_max},
    {"MAX", compile_min_max},
    {"YEAR", compile_date_part},
    {"MONTH", compile_date_part},
    {"DAY", compile_date_part},
}};

velk::Expected<CallArguments, FormulaProblem> read_arguments(FormulaParser& parser, const FormulaCall& call) {
  CallArguments arguments;
  const auto next = [&]() -> const Token* {
    return parser.at < parser.tokens.size() ? &parser.tokens[parser.at] : nullptr;
  };
  const Token* first = next();
  if (first != nullptr && first->kind == TokenKind::symbol && first->text == ")") {
    ++parser.at;
    return arguments;
  }
  while (true) {
    auto argument = parse_expression(parser, 0);
    if (!argument) return std::unexpected(std::move(argument.error()));
    arguments.push_back(std::move(*argument));
    const Token* after = next();
    if (after == nullptr) {
      return std::unexpected(call_problem(fmt::format("{} has no closing ')'", call.name), call));
    }
    ++parser.at;
    if (after->kind == TokenKind::symbol && after->text == ",") continue;
    if (after->kind == TokenKind::symbol && after->text == ")") return arguments;
    return std::unexpected(formula_problem(
        fmt::format("I expected ',' or ')' in {} and found '{}'", call.name, describe_token(*after)), after->at));
  }
}

std::string known_names_text() {
  std::string out;
  for (const std::string_view name : formula_function_names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

Parsed compile_call(FormulaParser& parser, std::string_view name, std::size_t at) {
  const FormulaCall call{unicode_upper(name), at};
  if (is_summary_function(call.name)) return compile_summary(parser, call);
  auto arguments = read_arguments(parser, call);
  if (!arguments) return std::unexpected(std::move(arguments.error()));
  // Looked up only now, so a problem inside an argument is reported first.
  for (const KnownFunction& known : known_functions) {
    if (known.name == call.name) return known.compile(*arguments, call);
  }
  if (call.name == "NOW" || call.name == "TODAY") {
    return std::unexpected(
        call_problem("a calculation cannot use today's date: it would have to be worked out afresh every day, "
                     "and a report printed last week would no longer say what it said. Put the date in a field "
                     "instead \xE2\x80\x94 a field can start out holding the day the record was made.",
                     call));
  }
  return std::unexpected(call_problem(
      fmt::format("I do not know a function called '{}'. There is {}.", call.name, known_names_text()), call));
}

}  // namespace velk::core::formula
