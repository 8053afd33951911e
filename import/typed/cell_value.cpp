// Converting one cell text to a field type's value.
#include "import/typed/cell_value.hpp"

#include "core/value/overload.hpp"
#include "core/value/convert/text_forms.hpp"
#include "core/value/text/utf8.hpp"
#include "import/typed/cell_forms.hpp"

namespace velk::import {
namespace {

std::optional<core::value::Value> decimal_value(std::string_view t, std::uint8_t scale) {
  if (!is_plain_decimal(t)) return std::nullopt;
  std::string sign;
  if (t.front() == '-') sign = "-";
  if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
  const std::size_t point = t.find('.');
  std::string whole(t.substr(0, point));
  std::string fraction = point == std::string_view::npos ? std::string{} : std::string(t.substr(point + 1));
  if (fraction.size() > scale) return std::nullopt;
  if (whole.empty()) whole = "0";
  fraction.append(scale - fraction.size(), '0');
  return core::value::Value::decimal(scale == 0 ? sign + whole : sign + whole + "." + fraction);
}

}  // namespace

std::optional<core::value::Value> text_cell_value(std::string&& raw, const core::value::FieldType& type) {
  using namespace core::value::field_type;
  const auto* text = std::get_if<Text>(&type);
  const bool whole = !raw.empty() && core::value::trim_white_space(raw).size() == raw.size();
  if (!whole || !(text || std::holds_alternative<Memo>(type))) return text_cell_value(std::string_view(raw), type);
  if (text && text->max_len && core::value::utf8_length(raw) > *text->max_len) return std::nullopt;
  return core::value::Value::text(std::move(raw));
}

std::optional<core::value::Value> text_cell_value(std::string_view raw, const core::value::FieldType& type) {
  const std::string_view t = core::value::trim_white_space(raw);
  if (t.empty()) return std::nullopt;
  using namespace core::value::field_type;
  using core::value::Value;
  return std::visit(core::value::Overload{
                        [&](const Text& x) -> std::optional<Value> {
                          if (x.max_len && core::value::utf8_length(t) > *x.max_len) return std::nullopt;
                          return Value::text(std::string(t));
                        },
                        [&](const Memo&) -> std::optional<Value> { return Value::text(std::string(t)); },
                        [&](const Integer&) -> std::optional<Value> {
                          if (auto v = read_integer(t)) return Value::integer(*v);
                          return std::nullopt;
                        },
                        [&](const Number&) -> std::optional<Value> {
                          if (auto v = read_number(t)) return Value::number(*v);
                          return std::nullopt;
                        },
                        [&](const Decimal& x) { return decimal_value(t, x.scale); },
                        [&](const Boolean&) -> std::optional<Value> {
                          if (auto v = read_boolean(t)) return Value::boolean(*v);
                          return std::nullopt;
                        },
                        [&](const Date&) -> std::optional<Value> {
                          if (auto v = read_date(t)) return Value::date(*v);
                          return std::nullopt;
                        },
                        // A time is read with a leap second's 60 too, but a field of times holds
                        // none: such a cell is emptied and counted as every other cell its field
                        // cannot hold, rather than stopping the import when it is stored.
                        [&](const Time&) -> std::optional<Value> {
                          if (auto v = read_time(t); v && core::value::read_time_text(*v)) return Value::time(*v);
                          return std::nullopt;
                        },
                        [&](const Timestamp&) -> std::optional<Value> {
                          if (auto v = read_timestamp(t);
                              v && core::value::read_time_text(v->substr(v->find(' ') + 1))) {
                            return Value::timestamp(*v);
                          }
                          return std::nullopt;
                        },
                    },
                    static_cast<const core::value::FieldType::variant&>(type));
}

}  // namespace velk::import
