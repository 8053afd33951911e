// Fuzz target for the update's matching: records and file rows drawn from the bytes, with keys
// from a small set so that rows and records share them, planned in batches of any size. The plan
// is the same with the records held or read back, and with every key under one lookup hash; with
// every key under both hashes a row may only stop, never meet another key's record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/update/update_plan.hpp"

namespace {

namespace import = velk::import;
using velk::core::value::Value;
namespace ft = velk::core::value::field_type;

std::uint64_t one_hash(const import::MatchKey&) { return 7; }

velk::core::schema::FieldDef field(std::string ident, velk::core::value::FieldType type) {
  velk::core::schema::FieldDef f;
  f.display_name = ident;
  f.ident = std::move(ident);
  f.field_type = std::move(type);
  return f;
}

// A byte as a value: an empty or spaced text, a few numbers and names, or nothing.
Value value_of(std::uint8_t b, bool number) {
  if (b % 7 == 0) return Value::null();
  if (number) return Value::integer(b % 5);
  static const char* const names[] = {"", " ", "a", " a", "A", "b\nc", "c\nb"};
  return Value::text(names[b % 7]);
}

struct Planned {
  std::vector<import::RowAction> actions;
  import::UpdateCheck check;
};

bool plan(const import::TablePlan& table, const import::Updating& updating,
          const std::vector<import::SourceRows>& batches, const import::RecordsRead& records,
          import::MatchOptions options, Planned& out) {
  import::HeldRecords held(records);
  auto classifier = import::UpdateClassifier::make(table, updating, held, std::nullopt, options);
  if (!classifier) return false;
  for (const auto& b : batches)
    if (!classifier->first_reading(b)) std::abort();
  for (const auto& b : batches) {
    auto second = classifier->second_reading(
        b, [&](const import::SourceRows&, std::size_t, const import::RowAction& a, const velk::core::data::Row* r) {
          if ((r != nullptr) != (a.kind == import::RowActionKind::update || a.kind == import::RowActionKind::unchanged))
            std::abort();
          out.actions.push_back(a);
          return import::ImportResult<void>{};
        });
    if (!second) std::abort();
  }
  if (!classifier->readings_agree()) std::abort();
  out.check = classifier->finish();
  return true;
}

bool same(const Planned& a, const Planned& b) {
  const auto& x = a.check;
  const auto& y = b.check;
  if (std::tie(x.updated, x.unchanged, x.added, x.unmatched, x.blank, x.stopping_rows, x.stops_more) !=
          std::tie(y.updated, y.unchanged, y.added, y.unmatched, y.blank, y.stopping_rows, y.stops_more) ||
      !(x.stops == y.stops) || x.reading.file != y.reading.file ||
      x.reading.records.size() != y.reading.records.size() || a.actions.size() != b.actions.size())
    return false;
  for (std::size_t i = 0; i < x.reading.records.size(); ++i)
    if (x.reading.records[i].id != y.reading.records[i].id || x.reading.records[i].row != y.reading.records[i].row)
      return false;
  for (std::size_t i = 0; i < a.actions.size(); ++i)
    if (a.actions[i].kind != b.actions[i].kind || a.actions[i].record != b.actions[i].record) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 400) return 0;
  const std::uint8_t flags = data[0];
  import::TablePlan table;
  table.table.ident = "t_things";
  table.table.display_name = "Things";
  table.table.rights.create = true;
  table.table.fields = {field("f_no", ft::Integer{}), field("f_name", ft::Text{}), field("f_city", ft::Text{})};
  table.types = {ft::Integer{}, ft::Text{}, ft::Text{}};
  table.targets = {"f_no", "f_name", "f_city"};
  std::vector<std::string> match_on;
  if (flags & 1) match_on.push_back("f_no");
  if ((flags & 2) || match_on.empty()) match_on.push_back("f_name");
  const import::Updating updating{match_on, (flags & 4) != 0, (flags & 8) != 0, std::nullopt};

  const std::size_t record_count = std::min<std::size_t>(data[1] % 16, (size - 2) / 3);
  import::RecordsRead records;
  records.columns = {"f_no", "f_name", "f_city"};
  std::size_t at = 2;
  for (std::size_t r = 0; r < record_count; ++r, at += 3) {
    records.rows.push_back({static_cast<std::int64_t>(r + 1),
                            1,
                            {value_of(data[at], true), value_of(data[at + 1], false), value_of(data[at + 2], false)},
                            {}});
  }
  import::SourceRows rows;
  rows.emptied.assign(3, 0);
  for (; at + 3 <= size; at += 3) {
    rows.row_numbers.push_back(rows.rows.size() + 2);
    rows.rows.push_back({value_of(data[at], true), value_of(data[at + 1], false), value_of(data[at + 2], false)});
    if (data[at + 2] % 7 == 0 && data[at + 2] % 2) rows.emptied_cells.insert({rows.rows.size() - 1, 2});
  }
  const std::size_t batch = 1 + (flags >> 4);
  std::vector<import::SourceRows> batches;
  for (std::size_t first = 0; first < rows.rows.size(); first += batch) {
    import::SourceRows b;
    b.emptied = rows.emptied;
    for (std::size_t r = first; r < std::min(rows.rows.size(), first + batch); ++r) {
      b.rows.push_back(rows.rows[r]);
      b.row_numbers.push_back(rows.row_numbers[r]);
      for (const auto& [row, column] : rows.emptied_cells)
        if (row == r) b.emptied_cells.insert({r - first, column});
    }
    batches.push_back(std::move(b));
  }
  if (batches.empty()) batches.emplace_back();

  Planned real;
  if (!plan(table, updating, batches, records, {}, real)) return 0;
  for (const import::MatchOptions options :
       {import::MatchOptions{import::key_hashes, 0}, import::MatchOptions{{one_hash, import::key_check_hash}, 0},
        import::MatchOptions{{one_hash, import::key_check_hash}, import::records_held_whole}}) {
    Planned other;
    if (!plan(table, updating, batches, records, options, other) || !same(real, other)) std::abort();
  }
  Planned shared;
  if (!plan(table, updating, batches, records, {{one_hash, one_hash}, 0}, shared)) std::abort();
  if (shared.actions.size() != real.actions.size()) std::abort();
  for (std::size_t i = 0; i < real.actions.size(); ++i) {
    const auto& a = shared.actions[i];
    if (a.kind != import::RowActionKind::stop && (a.kind != real.actions[i].kind || a.record != real.actions[i].record))
      std::abort();
  }
  return 0;
}
