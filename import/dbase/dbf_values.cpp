// Reading dBASE field bytes, writing their samples and converting them to field types.
#include "import/dbase/dbf_values.hpp"

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/value/text/number_text.hpp"
#include "core/value/text/utf8.hpp"
#include "import/typed/cell_value.hpp"
#include "import/typed/cell_forms.hpp"

namespace velk::import {
namespace {

using Kind = DbfValue::Kind;

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

std::string trim_end(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' || s.back() == '\0'))
    s.remove_suffix(1);
  return std::string(s);
}

std::string without_trailing_nuls(std::string_view s) {
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return std::string(s);
}

std::uint64_t le(std::string_view b, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[i]);
  return v;
}

void civil_from_julian(std::int64_t jd, DbfValue& v) {
  // The Julian day number to the Gregorian calendar (Fliegel and Van Flandern).
  std::int64_t l = jd + 68569;
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  v.day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  v.month = static_cast<int>(j + 2 - 12 * l);
  v.year = static_cast<int>(100 * (n - 49) + i + l);
}

std::string iso_date(const DbfValue& v) { return fmt::format("{:04}-{:02}-{:02}", v.year, v.month, v.day); }

std::string number_text(double x) {
  if (!std::isfinite(x)) return core::value::shortest_number_text(x);
  // Shortest round trip, written out without an exponent.
  std::string s = fmt::format("{}", x);
  if (s.find_first_of("eE") == std::string::npos) return s;
  for (int places = 0; places <= 340; ++places) {
    std::string fixed = fmt::format("{:.{}f}", x, places);
    if (std::strtod(fixed.c_str(), nullptr) == x) return fixed;
  }
  return s;
}

bool decimal_holds(double x, std::uint8_t scale) {
  return std::isfinite(x) && std::fabs(x) * std::pow(10.0, scale) < 9007199254740992.0;
}

std::optional<core::value::Value> decimal_of(double x, std::uint8_t scale) {
  if (!decimal_holds(x, scale)) return core::value::Value::text(number_text(x));
  return core::value::Value::decimal(fmt::format("{:.{}f}", x, scale));
}

}  // namespace

DbfValue read_dbf_value(const DbfField& field, std::string_view b, const TextEncoding& encoding) {
  DbfValue v;
  switch (field.kind) {
    case 'N':
    case 'F': {
      const std::string t(trim_ascii(b));
      if (t.empty() || !is_number_form(t)) return v;
      v.kind = field.kind == 'N' ? Kind::numeric : Kind::floating;
      v.number = std::strtod(t.c_str(), nullptr);
      return v;
    }
    case 'L': {
      const std::string_view t = trim_ascii(b);
      if (t.size() != 1) return v;
      const char c = t[0];
      if (std::strchr("TtYy", c) != nullptr)
        v.flag = true;
      else if (std::strchr("FfNn", c) != nullptr)
        v.flag = false;
      else
        return v;
      v.kind = Kind::logical;
      return v;
    }
    case 'D': {
      const std::string_view t = trim_ascii(b);
      const auto date = t.size() == 8 ? read_date(t) : std::nullopt;
      if (!date) return v;
      v.kind = Kind::date;
      v.year = std::stoi(date->substr(0, 4));
      v.month = std::stoi(date->substr(5, 2));
      v.day = std::stoi(date->substr(8, 2));
      return v;
    }
    case 'I':
      if (b.size() != 4) return v;
      v.kind = Kind::integer;
      v.whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(le(b, 4)));
      return v;
    case 'Y':
      if (b.size() != 8) return v;
      v.kind = Kind::currency;
      v.number = static_cast<double>(static_cast<std::int64_t>(le(b, 8))) / 10000.0;
      return v;
    case 'B':
    case 'O': {
      if (b.size() != 8) return v;
      const std::uint64_t bits = le(b, 8);
      std::memcpy(&v.number, &bits, sizeof v.number);
      v.kind = Kind::real;
      return v;
    }
    case 'T':
    case '@': {
      if (b.size() != 8) return v;
      const auto jd = static_cast<std::int32_t>(static_cast<std::uint32_t>(le(b.substr(0, 4), 4)));
      const auto ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(le(b.substr(4, 4), 4)));
      if (jd <= 0 || ms < 0 || ms >= 86'400'000) return v;
      civil_from_julian(jd, v);
      v.kind = Kind::date_time;
      const int seconds = ms / 1000;
      v.hour = seconds / 3600;
      v.minute = seconds / 60 % 60;
      v.second = seconds % 60;
      return v;
    }
    default:
      v.kind = Kind::character;
      v.text = decode_text(b, encoding);
      return v;
  }
}

std::string dbf_sample_text(const DbfValue& v) {
  static const std::string dash = "\u2014";
  switch (v.kind) {
    case Kind::absent: return dash;
    case Kind::character:
    case Kind::memo: {
      if (core::value::trim_white_space(v.text).empty()) return dash;
      return trim_end(v.text);
    }
    case Kind::numeric:
    case Kind::floating:
    case Kind::currency:
    case Kind::real: return number_text(v.number);
    case Kind::logical: return v.flag ? "true" : "false";
    case Kind::date: return iso_date(v);
    case Kind::integer: return std::to_string(v.whole);
    case Kind::date_time: return "(date/time)";
  }
  return dash;
}

