// Summing a crosstab's finest groups up to its coarser levels. Each coarser group is the union of
// the finest groups sharing its leading key parts, so its count is their counts added, its sum
// their sums added, its least the least of their least; an average is its added sum over its
// added count, divided as SQLite divides its own whole-number sum. Whole numbers only: sums of
// floating-point figures depend on the order they are added in.
#include "core/report/crosstab/crosstab_rollup.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/report/crosstab/crosstab_keys.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::report {
namespace {

bool stored_whole(const FieldType& type) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::integer || kind == FieldKind::decimal || kind == FieldKind::boolean;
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
    // Only whole numbers sum up exactly: a count of anything, and the other summaries of fields
    // stored as whole numbers. Least and greatest of text compare by the text collation; dates
    // and times are stored as text; numbers are floating point.
    if (totals[i].summary != Summary::count && !stored_whole(field.field_type)) return std::nullopt;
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

CrosstabRollup::CrosstabRollup(const RollupPlan& plan, const RollupAsk& ask)
    : plan_(plan), ask_(ask), all_(plan.sql.size(), SqlNull{}) {
  for (const std::size_t d : ask.down_depths) {
    for (const std::size_t a : ask.across_depths) {
      if (d != 0 || a != 0) levels_.push_back(Level{d, a, {}});
    }
  }
}

bool CrosstabRollup::combine(std::vector<SqlValue>& into, std::span<const SqlValue> figures) const {
  for (std::size_t k = 0; k < figures.size(); ++k) {
    if (!combine_into(into[k], figures[k], plan_.combine[k])) return false;
  }
  return true;
}

bool CrosstabRollup::add(const FineGroup& group) {
  if (!exact_) return false;
  const std::size_t width = plan_.sql.size();
  if (group.figures.size() != width || !combine(all_, group.figures)) return exact_ = false;
  const std::vector<std::string> downs = prefix_texts(group.down);
  const std::vector<std::string> acrosses = prefix_texts(group.across);
  for (Level& level : levels_) {
    if (level.down >= downs.size() || level.across >= acrosses.size()) return exact_ = false;
    auto [found, added] = level.sums.try_emplace(cell_key(downs[level.down], acrosses[level.across]));
    if (added) found->second.assign(width, SqlNull{});
    if (!combine(found->second, group.figures)) return exact_ = false;
  }
  return true;
}

std::optional<CrosstabCells> CrosstabRollup::finish() {
  if (!exact_ || !sums_stay_whole(plan_, all_, ask_.records)) return std::nullopt;
  CrosstabCells out;
  for (Level& level : levels_) {
    const bool positions = ask_.column_index != nullptr && level.across == ask_.across_levels;
    while (!level.sums.empty()) {
      auto node = level.sums.extract(level.sums.begin());
      if (positions) {
        // A key text is JSON, whose strings write the joiner escaped: the first one parts the key.
        const std::string_view key = node.key();
        const std::size_t joint = key.find(cell_key_joiner);
        if (auto found = ask_.column_index->find(std::string(key.substr(joint + 1)));
            found != ask_.column_index->end()) {
          out.positions[std::string(key.substr(0, joint))].push_back(found->second);
        }
      }
      out.map.insert_or_assign(std::move(node.key()), entry_of(plan_, *ask_.exact, node.mapped()));
    }
  }
  for (auto& [line, list] : out.positions) std::sort(list.begin(), list.end());
  for (const RollupTotal& total : plan_.totals) out.grand.push_back(figure_of(total, all_));
  return out;
}

}  // namespace velk::core::report
