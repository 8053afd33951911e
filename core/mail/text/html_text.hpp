// The plain text of an HTML mail body. The layout decides what a message table stores, so it is
// kept stable: blocks on their own lines, runs of white space made one space, scripts, styles and
// the head left out.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// `html` is UTF-8; the answer is UTF-8 without trailing white space on its lines.
std::string html_to_text(std::string_view html);

}  // namespace velk::core::mail
