// Keeping counters ahead of every value written into their fields.
#include "core/data/writing/counter_upkeep.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/db/system_tables/counter_storage.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/saturating_sum.hpp"
#include "core/variable/counter_checks.hpp"
#include "core/variable/counter_value.hpp"

namespace velk::core::data {
namespace {

// A text field holds the number as the counter writes it, with its letters and zeros in front, as the
// numbering of stored records writes it; a whole-number field holds the number itself.
SqlValue counter_value_of(const Counter& counter, const FieldDef& field, std::int64_t number) {
  if (!std::holds_alternative<field_type::Text>(field.field_type)) return number;
  return counter_text(counter, number);
}

}  // namespace

velk::Expected<Counters, CoreError> load_counters(const Connection& db, const TableDef& def) {
  Counters out{def.ident, {}};
  for (const FieldDef& f : def.fields) {
    if (!f.counts) continue;
    auto stored = read_counter(db, def.ident, f.ident);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) continue;
    const Counter& c = **stored;
    const std::int64_t next = c.next ? std::max(*c.next, c.start) : c.start;
    out.states.push_back(CounterState{c, f, next, false});
  }
  return out;
}

std::optional<std::int64_t> counter_number_in(const CounterState& state, const SqlValue& value) {
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    if (state.counter.letters.empty()) return *whole;
    return std::nullopt;
  }
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr || !text->starts_with(state.counter.letters)) return std::nullopt;
  const std::string_view rest = std::string_view(*text).substr(state.counter.letters.size());
  if (rest.empty() || rest.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

void counter_saw_value(Counters& counters, std::string_view field, const SqlValue& value) {
  for (CounterState& s : counters.states) {
    if (s.field.ident != field) continue;
    const auto n = counter_number_in(s, value);
    if (n && *n >= s.next) {
      s.next = saturating_add(*n, s.counter.step);
      s.changed = true;
    }
    return;
  }
}

velk::Expected<std::optional<SqlValue>, CoreError> next_counter_value(Counters& counters, const Connection& db,
                                                                      std::string_view field) {
  CounterState* state = nullptr;
  for (CounterState& s : counters.states) {
    if (s.field.ident == field) state = &s;
  }
  if (state == nullptr) return std::optional<SqlValue>();
  auto taken = db.prepare(
      fmt::format("SELECT 1 FROM {} WHERE {} = ?1 LIMIT 1", quote_ident(counters.table), quote_ident(field)));
  if (!taken) return std::unexpected(CoreError(taken.error()));
  // A step of 0 could never move past a taken value; a bound of tries keeps such a counter finite.
  for (int tries = 0; tries < 1'000'000; ++tries) {
    const std::int64_t n = state->next;
    SqlValue candidate = counter_value_of(state->counter, state->field, n);
    taken->reset();
    if (const auto* i = std::get_if<std::int64_t>(&candidate)) {
      taken->bind(1, *i);
    } else {
      taken->bind(1, std::get<std::string>(candidate));
    }
    auto row = taken->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    const std::int64_t after = saturating_add(n, state->counter.step);
    const bool stuck = after == n;
    if (!*row) {
      // Refused in the counter's own words rather than by the column's length check at the write.
      if (const CounterFit fit = counter_fits(state->counter, state->field.field_type, n); fit.too_long) {
        return std::unexpected(counter_full_error(state->counter, state->field.display_name, fit.most, n));
      }
      state->next = after;
      state->changed = true;
      return std::optional<SqlValue>(std::move(candidate));
    }
    if (stuck) break;
    state->next = after;
    state->changed = true;
  }
  return std::unexpected(
      refusal(fmt::format("the counter of '{}' can give no further number", state->field.display_name),
              said("counter.exhausted", {{"field", state->field.display_name}})));
}

velk::Expected<void, CoreError> save_counters(const Counters& counters, const Connection& db) {
  for (const CounterState& s : counters.states) {
    if (!s.changed) continue;
    Counter c = s.counter;
    c.next = s.next;
    if (auto done = store_counter(db, field_meta_row_of(counters.table, s.field), c); !done) return done;
  }
  return {};
}

}  // namespace velk::core::data
