// The user message's JSON form is wholly declared in its header; this unit checks it builds alone.
#include "core/value/said/said_json.hpp"
