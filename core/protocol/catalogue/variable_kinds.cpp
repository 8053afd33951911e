// The members of the variable commands, compiled here for their kinds alone: a command added to another area
// does not compile them again.
#include "core/protocol/catalogue/variable_rows.hpp"
#include "core/protocol/command_kind_bodies.hpp"

namespace velk::core::protocol {

VELK_VARIABLE_COMMANDS(VELK_KIND_BODIES)

}  // namespace velk::core::protocol
