// The handlers of the relationship listing and of a related-records page.
#pragma once

#include "core/engine/dispatch.hpp"

namespace velk::core {

Answer handle_list_relationships(Engine&, const Caller&, const Command&);
Answer handle_related_rows(Engine&, const Caller&, const Command&);

}  // namespace velk::core
