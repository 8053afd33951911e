// The records of other areas that report, mail and desktop records hold: finds, forms and their
// probes, field definitions, engine errors and the shade.
#pragma once

#include "core/design/form.hpp"
#include "core/design/form_shape.hpp"
#include "core/find/find.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/value/errors/command_error_json.hpp"
