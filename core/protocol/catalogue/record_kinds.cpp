// The members of the record commands, compiled here for their kinds alone: a command added to another area
// does not compile them again.
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_kind_bodies.hpp"

namespace velk::core::protocol {

VELK_RECORD_COMMANDS(VELK_KIND_BODIES)

}  // namespace velk::core::protocol
