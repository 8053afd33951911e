// Whether a mail part's body that says it is base64 is written in base64 at all.
#pragma once

#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// False when the body cannot be base64: a byte outside the alphabet, "=" and white space; a space
// or tab between two characters of one line (words, not the wrapped lines of an encoder); or a
// count of alphabet characters that leaves one over a group of four, unless the groups before it
// decode to text (an encoder's body with one stray letter). A body that begins with
// encoder-wrapped lines (a line of 60 or more characters, a whole number of groups before the
// first odd line) is still base64 with a plain footer after it, as a mailing list appends one.
bool body_reads_as_base64(std::string_view body);

}  // namespace velk::core::mail
