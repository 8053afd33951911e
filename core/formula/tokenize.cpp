// The formula tokenizer: white space, texts, numbers, bracketed and bare names, symbols.
#include "core/formula/tokenize.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "core/formula/code_points.hpp"
#include "core/json/code_point_text.hpp"
#include "core/formula/formula_limits.hpp"

namespace velk::core::formula {
namespace {

constexpr FormulaInt max_mantissa = static_cast<FormulaInt>(~static_cast<FormulaUint>(0) >> 1);

constexpr std::array<std::u32string_view, 4> two_char_symbols{U"<=", U">=", U"<>", U"!="};
constexpr std::u32string_view one_char_symbols = U"(),+-*/&=<>";

std::string utf8_of(std::u32string_view cps) {
  std::string out;
  for (const char32_t c : cps) json::append_utf8(out, c);
  return out;
}

class Reader {
 public:
  explicit Reader(std::u32string cps) : cps_(std::move(cps)) {}

  velk::Expected<std::vector<Token>, FormulaProblem> run() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < cps_.size() && is_formula_space(cps_[pos_])) ++pos_;
      if (pos_ >= cps_.size()) return tokens;
      auto token = next();
      if (!token) return std::unexpected(std::move(token.error()));
      tokens.push_back(std::move(*token));
    }
  }

 private:
  velk::Expected<Token, FormulaProblem> next() {
    const char32_t c = cps_[pos_];
    if (c == '"' || c == '\'') return quoted(c, TokenKind::text, "this piece of text has no closing quote");
    if (c >= '0' && c <= '9') return number();
    if (c == '[') return quoted(']', TokenKind::name, "this field name has no closing ']'");
    if (is_name_start(c)) return bare_name();
    return symbol();
  }

  // A text between `close` characters (the opening one for texts), or a bracketed name; the
  // closing character written twice stands for one.
  velk::Expected<Token, FormulaProblem> quoted(char32_t close, TokenKind kind, const char* unclosed) {
    Token token;
    token.kind = kind;
    token.at = pos_;
    std::u32string inside;
    std::size_t i = pos_ + 1;
    while (true) {
      if (i >= cps_.size()) return std::unexpected(formula_problem(unclosed, token.at));
      if (cps_[i] == close) {
        if (i + 1 < cps_.size() && cps_[i + 1] == close) {
          inside.push_back(close);
          i += 2;
          continue;
        }
        break;
      }
      inside.push_back(cps_[i++]);
    }
    pos_ = i + 1;
    token.text = utf8_of(inside);
    token.end = pos_;
    return token;
  }

  velk::Expected<Token, FormulaProblem> number() {
    Token token;
    token.kind = TokenKind::number;
    token.at = pos_;
    bool point = false;
    bool too_big = false;
    std::size_t after_point = 0;
    FormulaInt mantissa = 0;
    for (; pos_ < cps_.size(); ++pos_) {
      const char32_t c = cps_[pos_];
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      if (c < '0' || c > '9') break;
      if (point) ++after_point;
      const int digit = static_cast<int>(c - '0');
      if (mantissa > (max_mantissa - digit) / 10) {
        too_big = true;
      } else {
        mantissa = mantissa * 10 + digit;
      }
    }
    if (after_point > std::numeric_limits<std::uint8_t>::max()) {
      return std::unexpected(formula_problem("that number has too many decimal places", token.at));
    }
    if (too_big) return std::unexpected(formula_problem("that number is too big", token.at));
    token.mantissa = mantissa;
    token.scale = static_cast<std::uint8_t>(after_point);
    token.end = pos_;
    return token;
  }

  velk::Expected<Token, FormulaProblem> bare_name() {
    Token token;
    token.kind = TokenKind::name;
    token.at = pos_;
    std::size_t i = pos_ + 1;
    while (i < cps_.size() && is_name_part(cps_[i])) ++i;
    token.text = utf8_of(std::u32string_view(cps_).substr(pos_, i - pos_));
    pos_ = i;
    token.end = pos_;
    return token;
  }

  velk::Expected<Token, FormulaProblem> symbol() {
    Token token;
    token.kind = TokenKind::symbol;
    token.at = pos_;
    const std::u32string_view rest = std::u32string_view(cps_).substr(pos_);
    for (const auto two : two_char_symbols) {
      if (rest.starts_with(two)) {
        token.text = utf8_of(two);
        pos_ += 2;
        token.end = pos_;
        return token;
      }
    }
    if (one_char_symbols.find(rest.front()) != std::u32string_view::npos) {
      token.text = utf8_of(rest.substr(0, 1));
      pos_ += 1;
      token.end = pos_;
      return token;
    }
    return std::unexpected(
        formula_problem(fmt::format("I do not know what '{}' means here", utf8_of(rest.substr(0, 1))), pos_));
  }

  std::u32string cps_;
  std::size_t pos_ = 0;
};

}  // namespace

velk::Expected<std::vector<Token>, FormulaProblem> tokenize_formula(std::string_view text) {
  const std::string too_long =
      fmt::format("this formula is too long: a formula can hold at most {} characters", max_formula_length);
  // Four bytes per code point at most, so anything longer is refused without decoding it.
  if (text.size() > 4 * max_formula_length) return std::unexpected(formula_problem(too_long, max_formula_length));
  std::u32string cps = formula_code_points(text);
  if (cps.size() > max_formula_length) return std::unexpected(formula_problem(too_long, max_formula_length));
  return Reader(std::move(cps)).run();
}

}  // namespace velk::core::formula
