// A found set's whole order: SQLite's sorter spills keys of millions of records to temporary
// files and merges them again, while the same keys sorted in memory take a fraction of that. The
// in-memory sort compares exactly as the ORDER BY does: a text's sort key is NULL or a blob, NULL
// first going up and last going down, blobs byte by byte with a shorter prefix first, ties by id.
#include "core/data/whole_order.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/db/bind_values.hpp"
#include "core/db/quote.hpp"

namespace velk::core::data {
namespace {

std::string whole_order_where(const FindSql& records) {
  return records.condition ? fmt::format(" WHERE {}", *records.condition) : std::string();
}

// 1 on a row whose text sort columns hold a text or nothing, where collation and key agree.
std::string only_text_test(const std::vector<std::string>& text_columns) {
  std::string only_text = "1";
  for (const std::string& column : text_columns) {
    only_text += fmt::format(" AND typeof({}) IN ('text', 'null')", column);
  }
  return only_text;
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

CoreError stopped_error() { return CoreError::invalid("the reading of the order was stopped"); }

// One sort key term: its expression and whether it goes down.
struct KeyTerm {
  std::string expression;
  bool descending = false;
};

std::optional<std::vector<KeyTerm>> key_terms(const std::vector<std::string>& terms) {
  if (terms.size() < 2 || terms.back() != quote_ident("_id") + " ASC") return std::nullopt;
  std::vector<KeyTerm> out;
  for (std::size_t i = 0; i + 1 < terms.size(); ++i) {
    const std::string& term = terms[i];
    const bool descending = term.ends_with(") DESC");
    if (!term.starts_with("velk_key(") || !(descending || term.ends_with(") ASC"))) return std::nullopt;
    out.push_back(KeyTerm{term.substr(0, term.rfind(' ')), descending});
  }
  return out;
}

// The keys of every found record: per record its id and, per term, where its key lies in one
// buffer of bytes (a size of null_key stands for NULL).
constexpr std::uint32_t null_key = std::numeric_limits<std::uint32_t>::max();
struct KeyCell {
  std::uint64_t at = 0;
  std::uint32_t size = null_key;
};
struct FoundKeys {
  std::vector<std::int64_t> ids;
  std::vector<KeyCell> cells;  // terms per record, record after record
  std::vector<std::uint8_t> bytes;
  bool orders_agree = true;
};

// Negative, zero or positive as record a's key of term k orders before, with or after record b's
// going up: NULL first, then the bytes, a shorter prefix first.
int compare_key_cells(const FoundKeys& keys, const KeyCell& a, const KeyCell& b) {
  if (a.size == null_key || b.size == null_key) return (a.size == null_key ? 0 : 1) - (b.size == null_key ? 0 : 1);
  const int bytes = std::memcmp(keys.bytes.data() + a.at, keys.bytes.data() + b.at, std::min(a.size, b.size));
  if (bytes != 0) return bytes;
  return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

// One record to sort: the eight bytes of its first key past the prefix all first keys share,
// so most comparisons never reach the buffer.
struct SortEntry {
  std::uint64_t head = 0;
  std::uint32_t record = 0;
  bool null = false;
};

std::expected<std::optional<FoundKeys>, CoreError> read_keys(const Connection& db, std::string_view source_name,
                                                             const FindSql& records,
                                                             const std::vector<KeyTerm>& key_list,
                                                             const std::vector<std::string>& text_columns,
                                                             const std::atomic<bool>* stop) {
  std::vector<std::string> columns{quote_ident("_id"), only_text_test(text_columns)};
  for (const KeyTerm& key : key_list) columns.push_back(key.expression);
  auto stmt = db.prepare(
      fmt::format("SELECT {} FROM {}{}", fmt::join(columns, ", "), source_name, whole_order_where(records)));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, records.params);
  FoundKeys keys;
  const int n = static_cast<int>(key_list.size());
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(stopped(stop) ? stopped_error() : CoreError(more.error()));
    if (!*more) break;
    if (stmt->column_type(0) != ColumnType::integer) {
      return std::unexpected(CoreError::invalid("a record's id is not a whole number"));
    }
    // Past four thousand million records the places no longer fit; SQLite sorts those.
    if (keys.ids.size() >= std::numeric_limits<std::uint32_t>::max() - 1) return std::optional<FoundKeys>();
    keys.ids.push_back(stmt->column_int64(0));
    if (stmt->column_int64(1) == 0) keys.orders_agree = false;
    for (int k = 0; k < n; ++k) {
      const int column = k + 2;
      KeyCell cell;
      if (stmt->column_type(column) == ColumnType::blob) {
        // Read in place: a copy per record would cost as much as the sort.
        const auto* key = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt->handle(), column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt->handle(), column));
        if (size >= null_key) return std::optional<FoundKeys>();
        cell = KeyCell{keys.bytes.size(), static_cast<std::uint32_t>(size)};
        if (size > 0) keys.bytes.insert(keys.bytes.end(), key, key + size);
      } else if (stmt->column_type(column) != ColumnType::null) {
        return std::optional<FoundKeys>();  // not a sort key as velk_key gives one
      }
      keys.cells.push_back(cell);
    }
  }
  return std::optional<FoundKeys>(std::move(keys));
}

