// The bound a sample of the found set gives on an order's first term near its first records.
#include "core/data/found_orders/sample_bound.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"

namespace velk::core::data {
namespace {

// Enough sampled records that the bound's margin is small beside the records it keeps, and few
// enough that reading them by id costs little beside one pass over the set.
constexpr double sample_per_root = 4;
constexpr std::uint64_t fewest_sampled = 1024;
constexpr std::uint64_t most_sampled = 16384;
// Below this many of the found set in the sample, its spread says too little.
constexpr std::uint64_t fewest_found = 256;

// A well-mixed sequence of ids, the same for every reading, so a figure read twice agrees.
std::uint64_t mixed(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

std::optional<std::string> bound_condition(std::string_view term, int bound) {
  bool descending = false;
  if (term.ends_with(" DESC")) {
    descending = true;
    term.remove_suffix(5);
  } else if (term.ends_with(" ASC")) {
    term.remove_suffix(4);
  } else {
    return std::nullopt;
  }
  // The unary plus gives the term no affinity, so the bound is compared as it is, as the ORDER BY
  // compares two values; the term's collation is kept through it. Going up an empty value stands
  // first, before every bound; going down it stands last, after it.
  if (descending) return fmt::format("+({}) >= ?{}", term, bound);
  return fmt::format("coalesce(+({}) <= ?{}, 1)", term, bound);
}

std::vector<std::int64_t> sample_ids(std::int64_t largest, std::uint64_t total) {
  if (largest <= 0 || total == 0) return {};
  const auto wanted =
      std::clamp<std::uint64_t>(static_cast<std::uint64_t>(sample_per_root * std::sqrt(static_cast<double>(total))),
                                fewest_sampled, most_sampled);
  // Ids the found set leaves out (or that are gone) give nothing, so more are drawn where the set
  // is a small part of the table, up to a limit.
  const double hit = std::min(1.0, static_cast<double>(total) / static_cast<double>(largest));
  const auto drawn =
      static_cast<std::uint64_t>(std::min(static_cast<double>(wanted) / hit, static_cast<double>(wanted) * 4));
  std::vector<std::int64_t> ids;
  ids.reserve(drawn);
  const auto span = static_cast<std::uint64_t>(largest);
  for (std::uint64_t i = 0; i < drawn; ++i) ids.push_back(static_cast<std::int64_t>(1 + mixed(i) % span));
  // In the order of the table's tree, so each look-up starts near the one before.
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

velk::Expected<std::optional<SortedValue>, CoreError> sample_bound(const Connection& db, const SampleRead& sample,
                                                                   const MergeTerm& first, std::int64_t largest,
                                                                   std::uint64_t rows, std::uint64_t total) {
  using Bound = std::optional<SortedValue>;
  if (largest <= 0 || total == 0 || rows >= total) return Bound();
  const std::vector<std::int64_t> ids = sample_ids(largest, total);
  auto stmt = db.prepare(sample.sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  const int at = static_cast<int>(sample.params.size()) + 1;
  std::vector<SortedValue> values;
  values.reserve(ids.size());
  for (const std::int64_t id : ids) {
    // A reset lets go of every value bound, the find's too.
    stmt->reset();
    bind_values(*stmt, sample.params);
    stmt->bind(at, id);
    auto more = stmt->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (*more) values.push_back(sorted_column(*stmt, 0));
  }
  const auto found = static_cast<double>(values.size());
  if (values.size() < fewest_found) return Bound();
  // The sampled records before the set's `rows`-th number about found * share, spread as a
  // binomial count: four spreads and a few more past it, a miss is rarer than one in ten thousand.
  const double share = static_cast<double>(rows) / static_cast<double>(total);
  const double mean = found * share;
  const auto place = static_cast<std::size_t>(std::ceil(mean + 4 * std::sqrt(mean) + 4));
  // Keeping a quarter of the set or more, the bound saves little of what it costs.
  if (place >= values.size() / 4) return Bound();
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(place - 1);
  std::ranges::nth_element(values, nth,
                           [&](const SortedValue& a, const SortedValue& b) { return compare_sorted(a, b, first) < 0; });
  // An empty bound keeps every record going up, and none but the empty going down.
  if (nth->type == SQLITE_NULL) return Bound();
  return Bound(std::move(*nth));
}

void bind_sorted(Statement& stmt, int index, const SortedValue& value) {
  switch (value.type) {
    case SQLITE_INTEGER: stmt.bind(index, value.whole); return;
    case SQLITE_FLOAT: stmt.bind(index, value.real); return;
    case SQLITE_TEXT: stmt.bind(index, std::string_view(value.bytes)); return;
    case SQLITE_BLOB: {
      const auto* data = reinterpret_cast<const std::uint8_t*>(value.bytes.data());
      stmt.bind_blob(index, std::span<const std::uint8_t>(data, value.bytes.size()));
      return;
    }
    default: stmt.bind(index, nullptr); return;
  }
}

}  // namespace velk::core::data
