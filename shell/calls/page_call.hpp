// The text of one call of the page's bridge: the command's name and its arguments' text, taken out
// without building a tree, so the arguments reach the bridge as the page wrote them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk::shell {

struct PageCall {
  std::string name;
  std::string_view args;  // the JSON text of "args" within the call's text; "{}" when there is none
};

// An object with a string "name" and any "args" (a repeated key keeps its last value, other keys are
// ignored); nothing for text that is not such a JSON document.
std::optional<PageCall> read_page_call(std::string_view text);

}  // namespace velk::shell
