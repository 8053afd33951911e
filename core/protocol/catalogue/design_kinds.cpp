// The members of the design commands, compiled here for their kinds alone: a command added to another area
// does not compile them again.
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/command_kind_bodies.hpp"

namespace velk::core::protocol {

VELK_DESIGN_COMMANDS(VELK_KIND_BODIES)

}  // namespace velk::core::protocol
