// Tokens, their code-point positions and the tokenizer's refusals, as tables of cases.
#include "core/formula/tokenize.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formula/formula_limits.hpp"

namespace velk::core::formula {
namespace tokenize_test {

// One token as kind letter, shown value and span: N(125e-1)0-4, T(text), W(name), S(symbol).
std::string show(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    const char kind = t.kind == TokenKind::number ? 'N'
                      : t.kind == TokenKind::text ? 'T'
                      : t.kind == TokenKind::name ? 'W'
                                                  : 'S';
    const std::string value = t.kind == TokenKind::number ? describe_token(t) : t.text;
    out += kind + ("(" + value + ")") + std::to_string(t.at) + "-" + std::to_string(t.end);
  }
  return out;
}

struct TokenCase {
  std::string formula;
  std::string tokens;
};

TEST(TokenizeFormula, ReadsTokensWithCodePointSpans) {
  const std::vector<TokenCase> cases{
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"[Price] * 2", "W(Price)0-7 S(*)8-9 N(2e-0)10-11"},
      {"'It''s'", "T(It's)0-7"},
      {"\"say \"\"hi\"\"\"", "T(say \"hi\")0-12"},
      {"\"it's\"", "T(it's)0-6"},
      {"'a\nb'", "T(a\nb)0-5"},
      {"''", "T()0-2"},
      {"[a]]b]", "W(a]b)0-6"},
      {"[]", "W()0-2"},
      {"[x'y\"z]", "W(x'y\"z)0-7"},
      {"12.", "N(12e-0)0-3"},
      {"0.050", "N(50e-3)0-5"},
      {"12.5", "N(125e-1)0-4"},
      {"007", "N(7e-0)0-3"},
      {"1e5", "N(1e-0)0-1 W(e5)1-3"},
      {"12.a", "N(12e-0)0-3 W(a)3-4"},
      {"a<=b>=c<>d!=e", "W(a)0-1 S(<=)1-3 W(b)3-4 S(>=)4-6 W(c)6-7 S(<>)7-9 W(d)9-10 S(!=)10-12 W(e)12-13"},
      {"<>=", "S(<>)0-2 S(=)2-3"},
      {"(),+-*/&=<>", "S(()0-1 S())1-2 S(,)2-3 S(+)3-4 S(-)4-5 S(*)5-6 S(/)6-7 S(&)7-8 S(=)8-9 S(<>)9-11"},
      {"-3", "S(-)0-1 N(3e-0)1-2"},
      {"NOT a And b oR c", "W(NOT)0-3 W(a)4-5 W(And)6-9 W(b)10-11 W(oR)12-14 W(c)15-16"},
      {"_x1 + y_2", "W(_x1)0-3 S(+)4-5 W(y_2)6-9"},
      {"upper ([Name])", "W(upper)0-5 S(()6-7 W(Name)7-13 S())13-14"},
      // Positions count code points, not bytes or UTF-16 units.
      {"Größe + 1", "W(Größe)0-5 S(+)6-7 N(1e-0)8-9"},
      {"'日本' & x", "T(日本)0-4 S(&)5-6 W(x)7-8"},
      {"'😀'x", "T(😀)0-3 W(x)3-4"},
      {"[😀] + 1", "W(😀)0-3 S(+)4-5 N(1e-0)6-7"},
      // Unicode white space between tokens.
      {"a\u3000b\u00A0c\u2028d\u0085e", "W(a)0-1 W(b)2-3 W(c)4-5 W(d)6-7 W(e)8-9"},
      // Letters above U+00A9 start names; digits of other scripts continue them.
      {"ªb", "W(ªb)0-2"},
      {"x² + é٣", "W(x²)0-2 S(+)3-4 W(é٣)5-7"},
      {"Ωmega", "W(Ωmega)0-5"},
  };
  for (const auto& c : cases) {
    const auto tokens = tokenize_formula(c.formula);
    ASSERT_TRUE(tokens.has_value()) << c.formula << ": " << tokens.error().message;
    EXPECT_EQ(show(*tokens), c.tokens) << c.formula;
  }
}

struct RefusalCase {
  std::string formula;
  std::string message;
  std::size_t at;
};

