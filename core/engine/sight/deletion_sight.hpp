// The news of a deleted record names its id, which would tell a desk whose role's filter kept the
// record from it that the record existed. When the record goes, its kept copy is put back for a
// moment and tested against the record filter of every account whose sight narrows the table, then
// taken out again; the filters that held it go with the notice, and a desk hears of the deletion
// when its filter, unchanged since, is among them. A desk that sees the whole table hears of every
// deletion, as before.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/writing/removed_record.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

// By record id, the narrowing filters whose view held each copy; a copy no filter held, or one that
// could not be put back to be tested, has an empty list. Fails only when the copies put back could
// not be taken out again, and then the commit must fail with it.
using HeldBy = std::unordered_map<std::int64_t, std::vector<std::string>>;
velk::Expected<HeldBy, CoreError> filters_holding(Engine& engine, std::string_view table,
                                                  std::span<const data::RemovedRecord> copies);

// Whether a deletion's notice reaches a caller whose sight of its table is `row_filter`.
bool deletion_in_sight(const NewsEntry& entry, const std::optional<std::string>& row_filter);

}  // namespace velk::core::engine
