// Filing mail files onto customer records: read_messages (the plan) and add_messages (stored),
// and the kept originals a filing commit stores beside its rows.
#pragma once

#include <cstdint>
#include <span>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

Answer handle_read_messages(Engine&, const Caller&, const Command&);
Answer handle_add_messages(Engine&, const Caller&, const Command&);

// Inside the filing commit's transaction: each inserted row that has an original in the slot
// gets its file's bytes, stored once per digest.
velk::Expected<void, CoreError> keep_message_originals(const Connection& db, const FilingSlot& slot,
                                                       std::span<const std::int64_t> inserted);

}  // namespace velk::core::engine
