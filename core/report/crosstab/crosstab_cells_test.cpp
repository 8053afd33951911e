// Reading crosstab cells by their keys, key labels, line headings and figure records.
#include "core/report/crosstab/crosstab_cells.hpp"

#include <gtest/gtest.h>

#include "core/report/crosstab/heading_label.hpp"

namespace velk::core::report {
namespace crosstab_cells_test {

using Values = std::vector<Value>;
using Positions = std::vector<std::size_t>;

const std::string all = "\x02";  // the fixed key text of the totals in these cases

CellMap sample_cells() {
  CellMap cells;
  cells[cell_key("N", "2024")] = {Value::integer(1), Value::integer(10)};
  cells[cell_key("N", "2025")] = {Value::integer(2)};
  cells[cell_key("S", "2024")] = {Value::integer(3), Value::integer(30)};
  cells[cell_key("N", all)] = {Value::integer(3), Value::integer(10)};
  cells[cell_key("S", all)] = {Value::integer(3), Value::integer(30)};
  cells[cell_key(all, "2024")] = {Value::integer(4), Value::integer(40)};
  cells[cell_key(all, "2025")] = {Value::integer(2)};
  return cells;
}

TEST(CellValue, MissingKeyOrFigureIsNull) {
  const CellMap cells = sample_cells();
  EXPECT_EQ(cell_value(cells, "N", "2024", 1), Value::integer(10));
  EXPECT_EQ(cell_value(cells, "S", "2025", 0), Value::null());  // no record has this pair
  EXPECT_EQ(cell_value(cells, "N", "2025", 1), Value::null());  // the group has fewer figures
  EXPECT_EQ(cell_value(cells, "N2", "024", 0), Value::null());  // the joiner keeps keys apart
}

TEST(LineCells, ChosenColumnsOfOneLine) {
  const CellMap cells = sample_cells();
  const std::vector<std::string> lines{"N", "S"};
  const std::vector<std::string> columns{"2024", "2025"};
  EXPECT_EQ(line_cell(lines, 1, "2024", cells, 0), Value::integer(3));
  EXPECT_EQ(line_cells(Positions{1, 0}, 0, lines, columns, cells, 0), (Values{Value::integer(2), Value::integer(1)}));
  EXPECT_EQ(cells_for_first_key(cells, all, columns, Positions{0, 1}, 0),
            (Values{Value::integer(4), Value::integer(2)}));
  EXPECT_EQ(cells_for_second_key(cells, lines, Positions{1}, all, 1), (Values{Value::integer(30)}));
}

TEST(ValuesAt, InThePositionsOrder) {
  const Values values{Value::integer(0), Value::integer(1), Value::integer(2)};
  EXPECT_EQ(values_at(Positions{2, 0, 2}, values), (Values{Value::integer(2), Value::integer(0), Value::integer(2)}));
}

TEST(HeadingLabel, EachKind) {
  struct Case {
    Value value;
    std::string label;
  };
  const Case cases[] = {
      {Value::null(), "\xE2\x80\x94"},
      {Value::text("\xE2\x80\x94"), "\xE2\x80\x9C\xE2\x80\x94\xE2\x80\x9D"},
      {Value::text("a\r\nb\nc\n"), "a, b, c"},
      {Value::text(""), ""},
      {Value::integer(-12), "-12"},
      {Value::number(2.0), "2"},
      {Value::boolean(true), "\xE2\x9C\x93"},
      {Value::boolean(false), "\xE2\x9C\x97"},
      {Value::date("2026-12-15"), "2026-12-15"},
  };
  for (const Case& c : cases) EXPECT_EQ(heading_label(c.value), c.label);
}

TEST(KeyLabels, OneValueKeyStaysItselfOthersBecomeText) {
  const std::vector<Values> keys{
      {Value::text("North"), Value::integer(2024)}, {Value::number(2024)}, {}, {Value::null(), Value::boolean(true)}};
  EXPECT_EQ(key_labels(Positions{0, 1, 2, 3}, keys),
            (Values{Value::text("North \xC2\xB7 2024"), Value::number(2024), Value::text(""),
                    Value::text("\xE2\x80\x94 \xC2\xB7 \xE2\x9C\x93")}));
}

TEST(DetailLineHeading, SkipsSubtotalLines) {
  const std::vector<CrosstabLine> lines{
      {{Value::text("North")}, {Value::integer(9)}, Value::integer(9), {}},  // a subtotal line of two levels
      {{Value::text("North"), Value::integer(2024)}, {Value::integer(5)}, Value::integer(5), {Value::number(1.5)}},
  };
  const std::vector<std::size_t> first_column{0};
  auto found = detail_line_heading(lines, 2, first_column);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->first, 1U);
  EXPECT_EQ(
      found->second,
      (CrosstabDown{Value::text("North \xC2\xB7 2024"), {Value::integer(5)}, Value::integer(5), {Value::number(1.5)}}));
  EXPECT_FALSE(detail_line_heading(lines, 2, first_column, 2).has_value());
  // With one level the heading is the value itself, not a text made from it.
  auto single = detail_line_heading(lines, 1, first_column);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->second.key, Value::text("North"));
}

TEST(BuildFigureRecords, CellsTotalsAndGrandTotalsPerFigure) {
  const CellMap cells = sample_cells();
  FieldDef qty;
  qty.ident = "qty";
  FieldDef price;
  price.ident = "price";
  const std::vector<FieldDef> fields{qty, price};
  const std::vector<Total> figures{{"qty", Summary::count, {}, {}}, {"price", Summary::sum, {}, {}}};
  const std::vector<std::string> line_keys{"N", "S"};
  const std::vector<std::string> column_keys{"2024", "2025"};
  const Positions lines{0, 1};
  const Positions columns{0, 1};
  const Values grand{Value::integer(6)};
  const FigureSources sources{fields, figures, lines, columns, line_keys, column_keys, &cells, all, grand};
  const std::vector<CrosstabFigures> built = build_figure_records(0, 2, sources);
  ASSERT_EQ(built.size(), 2U);
  EXPECT_EQ(built[0].field.ident, "qty");
  EXPECT_EQ(built[0].cells,
            (std::vector<Values>{{Value::integer(1), Value::integer(2)}, {Value::integer(3), Value::null()}}));
  EXPECT_EQ(built[0].totals, (Values{Value::integer(3), Value::integer(3)}));
  EXPECT_EQ(built[0].column_totals, (Values{Value::integer(4), Value::integer(2)}));
  EXPECT_EQ(built[0].grand_total, Value::integer(6));
  EXPECT_EQ(built[1].summary, Summary::sum);
  EXPECT_EQ(built[1].cells[0], (Values{Value::integer(10), Value::null()}));
  EXPECT_EQ(built[1].grand_total, Value::null());  // fewer grand totals than figures
  EXPECT_TRUE(build_figure_records(1, 1, sources).empty());
}

TEST(CrosstabTotals, CellFirstThenMore) {
  const Total cell{"a", Summary::sum, {}, {}};
  const std::vector<Total> more{{"b", Summary::count, {}, {}}};
  EXPECT_EQ(crosstab_totals(cell, more), (std::vector<Total>{cell, more[0]}));
  EXPECT_EQ(crosstab_totals(std::nullopt, more), more);
}

}  // namespace crosstab_cells_test
}  // namespace velk::core::report
