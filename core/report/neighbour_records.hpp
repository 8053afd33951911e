// The records of other areas that report, mail and desktop records hold: finds, forms and their
// probes, field definitions, engine errors and the shade. Each comes from its own area; until that
// area's header is in the tree a bare stand-in keeps these records buildable.
#pragma once

#include <cstdint>

#if __has_include("core/find/find.hpp")
#include "core/find/find.hpp"
#else
namespace velk::core {
struct Find {
  bool operator==(const Find&) const = default;
};
}  // namespace velk::core
#endif

#if __has_include("core/design/form.hpp")
#include "core/design/form.hpp"
#else
namespace velk::core {
struct Form {
  bool operator==(const Form&) const = default;
};
}  // namespace velk::core
#endif

#if __has_include("core/design/form_shape.hpp")
#include "core/design/form_shape.hpp"
#else
namespace velk::core {
struct FormShape {
  bool operator==(const FormShape&) const = default;
};
}  // namespace velk::core
#endif

#if __has_include("core/schema/field_def.hpp")
#include "core/schema/field_def.hpp"
#else
namespace velk::core {
struct FieldDef {
  bool operator==(const FieldDef&) const = default;
};
}  // namespace velk::core
#endif

#if __has_include("core/protocol/command_error.hpp")
#include "core/protocol/command_error.hpp"
#else
namespace velk::core {
struct CommandError {
  bool operator==(const CommandError&) const = default;
};
}  // namespace velk::core
#endif

#if __has_include("core/protocol/engine_state.hpp")
#include "core/protocol/engine_state.hpp"
#else
namespace velk::core {
enum class Shade : std::uint8_t { yellow, green, blue, grey };
}  // namespace velk::core
#endif