TEST(TokenizeFormula, RefusesWithMessageAndPosition) {
  const std::string zeros_255(255, '0');
  const std::vector<RefusalCase> cases{
      {"'abc", "this piece of text has no closing quote", 0},
      {"x = \"ab'", "this piece of text has no closing quote", 4},
      {"'It''", "this piece of text has no closing quote", 0},
      {"é + 'x", "this piece of text has no closing quote", 4},
      {"[abc", "this field name has no closing ']'", 0},
      {"1 + [a]]", "this field name has no closing ']'", 4},
      {"1.2.3", "I do not know what '.' means here", 3},
      {".5", "I do not know what '.' means here", 0},
      {"a ! b", "I do not know what '!' means here", 2},
      {"a; b", "I do not know what ';' means here", 1},
      {"1 + ]", "I do not know what ']' means here", 4},
      {"a.b", "I do not know what '.' means here", 1},
      {"©", "I do not know what '©' means here", 0},
      {"日本 😀", "I do not know what '😀' means here", 3},
      // A broken UTF-8 byte reads as one replacement character.
      {"a + \xff", "I do not know what '\xEF\xBF\xBD' means here", 4},
      {"1 + 0." + zeros_255 + "0", "that number has too many decimal places", 4},
      // 2^127 is one past the largest mantissa.
      {"x + 170141183460469231731687303715884105728", "that number is too big", 4},
      {"99999999999999999999999999999999999999999.5", "that number is too big", 0},
  };
  for (const auto& c : cases) {
    const auto tokens = tokenize_formula(c.formula);
    ASSERT_FALSE(tokens.has_value()) << c.formula;
    EXPECT_EQ(tokens.error().message, c.message) << c.formula;
    EXPECT_EQ(tokens.error().at, c.at) << c.formula;
    EXPECT_FALSE(tokens.error().said.has_value()) << c.formula;
  }
}

TEST(TokenizeFormula, KeepsNumbersAtTheirBounds) {
  const auto scale = tokenize_formula("0." + std::string(254, '0') + "1");
  ASSERT_TRUE(scale.has_value());
  EXPECT_EQ((*scale)[0].scale, 255);
  EXPECT_EQ((*scale)[0].mantissa, 1);

  const auto largest = tokenize_formula("170141183460469231731687303715884105727");
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(formula_int_text((*largest)[0].mantissa), "170141183460469231731687303715884105727");

  // Leading zeros add nothing to the mantissa.
  const auto padded = tokenize_formula(std::string(300, '0') + "1");
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ((*padded)[0].mantissa, 1);
}

TEST(TokenizeFormula, RefusesFormulasBeyondTheLengthLimit) {
  const std::string longest(max_formula_length, 'a');
  EXPECT_TRUE(tokenize_formula(longest).has_value());
  const std::string message = "this formula is too long: a formula can hold at most 10000 characters";
  const auto one_more = tokenize_formula(longest + "a");
  ASSERT_FALSE(one_more.has_value());
  EXPECT_EQ(one_more.error().message, message);
  EXPECT_EQ(one_more.error().at, max_formula_length);

  // The limit counts characters, not bytes.
  std::string wide;
  for (std::size_t i = 0; i < max_formula_length; ++i) wide += "é";
  EXPECT_TRUE(tokenize_formula(wide).has_value());
  EXPECT_FALSE(tokenize_formula(wide + "é").has_value());

  // Far too long is refused without reading it.
  const auto huge = tokenize_formula(std::string(5 * max_formula_length, ' '));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message, message);
}

TEST(DescribeToken, ShowsTokensTheWayMessagesDo) {
  const auto tokens = tokenize_formula("12.5 7 'a\"b' [Qty] <> 0.050");
  ASSERT_TRUE(tokens.has_value());
  std::vector<std::string> shown;
  for (const Token& t : *tokens) shown.push_back(describe_token(t));
  EXPECT_EQ(shown, (std::vector<std::string>{"125e-1", "7e-0", "\"a\"b\"", "Qty", "<>", "50e-3"}));
  EXPECT_EQ(formula_int_text(-static_cast<FormulaInt>(42)), "-42");
}

}  // namespace tokenize_test
}  // namespace velk::core::formula
