// A workbook's shared strings, which cells name by their index. A large workbook has millions of
// them, so they are held as one block of text and the end of each rather than as a string each,
// which would cost an allocation and some 32 bytes more apiece.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace velk::import {

class SharedStrings {
 public:
  SharedStrings() = default;
  SharedStrings(std::initializer_list<std::string_view> texts) {
    for (const auto text : texts) add(text);
  }
  // False, and nothing kept, when the text would pass what the block holds (which no part within
  // its cap comes near).
  bool add(std::string_view text) {
    if (text.size() > most_bytes - text_.size()) return false;
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    return true;
  }
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The bytes of all the strings.
  std::size_t bytes() const { return text_.size(); }
  // The string at `index`, which must be below size().
  std::string_view operator[](std::size_t index) const {
    const std::uint32_t from = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(from, ends_[index] - from);
  }
  // Gives back what growing left unused, once every string is in.
  void shrink_to_fit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
  }
  static constexpr std::size_t most_bytes = std::numeric_limits<std::uint32_t>::max();

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace velk::import
