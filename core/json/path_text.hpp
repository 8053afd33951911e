// A file's path as text for the page and the files the program keeps, byte for byte: a path is
// whatever bytes the file system holds, and a name made by another program need not be UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::json {

// The path's bytes as UTF-8 text. Well-formed UTF-8 stands as it is; each byte of the rest
// becomes the character U+EF00 plus the byte (U+EF80 to U+EFFF, private use), and so does each
// byte of a character of that range the path itself holds, so that no two paths share a text.
std::string path_text(std::string_view native);

// The bytes `path_text` made the text from; any other text is taken as the path it spells.
std::string path_of_text(std::string_view text);

}  // namespace velk::core::json
