// The function keys each window's page keeps for itself, and the windows whose key handler is in.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velk::shell {

// The names take_function_keys keeps, in order: "F" and a number 1 to 12 (an optional "+" and
// leading zeros allowed), never "F11", which the page answers itself with toggle_full_screen.
std::vector<std::string> accepted_function_keys(const std::vector<std::string>& names);

// "F1" to "F12" for the key's number 1 to 12; nothing otherwise.
std::optional<std::string> function_key_name(int number);

// What the program does itself with an F-key the page has not taken (the page sees the key
// either way). F5 reloads the page as a browser would; the others do nothing.
enum class BrowserKeyAction { none, reload };
BrowserKeyAction browser_key_action(std::string_view name);

class TakenKeys {
 public:
  void take(std::string_view label, std::vector<std::string> names);  // replaces the list
  bool is_taken(std::string_view label, std::string_view name) const;
  void drop_taken(std::string_view label);   // a page load started
  void forget(std::string_view label);       // the window was destroyed: both parts
  bool mark_hooked(std::string_view label);  // true when the label was not marked yet

 private:
  mutable std::mutex taken_lock_;
  std::map<std::string, std::vector<std::string>, std::less<>> taken_;
  std::mutex hooked_lock_;
  std::set<std::string, std::less<>> hooked_;
};

}  // namespace velk::shell
