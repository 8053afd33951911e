// What a desk does with a request whose answer stopped coming when it dials the host again. A host
// that keeps an account of its desks' requests is asked first how it stands: still running, it is
// waited for on its own link; answered, the answer the host kept is the answer. Otherwise a reading
// is asked again, a save is looked for by the versions it names before it is sent again, and
// anything else goes on waiting on the link it was sent on, since nothing tells whether it was
// carried out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/data/history/history.hpp"

#include "core/data/reading/read_answers.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/protocol/wire.hpp"

namespace velk::net {

enum class Settling : std::uint8_t {
  wait,              // stays on the link it was sent on, however long that takes
  ask_again,         // writes nothing, so asking it again on a new link changes nothing
  find_by_versions,  // a save of stored records: read back by the versions it names
};

Settling settling_for(const core::protocol::Command& command);

// Whether carrying the command out can change what the host holds: one whose answer was lost after
// it was written may have been carried out to its end.
bool changes_what_host_holds(const core::protocol::Command& command);

// The reading that shows whether a save of stored records was made: the records it names.
core::protocol::Command versions_reading(const core::protocol::Command& save);

enum class SaveFound : std::uint8_t {
  stored,       // every record stands at the version the save made, changed by this person
  not_stored,   // a record still stands at the version the save was made against
  moved_since,  // somebody else changed or deleted a record: sending it again lets the host tell
};

// The records of the save that stand past the version it was made against: whether the first of
// those versions was the save, or what the others changed, is told by the record's history.
std::vector<std::int64_t> moved_on_past(const core::protocol::Command& save, const core::data::Records& read);
// The reading of one record's history, for `moved_on_past`.
core::protocol::Command history_reading(const core::protocol::Command& save, std::int64_t id);

// `read` is the answer to `versions_reading(save)`; `by` the name the host writes in a record's
// audit for this person; `histories` the history of some of the records `moved_on_past` names.
SaveFound find_save(const core::protocol::Command& save, const core::data::Records& read, std::string_view by,
                    const std::map<std::int64_t, core::data::History>& histories = {});

// The save made against the versions its records stand at now, when their histories show that
// everything changed since the versions it was made against is in fields it does not name: the
// save is then settled as a save on an ordinary day is, whose typing goes onto the newer version.
// None when a record was changed in a field the save names, deleted or put back, or when a history
// is missing.
std::optional<core::protocol::Command> rebased_save(const core::protocol::Command& save,
                                                    const core::data::Records& read,
                                                    const std::map<std::int64_t, core::data::History>& histories);

// The answer the host kept of request `id`, read from the text `state` carries (any bytes the host
// sent); none when it kept none, or when the text is not a whole reply to that very request.
std::optional<core::protocol::ReplyResult> kept_answer(const core::protocol::RequestState& state, std::uint64_t id);

// The answer the host gave to the save it carried out, as far as a save of stored records has one.
core::data::CommitOutcome stored_outcome(const core::protocol::Command& save);

}  // namespace velk::net
