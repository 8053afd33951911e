// Building the requests of native file dialogs.
#pragma once

#include <string_view>

#include "shell/window_host.hpp"

namespace velk::shell {

// A dialog request from a suggested path: it starts in the suggestion's folder when that is a
// folder, with the part after the last "/" or "\" (trimmed) as its file name when not empty.
DialogRequest dialog_from_suggestion(DialogKind kind, std::string_view suggested);

}  // namespace velk::shell
