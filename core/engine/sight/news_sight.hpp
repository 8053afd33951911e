// The news a desk catches up on, cut to the records its person may see: a table it may read can
// hold records its role's filter keeps from it, and the news of one of those (changed, held or
// freed) would name the record's id. Only the notices of records that exist now and pass the
// filter are kept; a caller whose role does not narrow the table hears every one. A deletion is
// told to a caller whose role narrows its table only when their filter held the record as it went,
// and an update that wrote only fields the caller's role hides is not told them at all.
//
// Nor may the mark they are given move for what is withheld: a caller without full rights is
// numbered on their own (caller_news.hpp), each notice judged for their account once, the first
// time they ask after it, and their mark moved by one for each notice they may hear. A caller who
// sees everything is so numbered exactly as the engine numbers its notices. Resuming from a mark
// gives every notice heard after it that the engine still keeps, and starts over (as from a mark
// the engine no longer keeps) when one of those has gone: a notice is never lost to a caller, only
// read again in full.
#pragma once

#include <cstdint>

#include "core/engine/state/engine_core.hpp"
#include "core/protocol/notice.hpp"

namespace velk::core::engine {

// The news after `seen` that the caller reads, cut to what they may see, with their own mark.
News news_in_sight(Engine& engine, const Caller& caller, std::uint64_t seen);

// The caller's mark now, each notice since they last asked judged for them: the number a host
// pushes to their desk. The engine's own number for a caller with full rights.
std::uint64_t news_mark_in_sight(Engine& engine, const Caller& caller);

}  // namespace velk::core::engine
