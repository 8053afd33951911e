// Tidying requested field types and checking currency settings.
#include "core/schema/fields/currency_check.hpp"

#include <fmt/format.h>

#include "core/schema/names/refusals.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::schema {
namespace {

constexpr std::size_t most_symbol = 8;
constexpr unsigned most_places = 4;

// A control character, a digit, a sign, a bracket, a point or a comma.
bool reads_as_number(std::string_view symbol) {
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    const auto c = static_cast<unsigned char>(symbol[i]);
    if (c < 32 || c == 127 || (c >= '0' && c <= '9') ||
        std::string_view("()+,-.").find(static_cast<char>(c)) != std::string_view::npos) {
      return true;
    }
    // U+0080 to U+009F are written C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < symbol.size()) {
      const auto next = static_cast<unsigned char>(symbol[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

FieldType tidy_field_type(FieldType type) {
  if (auto* d = std::get_if<field_type::Decimal>(&type); d != nullptr && d->currency) {
    d->currency->symbol = std::string(trim_white_space(d->currency->symbol));
  }
  return type;
}

velk::Expected<void, CoreError> check_currency(const Currency& currency, std::string_view name) {
  const std::string symbol(trim_white_space(currency.symbol));
  if (symbol.empty()) {
    return std::unexpected(refusal(fmt::format("'{}' needs a currency symbol, such as $ or €.", name),
                                   said("currency.noSymbol", {{"field", std::string(name)}})));
  }
  if (utf8_length(symbol) > most_symbol) {
    return std::unexpected(
        refusal(fmt::format("A currency symbol can have up to {} characters. '{}' is longer.", most_symbol, symbol),
                said("currency.symbolTooLong", {{"symbol", symbol}, {"most", std::to_string(most_symbol)}})));
  }
  if (reads_as_number(symbol)) {
    return std::unexpected(refusal(fmt::format("'{}' cannot be a currency symbol. It holds a digit, a sign, a bracket, "
                                               "a point or a comma, which would read as part of the amount.",
                                               symbol),
                                   said("currency.symbolReadsAsNumber", {{"symbol", symbol}})));
  }
  if (currency.places > most_places) {
    const std::string places = std::to_string(currency.places);
    return std::unexpected(
        refusal(fmt::format("A currency field can show 0 to {} decimal places, not {}.", most_places, places),
                said("currency.places", {{"places", places}, {"most", std::to_string(most_places)}})));
  }
  return {};
}

velk::Expected<void, CoreError> check_type_currency(const FieldType& type, std::string_view name) {
  if (const auto* d = std::get_if<field_type::Decimal>(&type); d != nullptr && d->currency) {
    return check_currency(*d->currency, name);
  }
  return {};
}

}  // namespace velk::core::schema
