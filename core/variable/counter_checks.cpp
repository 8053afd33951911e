// The checks of a counter.
#include "core/variable/counter_checks.hpp"

#include <limits>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/schema/fields/type_words.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/counter_value.hpp"

namespace velk::core::variable {
namespace {

constexpr std::uint64_t start_bound = 1'000'000'000'000;
constexpr std::uint64_t step_bound = 1'000'000;

// Letters may not hold a digit, white space or a control character, and at most 4 of them.
bool letters_allowed(std::string_view letters) {
  const auto length = static_cast<int32_t>(letters.size());
  int32_t i = 0;
  std::size_t count = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(letters.data(), i, length, c);
    if (c < 0 || ++count > 4) return false;
    if ((c >= '0' && c <= '9') || u_isUWhiteSpace(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

CoreError too_long(std::string_view key, std::string_view what, std::string_view text, std::string_view field,
                   std::uint32_t most, std::string_view shown) {
  const std::string m = std::to_string(most);
  return with_said(CoreError::invalid(std::string(text)),
                   said(key, {{"count", m}, {"field", std::string(field)}, {"most", m}, {what, std::string(shown)}}));
}

CoreError first_too_long(const Counter& counter, std::string_view field, std::uint32_t most, std::int64_t first) {
  const std::string shown = counter_text(counter, first);
  return too_long(
      "counter.tooLong", "first",
      fmt::format("'{}' holds up to {} characters, and its first number, {}, has more.", field, most, shown), field,
      most, shown);
}

}  // namespace

CoreError counter_full_error(const Counter& counter, std::string_view field_name, std::uint32_t most,
                             std::int64_t next) {
  const std::string shown = counter_text(counter, next);
  return too_long("counter.full", "next",
                  fmt::format("'{}' gives each new record the next number. The next number, {}, is longer than the "
                              "field holds (up to {} characters). Make the field longer, or change the letters or the "
                              "zeros in front.",
                              field_name, shown, most),
                  field_name, most, shown);
}

CounterFit counter_fits(const Counter& counter, const FieldType& type, std::int64_t n) {
  const auto* text = std::get_if<field_type::Text>(&type);
  if (text == nullptr || !text->max_len) return {};
  return {utf8_length(counter_text(counter, n)) > *text->max_len, *text->max_len};
}

velk::Expected<void, CoreError> check_counter_settings(const Counter& counter, std::string_view field_name,
                                                       const FieldType& type) {
  const std::string field(field_name);
  const bool text = std::holds_alternative<field_type::Text>(type);
  if (!text && !std::holds_alternative<field_type::Integer>(type)) {
    const std::string holds = type_plural(type);
    return refuse(fmt::format("'{}' holds {}, so it cannot number its records. A number needs a whole number field, or "
                              "a text field for letters in front.",
                              field, holds),
                  add_said_part(said("counter.wrongType", {{"field", field}}), "holds", holds, holds_said(type)));
  }
  if (!text && !counter.letters.empty()) {
    return refuse(
        fmt::format("Letters in front of a number need a text field, and '{}' holds whole numbers. Change its "
                    "type to text first, or leave the letters out.",
                    field),
        said("counter.lettersNeedText", {{"field", field}}));
  }
  if (!letters_allowed(counter.letters)) {
    return refuse(
        "The letters in front can be up to 4 letters or marks, with no digits and no spaces: \"C\" or \"INV-\".",
        said("counter.letters", {{"most", "4"}}));
  }
  if (counter.digits > 12) {
    return refuse("In Zeros in front, the number of digits can be at most 12.",
                  said("counter.digits", {{"most", "12"}}));
  }
  if (static_cast<std::uint64_t>(counter.start) >= start_bound) {
    return refuse("Start at has to be a whole number from 0 to 999,999,999,999.", said("counter.start"));
  }
  if (static_cast<std::uint64_t>(counter.step) - 1 >= step_bound) {
    return refuse("Count up by has to be a whole number from 1 to 1,000,000.", said("counter.step"));
  }
  if (const CounterFit fit = counter_fits(counter, type, counter.start); fit.too_long) {
    return std::unexpected(first_too_long(counter, field, fit.most, counter.start));
  }
  return {};
}

velk::Expected<void, CoreError> check_counter_for_field(const Counter& counter, const FieldDef& field,
                                                        std::int64_t first, std::int64_t count) {
  if (const CounterFit fit = counter_fits(counter, field.field_type, first); fit.too_long) {
    return std::unexpected(first_too_long(counter, field.display_name, fit.most, first));
  }
  if (count <= 0) return {};
  const std::int64_t last = nth_counter_number(first, counter.step, static_cast<std::uint64_t>(count));
  if (const CounterFit fit = counter_fits(counter, field.field_type, last); fit.too_long) {
    const std::string shown = counter_text(counter, last);
    return std::unexpected(too_long("counter.lastTooLong", "last",
                                    fmt::format("'{}' holds up to {} characters. The records that have nothing in it "
                                                "would be numbered up to {}, which has more. Make the field longer, or "
                                                "change the letters or the zeros in front.",
                                                field.display_name, fit.most, shown),
                                    field.display_name, fit.most, shown));
  }
  return {};
}

}  // namespace velk::core::variable
