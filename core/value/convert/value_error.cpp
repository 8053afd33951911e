// ValueError: the refusal of a value for a field, its English text, its Said and its core error.
#include "core/value/convert/value_error.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "core/value/overload.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::value {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> holds_keys{{
    {"text", "expects.text"},
    {"whole numbers", "expects.wholeNumbers"},
    {"numbers", "expects.numbers"},
    {"true or false", "expects.trueOrFalse"},
    {"exact decimal amounts", "expects.exactDecimals"},
    {"real calendar dates", "expects.realDates"},
    {"dates", "expects.dates"},
    {"times of day", "expects.timesOfDay"},
    {"times", "expects.times"},
    {"timestamps", "expects.timestamps"},
    {"real dates and times", "expects.realDatesAndTimes"},
}};

}  // namespace

ValueError wrong_type_error(std::string_view field, const Value& value, std::string_view holds) {
  return WrongType{std::string(field), value_text(value), std::string(holds)};
}

ValueError out_of_range_error(std::string_view field, std::int64_t value) {
  return OutOfRange{std::string(field), std::to_string(value)};
}

std::string_view holds_key(std::string_view holds) {
  for (const auto& [phrase, key] : holds_keys) {
    if (phrase == holds) return key;
  }
  return "expects.other";
}

std::string value_error_text(const ValueError& error) {
  return std::visit(Overload{
                        [](const WrongType& e) {
                          return fmt::format("'{}' is not valid for {}, which holds {}", e.got, e.field, e.holds);
                        },
                        [](const TooPrecise& e) {
                          return fmt::format("'{}' has more than {} decimal places, which {} cannot store exactly",
                                             e.got, e.scale, e.field);
                        },
                        [](const OutOfRange& e) { return fmt::format("'{}' is out of range for {}", e.got, e.field); },
                    },
                    error);
}

Said value_error_said(const ValueError& error) {
  return std::visit(
      Overload{
          [](const WrongType& e) {
            return add_said_part(said("value.wrongType", {{"field", e.field}, {"got", e.got}}), "expected", e.holds,
                                 said(holds_key(e.holds)));
          },
          [](const TooPrecise& e) {
            const std::string scale = std::to_string(e.scale);
            return said("value.tooPrecise", {{"field", e.field}, {"scale", scale}, {"got", e.got}, {"count", scale}});
          },
          [](const OutOfRange& e) { return said("value.outOfRange", {{"field", e.field}, {"got", e.got}}); },
      },
      error);
}

CoreError value_error_to_core(const ValueError& error) {
  return with_said(CoreError::invalid(value_error_text(error)), value_error_said(error));
}

}  // namespace velk::core::value