DbfCell convert_dbf_value(const DbfValue& v, const core::value::FieldType& type) {
  using namespace core::value::field_type;
  const auto* decimal = std::get_if<Decimal>(&type);
  DbfCell cell;
  switch (v.kind) {
    case Kind::absent: return cell;
    case Kind::numeric:
    case Kind::floating:
    case Kind::currency:
    case Kind::real:
      cell.held = true;
      if (decimal)
        cell.value = decimal_of(v.number, decimal->scale);
      else if (v.kind == Kind::numeric && std::holds_alternative<Integer>(type)) {
        const double x = std::isnan(v.number) ? 0 : std::trunc(v.number);
        cell.value = core::value::Value::integer(x >= 9.2233720368547758e18    ? INT64_MAX
                                                 : x <= -9.2233720368547758e18 ? INT64_MIN
                                                                               : static_cast<std::int64_t>(x));
      } else
        cell.value = core::value::Value::number(v.number);
      return cell;
    case Kind::integer:
      cell.held = true;
      cell.value =
          decimal ? decimal_of(static_cast<double>(v.whole), decimal->scale) : core::value::Value::integer(v.whole);
      return cell;
    case Kind::logical:
      cell.held = true;
      cell.value = core::value::Value::boolean(v.flag);
      return cell;
    case Kind::date:
      cell.held = true;
      cell.value = core::value::Value::date(iso_date(v));
      return cell;
    case Kind::date_time:
      cell.held = true;
      cell.value =
          core::value::Value::timestamp(iso_date(v) + fmt::format(" {:02}:{:02}:{:02}", v.hour, v.minute, v.second));
      return cell;
    case Kind::memo:
    case Kind::character: {
      // A character field is padded with spaces to its width; a memo's text is as long as it was
      // written, and a line break at its end is the text's own, as the memo readers give it.
      const std::string t = v.kind == Kind::memo ? without_trailing_nuls(v.text) : trim_end(v.text);
      cell.held = !core::value::trim_white_space(v.text).empty();
      if (t.empty()) return cell;
      if (v.kind == Kind::memo || std::holds_alternative<Text>(type) || std::holds_alternative<Memo>(type)) {
        if (const auto* text = std::get_if<Text>(&type);
            text && text->max_len && core::value::utf8_length(t) > *text->max_len)
          return cell;
        cell.value = core::value::Value::text(t);
        return cell;
      }
      if (std::holds_alternative<Integer>(type)) {
        if (auto n = read_integer(t)) cell.value = core::value::Value::integer(*n);
        return cell;
      }
      if (decimal || std::holds_alternative<Number>(type)) {
        auto x = read_number(t);
        if (x) cell.value = decimal ? decimal_of(*x, decimal->scale) : core::value::Value::number(*x);
        return cell;
      }
      cell.value = text_cell_value(t, type);  // yes/no words, dates and times
      return cell;
    }
  }
  return cell;
}

bool fits_dbf_decimal(const DbfValue& v, std::uint8_t scale) {
  switch (v.kind) {
    case Kind::numeric:
    case Kind::floating:
    case Kind::currency:
    case Kind::real: return decimal_holds(v.number, scale);
    case Kind::integer: return decimal_holds(static_cast<double>(v.whole), scale);
    default: return true;
  }
}

std::optional<std::uint8_t> dbf_decimal_scale(const DbfField& f) {
  if ((f.kind == 'N' || f.kind == 'F') && f.decimals != 0) return f.decimals;
  if (f.kind == 'Y') return 4;
  return std::nullopt;
}

core::value::FieldType dbf_field_type(const DbfField& f, bool decimals_fit) {
  using namespace core::value::field_type;
  switch (f.kind) {
    case 'C': return Text{std::max<std::uint32_t>(f.length, 1)};
    case 'N':
      if (f.decimals == 0) return Integer{};
      return decimals_fit ? core::value::FieldType{Decimal{f.decimals, std::nullopt}}
                          : core::value::FieldType{Number{}};
    case 'F':
      if (f.decimals == 0) return Number{};
      return decimals_fit ? core::value::FieldType{Decimal{f.decimals, std::nullopt}}
                          : core::value::FieldType{Number{}};
    case 'I': return Integer{};
    case 'Y': return decimals_fit ? core::value::FieldType{Decimal{4, std::nullopt}} : core::value::FieldType{Number{}};
    case 'B':
    case 'O': return Number{};
    case 'L': return Boolean{};
    case 'D': return Date{};
    case 'T':
    case '@': return Timestamp{};
    case 'M': return Memo{};
    default: return Text{};
  }
}

std::string dbf_source_type(const DbfField& f) {
  const std::string letter = core::value::lossy_utf8(std::string(1, f.kind));
  if (f.decimals == 0) return fmt::format("{}({})", letter, f.length);
  return fmt::format("{}({},{})", letter, f.length, f.decimals);
}

}  // namespace velk::import
