// Marks of places in id order: read once from the table, then moved by each commit's own
// inserted and deleted ids.
#include "core/data/found_orders/id_places.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/data/reading/next_id.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::data {

std::optional<IdMark> IdPlaces::start_for(std::uint64_t offset) const {
  // `below` never falls as ids rise, so the marks are ordered by it too.
  auto after = std::ranges::upper_bound(marks, offset, {}, &IdMark::below);
  if (after == marks.begin()) return std::nullopt;
  return *std::prev(after);
}

velk::Expected<IdPlaces, CoreError> read_id_places(const Connection& db, std::string_view table, std::uint64_t spacing,
                                                   KeptStatements* statements) {
  IdPlaces places;
  places.spacing = std::max<std::uint64_t>(spacing, 1);
  auto stmt = prepare_kept(
      db, fmt::format("SELECT {0} FROM {1} ORDER BY {0} ASC", quote_ident("_id"), quote_ident(table)), statements);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  while (true) {
    auto id = next_id(**stmt);
    if (!id) return std::unexpected(std::move(id.error()));
    if (!*id) return places;
    if (places.total % places.spacing == 0) places.marks.push_back({**id, places.total});
    places.largest = **id;
    ++places.total;
  }
}

std::optional<IdPlaces> carried(const IdPlaces& before, std::span<const std::int64_t> inserted,
                                std::span<const std::int64_t> deleted) {
  std::vector<std::int64_t> in(inserted.begin(), inserted.end());
  std::vector<std::int64_t> out(deleted.begin(), deleted.end());
  std::ranges::sort(in);
  std::ranges::sort(out);
  if (std::ranges::adjacent_find(in) != in.end() || std::ranges::adjacent_find(out) != out.end()) return std::nullopt;
  if (before.total + in.size() < out.size()) return std::nullopt;
  // Records below `id` after the commit, given those before it.
  auto moved = [&](std::int64_t id, std::uint64_t below) -> std::optional<std::uint64_t> {
    const auto added = static_cast<std::uint64_t>(std::ranges::lower_bound(in, id) - in.begin());
    const auto removed = static_cast<std::uint64_t>(std::ranges::lower_bound(out, id) - out.begin());
    if (below + added < removed) return std::nullopt;
    return below + added - removed;
  };
  IdPlaces after;
  after.spacing = before.spacing;
  after.total = before.total + in.size() - out.size();
  after.largest = in.empty() ? before.largest : std::max(before.largest, in.back());
  after.marks.reserve(before.marks.size() + in.size() / after.spacing + 1);
  // The marks and the changed ids are both in id order, so one pass over each moves every mark:
  // a commit of a large table costs a copy of its marks, not a search for each.
  std::size_t added = 0, removed = 0;
  for (const IdMark& mark : before.marks) {
    while (added < in.size() && in[added] < mark.id) ++added;
    while (removed < out.size() && out[removed] < mark.id) ++removed;
    if (mark.below + added < removed) return std::nullopt;
    after.marks.push_back({mark.id, mark.below + added - removed});
  }
  // Past the largest id every record of the table lies below, so an inserted id there has its
  // place from the counts alone; one becomes a mark once a spacing of records lies past the last.
  const bool empty_before = before.total == 0;
  for (const std::int64_t id : in) {
    if (!empty_before && id <= before.largest) continue;
    if (!after.marks.empty() && id <= after.marks.back().id) continue;
    auto below = moved(id, before.total);
    if (!below) return std::nullopt;
    if (after.marks.empty() ? *below == 0 : *below >= after.marks.back().below + after.spacing) {
      after.marks.push_back({id, *below});
    }
  }
  return after;
}

}  // namespace velk::core::data
