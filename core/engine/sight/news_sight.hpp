// The news a desk catches up on, cut to the records its person may see: a table it may read can
// hold records its role's filter keeps from it, and the news of one of those (changed, held or
// freed) would name the record's id. Only the notices of records that exist now and pass the
// filter are kept; a caller whose role does not narrow the table hears every one. A deletion is
// told to a caller whose role narrows its table only when their filter held the record as it went.
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine/state/engine_core.hpp"
#include "core/protocol/notice.hpp"

namespace velk::core::engine {

std::vector<Notice> keep_news_in_sight(Engine& engine, const Caller& caller, std::vector<Notice> notices);

// The news after `seen` that the caller reads, cut to what they may see.
News news_in_sight(Engine& engine, const Caller& caller, std::uint64_t seen);

}  // namespace velk::core::engine