// Sorts the entries in slices and merges them, looking at `stop` between the steps.
template <class Less>
bool sort_stoppably(std::vector<SortEntry>& entries, Less less, const std::atomic<bool>* stop) {
  constexpr std::size_t slice = std::size_t{1} << 18;
  for (std::size_t from = 0; from < entries.size(); from += slice) {
    if (stopped(stop)) return false;
    const auto to = std::min(entries.size(), from + slice);
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.begin() + static_cast<std::ptrdiff_t>(to),
              less);
  }
  for (std::size_t width = slice; width < entries.size(); width *= 2) {
    for (std::size_t from = 0; from + width < entries.size(); from += 2 * width) {
      if (stopped(stop)) return false;
      const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(from);
      std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(width),
                         entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), from + 2 * width)),
                         less);
    }
  }
  return true;
}

std::expected<std::optional<FoundOrder>, CoreError> sort_in_memory(const Connection& db, std::string_view source_name,
                                                                  const FindSql& records,
                                                                  std::vector<std::string>& terms,
                                                                  const std::vector<std::string>& text_columns,
                                                                  const std::atomic<bool>* stop) {
  auto key_list = key_terms(terms);
  if (!key_list) return std::optional<FoundOrder>();
  auto read = read_keys(db, source_name, records, *key_list, text_columns, stop);
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return std::optional<FoundOrder>();
  const FoundKeys& keys = **read;
  const std::size_t n = key_list->size();
  const std::size_t count = keys.ids.size();
  auto cell = [&](std::uint32_t record, std::size_t k) -> const KeyCell& { return keys.cells[record * n + k]; };

  // The prefix every first key that is not NULL shares.
  std::optional<std::uint32_t> first;
  std::size_t shared = 0;
  for (std::uint32_t r = 0; r < count; ++r) {
    const KeyCell& c = cell(r, 0);
    if (c.size == null_key) continue;
    if (!first) {
      first = r;
      shared = c.size;
      continue;
    }
    const KeyCell& f = cell(*first, 0);
    std::size_t same = 0;
    const std::size_t most = std::min<std::size_t>(shared, c.size);
    while (same < most && keys.bytes[f.at + same] == keys.bytes[c.at + same]) ++same;
    shared = same;
  }
  std::vector<SortEntry> entries(count);
  for (std::uint32_t r = 0; r < count; ++r) {
    const KeyCell& c = cell(r, 0);
    SortEntry& e = entries[r];
    e.record = r;
    e.null = c.size == null_key;
    if (e.null) continue;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = shared + i;
      e.head = (e.head << 8) | (at < c.size ? keys.bytes[c.at + at] : 0);
    }
  }
  const bool first_down = key_list->front().descending;
  auto less = [&](const SortEntry& a, const SortEntry& b) {
    if (a.null != b.null) return a.null != first_down;
    if (!a.null && a.head != b.head) return (a.head < b.head) != first_down;
    for (std::size_t k = 0; k < n; ++k) {
      const int c = compare_key_cells(keys, cell(a.record, k), cell(b.record, k));
      if (c != 0) return (c < 0) != (*key_list)[k].descending;
    }
    return keys.ids[a.record] < keys.ids[b.record];
  };
  if (!sort_stoppably(entries, less, stop)) return std::unexpected(stopped_error());
  FoundOrder order{{}, std::move(terms), keys.orders_agree};
  order.ids.reserve(count);
  for (const SortEntry& e : entries) order.ids.push_back(keys.ids[e.record]);
  order.total = order.ids.size();
  return std::optional<FoundOrder>(std::move(order));
}

}  // namespace

bool sorted_in_memory(const std::vector<std::string>& terms) { return key_terms(terms).has_value(); }

std::expected<FoundOrder, CoreError> read_found_order(const Connection& db, std::string_view source_name,
                                                      const FindSql& records, std::vector<std::string> terms,
                                                      const std::vector<std::string>& text_columns,
                                                      const std::atomic<bool>* stop) {
  auto in_memory = sort_in_memory(db, source_name, records, terms, text_columns, stop);
  if (!in_memory) return std::unexpected(std::move(in_memory.error()));
  if (*in_memory) return std::move(**in_memory);
  auto stmt = db.prepare(fmt::format("SELECT {}, {} FROM {}{} ORDER BY {}", quote_ident("_id"),
                                     only_text_test(text_columns), source_name, whole_order_where(records),
                                     fmt::join(terms, ", ")));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, records.params);
  FoundOrder order{{}, std::move(terms), true};
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(stopped(stop) ? stopped_error() : CoreError(more.error()));
    if (!*more) break;
    if (stmt->column_type(0) != ColumnType::integer) {
      return std::unexpected(CoreError::invalid("a record's id is not a whole number"));
    }
    order.ids.push_back(stmt->column_int64(0));
    if (stmt->column_int64(1) == 0) order.orders_agree = false;
  }
  order.total = order.ids.size();
  return order;
}

}  // namespace velk::core::data
