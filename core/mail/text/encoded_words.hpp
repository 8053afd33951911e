// Header texts with encoded words (=?charset?B?...?= and =?charset?Q?...?=) decoded to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// The unfolded header text with each encoded word decoded on its own, then the bytes of
// neighbouring words of one character set joined before they are converted, so a letter cut
// between two words still reads whole. White space between two encoded words goes; other text
// stays as it is. None when the text holds a byte outside ASCII: such a header is read by the
// rules that guess its character set.
std::optional<std::string> decode_encoded_words(std::string_view raw);

}  // namespace velk::core::mail
