// The members of the find commands, compiled here for their kinds alone: a command added to another area
// does not compile them again.
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/command_kind_bodies.hpp"

namespace velk::core::protocol {

VELK_FIND_COMMANDS(VELK_KIND_BODIES)

}  // namespace velk::core::protocol
