// Summing a crosstab's finest groups up to its coarser levels. Each coarser group is the union of
// the finest groups sharing its leading key parts, so its count is their counts added, its sum
// their sums added, its least the least of their least; an average is its added sum over its
// added count, divided as SQLite divides its own whole-number sum. Whole numbers only: sums of
// floating-point figures depend on the order they are added in.
#include "core/report/crosstab_rollup.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "core/db/quote.hpp"
#include "core/report/crosstab_keys.hpp"
#include "core/value/field_kind.hpp"

namespace velk::core {
namespace {

std::string column_of(std::string_view source, const FieldDef& field) {
  return fmt::format("{}.{}", source, quote_ident(field.ident));
}

// Adds one stored figure into a group's; false when it is not a whole number or the sum leaves
// 64 bits. Nothing (no values in the group) adds nothing.
bool combine_into(SqlValue& into, const SqlValue& figure, RollupCombine how) {
  if (std::holds_alternative<SqlNull>(figure)) return true;
  const auto* v = std::get_if<std::int64_t>(&figure);
  if (v == nullptr) return false;
  if (std::holds_alternative<SqlNull>(into)) {
    into = *v;
    return true;
  }
  auto* held = std::get_if<std::int64_t>(&into);
  if (held == nullptr) return false;
  switch (how) {
    case RollupCombine::add: return !__builtin_add_overflow(*held, *v, held);
    case RollupCombine::least: *held = std::min(*held, *v); return true;
    case RollupCombine::greatest: *held = std::max(*held, *v); return true;
  }
  return false;
}

const std::int64_t* whole(const SqlValue& v) { return std::get_if<std::int64_t>(&v); }

// The value a total's grouped query would have read for a group of these stored figures.
Value figure_of(const RollupTotal& total, std::span<const SqlValue> figures) {
  switch (total.summary) {
    case Summary::sum: {
      // coalesce(sum(...), 0)
      const SqlValue& sum = figures[total.first];
      return read_figure(total.summary, *total.type,
                         std::holds_alternative<SqlNull>(sum) ? SqlValue(std::int64_t{0}) : sum);
    }
    case Summary::average: {
      const std::int64_t* sum = whole(figures[total.first]);
      const std::int64_t* count = whole(figures[*total.count]);
      if (sum == nullptr || count == nullptr || *count == 0) return read_figure(total.summary, *total.type, SqlNull{});
      return read_figure(total.summary, *total.type, static_cast<double>(*sum) / static_cast<double>(*count));
    }
    case Summary::count:
    case Summary::least:
    case Summary::greatest: return read_figure(total.summary, *total.type, figures[total.first]);
  }
  return Value::null();
}

// A group's figures as the grouped queries list them: one per total, then a hidden sum and count
// for each exact total.
std::vector<Value> entry_of(const RollupPlan& plan, const std::vector<bool>& exact, std::span<const SqlValue> figures) {
  std::vector<Value> entry;
  entry.reserve(plan.totals.size() * 3);
  for (const RollupTotal& total : plan.totals) entry.push_back(figure_of(total, figures));
  for (std::size_t i = 0; i < plan.totals.size(); ++i) {
    if (!exact[i]) continue;
    const RollupTotal& total = plan.totals[i];
    const std::int64_t* sum = whole(figures[total.first]);
    const std::int64_t* count = total.count ? whole(figures[*total.count]) : nullptr;
    entry.push_back(sum != nullptr ? Value::integer(*sum) : Value::null());
    entry.push_back(count != nullptr ? Value::integer(*count) : Value::null());
  }
  return entry;
}

// The key texts of every leading part of a key: the empty key first.
std::vector<std::string> prefix_texts(std::span<const Value> key) {
  std::vector<std::string> out;
  out.reserve(key.size() + 1);
  for (std::size_t n = 0; n <= key.size(); ++n) out.push_back(key_text(key.first(n)));
  return out;
}

// Whether no sum over the records can leave 64 bits, whatever order SQLite adds them in: the
// largest magnitude of a summed field times the number of records stays below 2^63.
bool sums_stay_whole(const RollupPlan& plan, std::span<const SqlValue> all, std::int64_t records) {
  constexpr double two_to_63 = 9223372036854775808.0;
  for (const RollupTotal& total : plan.totals) {
    if (!total.most) continue;
    double most = 0;
    for (const std::size_t at : {*total.most, *total.least}) {
      if (const std::int64_t* v = whole(all[at])) most = std::max(most, std::abs(static_cast<double>(*v)));
    }
    if (most * static_cast<double>(records) >= two_to_63) return false;
  }
  return true;
}

}  // namespace

std::optional<RollupPlan> rollup_plan(std::span<const Total> totals, std::span<const FieldDef> fields,
                                      std::string_view source) {
  RollupPlan plan;
  const auto add = [&plan](std::string sql, RollupCombine how) {
    plan.sql.push_back(std::move(sql));
    plan.combine.push_back(how);
    return plan.sql.size() - 1;
  };
  for (std::size_t i = 0; i < totals.size() && i < fields.size(); ++i) {
    const FieldDef& field = fields[i];
    const std::string column = column_of(source, field);
    RollupTotal total;
    total.summary = totals[i].summary;
    total.type = &field.field_type;
    switch (total.summary) {
      case Summary::count: total.first = add(fmt::format("count({})", column), RollupCombine::add); break;
      case Summary::average:
      case Summary::sum:
        total.first = add(fmt::format("sum({})", column), RollupCombine::add);
        if (total.summary == Summary::average) total.count = add(fmt::format("count({})", column), RollupCombine::add);
        total.most = add(fmt::format("max({})", column), RollupCombine::greatest);
        total.least = add(fmt::format("min({})", column), RollupCombine::least);
        break;
      case Summary::least:
      case Summary::greatest: {
        const FieldKind kind = field_kind(field.field_type);
        if (kind == FieldKind::text || kind == FieldKind::memo) return std::nullopt;
        const bool least = total.summary == Summary::least;
        total.first = add(fmt::format("{}({})", least ? "min" : "max", column),
                          least ? RollupCombine::least : RollupCombine::greatest);
        break;
      }
    }
    plan.totals.push_back(total);
  }
  if (plan.totals.size() != totals.size()) return std::nullopt;
  return plan;
}

std::optional<CrosstabCells> roll_up_cells(const RollupPlan& plan, std::span<const FineGroup> groups,
                                           const RollupAsk& ask) {
  const std::size_t width = plan.sql.size();
  // Depth pair → cell key → the group's figures, in the order the cells are first met.
  struct Level {
    std::size_t down = 0;
    std::size_t across = 0;
    std::unordered_map<std::string, std::size_t> at;
    std::vector<std::string> keys;
    std::vector<std::string> lines;
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> figures;
  };
  std::vector<Level> levels;
  for (const std::size_t d : ask.down_depths) {
    for (const std::size_t a : ask.across_depths) {
      if (d != 0 || a != 0) levels.push_back(Level{d, a, {}, {}, {}, {}, {}});
    }
  }
  std::vector<SqlValue> all(width, SqlNull{});
  for (const FineGroup& group : groups) {
    if (group.figures.size() != width) return std::nullopt;
    for (std::size_t k = 0; k < width; ++k) {
      if (!combine_into(all[k], group.figures[k], plan.combine[k])) return std::nullopt;
    }
    const std::vector<std::string> downs = prefix_texts(group.down);
    const std::vector<std::string> acrosses = prefix_texts(group.across);
    for (Level& level : levels) {
      if (level.down >= downs.size() || level.across >= acrosses.size()) return std::nullopt;
      std::string key = cell_key(downs[level.down], acrosses[level.across]);
      auto [found, added] = level.at.try_emplace(std::move(key), level.figures.size());
      if (added) {
        level.keys.push_back(found->first);
        level.lines.push_back(downs[level.down]);
        level.columns.push_back(acrosses[level.across]);
        level.figures.emplace_back(width, SqlNull{});
      }
      std::vector<SqlValue>& into = level.figures[found->second];
      for (std::size_t k = 0; k < width; ++k) {
        if (!combine_into(into[k], group.figures[k], plan.combine[k])) return std::nullopt;
      }
    }
  }
  if (!sums_stay_whole(plan, all, ask.records)) return std::nullopt;

  CrosstabCells out;
  for (Level& level : levels) {
    const bool positions = ask.column_index != nullptr && level.across == ask.across_levels;
    for (std::size_t g = 0; g < level.figures.size(); ++g) {
      if (positions) {
        if (auto found = ask.column_index->find(level.columns[g]); found != ask.column_index->end()) {
          out.positions[level.lines[g]].push_back(found->second);
        }
      }
      out.map.insert_or_assign(std::move(level.keys[g]), entry_of(plan, *ask.exact, level.figures[g]));
    }
  }
  for (auto& [line, list] : out.positions) std::sort(list.begin(), list.end());
  for (const RollupTotal& total : plan.totals) out.grand.push_back(figure_of(total, all));
  return out;
}

}  // namespace velk::core
