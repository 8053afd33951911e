// Reading and ordering the keys of a crosstab.
#include "core/report/crosstab/crosstab_keys.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/text_kind.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::report {
namespace {

// SQLite's order of storage classes: NULL, then INTEGER and REAL together, TEXT, BLOB.
int storage_rank(const SqlValue& v) {
  if (std::holds_alternative<SqlNull>(v)) return 0;
  if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v)) return 1;
  if (std::holds_alternative<std::string>(v)) return 2;
  return 3;
}

std::weak_ordering number_order(const SqlValue& a, const SqlValue& b) {
  const auto* ia = std::get_if<std::int64_t>(&a);
  const auto* ib = std::get_if<std::int64_t>(&b);
  if (ia != nullptr && ib != nullptr) return *ia <=> *ib;
  // A long double holds every 64-bit whole number exactly, so mixed pairs compare as SQLite does.
  const long double x = ia != nullptr ? static_cast<long double>(*ia) : std::get<double>(a);
  const long double y = ib != nullptr ? static_cast<long double>(*ib) : std::get<double>(b);
  if (x < y) return std::weak_ordering::less;
  if (y < x) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::weak_ordering bytes_order(const void* a, std::size_t na, const void* b, std::size_t nb) {
  const std::size_t n = std::min(na, nb);
  const int c = n == 0 ? 0 : std::memcmp(a, b, n);
  if (c != 0) return c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
  return na <=> nb;
}

// The order of "ORDER BY x COLLATE velk_text, x" for a text level and "ORDER BY x" otherwise.
std::weak_ordering stored_order(const SqlValue& a, const SqlValue& b, bool collated) {
  const int ra = storage_rank(a);
  const int rb = storage_rank(b);
  if (ra != rb) return ra <=> rb;
  switch (ra) {
    case 1: return number_order(a, b);
    case 2: {
      const std::string& x = std::get<std::string>(a);
      const std::string& y = std::get<std::string>(b);
      if (collated) {
        if (const int c = db::compare_text(x, y); c != 0) return c <=> 0;
      }
      return bytes_order(x.data(), x.size(), y.data(), y.size());
    }
    case 3: {
      const auto& x = std::get<SqlBlob>(a).bytes;
      const auto& y = std::get<SqlBlob>(b).bytes;
      return bytes_order(x.data(), x.size(), y.data(), y.size());
    }
    default: return std::weak_ordering::equivalent;
  }
}

// The stored parts as a text equal for parts SQLite's DISTINCT takes as one: a whole number and
// a real of the same value meet, texts and bytes compare byte by byte.
void add_distinct_text(const SqlValue& v, std::string& out) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    out += fmt::format("i{};", *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    constexpr double two_to_63 = 9223372036854775808.0;
    if (std::trunc(*d) == *d && *d >= -two_to_63 && *d < two_to_63) {
      out += fmt::format("i{};", static_cast<std::int64_t>(*d));
    } else {
      out += fmt::format("r{};", *d);
    }
  } else if (const auto* t = std::get_if<std::string>(&v)) {
    out += fmt::format("t{}:", t->size());
    out += *t;
  } else if (const auto* b = std::get_if<SqlBlob>(&v)) {
    out += fmt::format("b{}:", b->bytes.size());
    out.append(b->bytes.begin(), b->bytes.end());
  } else {
    out += "n;";
  }
}

}  // namespace

void CrosstabKeySet::add(std::span<const SqlValue> stored) {
  std::string text;
  for (const SqlValue& part : stored) add_distinct_text(part, text);
  if (!texts_.insert(std::move(text)).second) return;
  CrosstabKey key;
  key.reserve(levels_.size());
  for (std::size_t i = 0; i < levels_.size() && i < stored.size(); ++i) {
    key.push_back(value_from_column(levels_[i].field_type, stored[i]));
  }
  keys_.push_back({std::vector<SqlValue>(stored.begin(), stored.end()), std::move(key)});
}

std::vector<CrosstabKey> CrosstabKeySet::sorted() const {
  std::vector<const Met*> order;
  order.reserve(keys_.size());
  for (const Met& m : keys_) order.push_back(&m);
  std::vector<bool> collated;
  for (const FieldDef& level : levels_) collated.push_back(is_text(level.field_type));
  std::stable_sort(order.begin(), order.end(), [&collated](const Met* a, const Met* b) {
    for (std::size_t i = 0; i < collated.size() && i < a->stored.size() && i < b->stored.size(); ++i) {
      const std::weak_ordering c = stored_order(a->stored[i], b->stored[i], collated[i]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  std::vector<CrosstabKey> out;
  out.reserve(order.size());
  for (const Met* m : order) out.push_back(m->key);
  return out;
}

std::string key_text(std::span<const Value> key) {
  std::string out = "[";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) out += ',';
    serialize_value(key[i], out);
  }
  out += ']';
  return out;
}

velk::Expected<std::vector<CrosstabKey>, CoreError> read_crosstab_keys(const Connection& db, std::string_view source,
                                                                       const Selection& selection,
                                                                       std::span<const FieldDef> levels) {
  const std::string sql =
      fmt::format("SELECT DISTINCT {} FROM {}{} ORDER BY {}", fmt::join(crosstab_key_sql(levels, {}, source), ", "),
                  source, where_clause(selection), fmt::join(order_by_positions(levels, 0), ", "));
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, selection.params);
  std::vector<CrosstabKey> keys;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    CrosstabKey key;
    key.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      auto stored = read_stored_value(*stmt, static_cast<int>(i));
      if (!stored) return std::unexpected(CoreError(stored.error()));
      key.push_back(value_from_column(levels[i].field_type, *stored));
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<CrosstabKey> with_subtotal_keys(std::span<const CrosstabKey> keys, bool subtotals) {
  std::vector<CrosstabKey> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const CrosstabKey& key = keys[i];
    out.push_back(key);
    if (!subtotals || key.size() < 2) continue;
    for (std::size_t f = key.size() - 1; f >= 1; --f) {
      const bool continues = i + 1 < keys.size() && keys[i + 1].size() >= f &&
                             std::equal(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(f), keys[i + 1].begin());
      if (!continues) out.emplace_back(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(f));
    }
  }
  return out;
}

std::vector<std::size_t> key_depths(std::span<const CrosstabKey> keys) {
  std::vector<std::size_t> depths{0};
  for (const CrosstabKey& key : keys) {
    if (std::find(depths.begin(), depths.end(), key.size()) == depths.end()) depths.push_back(key.size());
  }
  return depths;
}

}  // namespace velk::core::report
