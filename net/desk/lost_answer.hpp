// What a desk does with a request whose answer stopped coming when it dials the host again: a
// reading is asked again, a save is looked for by the versions it names before it is sent again,
// and anything else goes on waiting on the link it was sent on, since nothing tells whether it
// was carried out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/data/reading/read_answers.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/protocol/command.hpp"

namespace velk::net {

enum class Settling : std::uint8_t {
  wait,              // stays on the link it was sent on, however long that takes
  ask_again,         // writes nothing, so asking it again on a new link changes nothing
  find_by_versions,  // a save of stored records: read back by the versions it names
};

Settling settling_for(const core::protocol::Command& command);

// The reading that shows whether a save of stored records was made: the records it names.
core::protocol::Command versions_reading(const core::protocol::Command& save);

enum class SaveFound : std::uint8_t {
  stored,       // every record stands at the version the save made, changed by this person
  not_stored,   // a record still stands at the version the save was made against
  moved_since,  // somebody else changed or deleted a record: sending it again lets the host tell
};

// `read` is the answer to `versions_reading(save)`; `by` the name the host writes in a record's
// audit for this person.
SaveFound find_save(const core::protocol::Command& save, const core::data::Records& read, std::string_view by);

// The answer the host gave to the save it carried out, as far as a save of stored records has one.
core::data::CommitOutcome stored_outcome(const core::protocol::Command& save);

}  // namespace velk::net
