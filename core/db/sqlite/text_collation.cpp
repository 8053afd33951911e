// The text order and case folding behind velk_text, velk_key and velk_fold.
#include "core/db/sqlite/text_collation.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/value/text/utf8.hpp"

namespace velk::core::db {
namespace {

// The one collator of the process. It is built on first use under the language's once-only
// initialisation and only read afterwards; ICU's collators are safe to share for reading.
class RootCollator {
 public:
  RootCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("", &status);
    if (U_FAILURE(status) || collator_ == nullptr) {
      std::fputs("the root collation is compiled in\n", stderr);
      std::abort();
    }
  }
  ~RootCollator() { ucol_close(collator_); }
  RootCollator(const RootCollator&) = delete;
  RootCollator& operator=(const RootCollator&) = delete;

  const UCollator* get() const { return collator_; }

 private:
  UCollator* collator_ = nullptr;
};

const UCollator* root_collator() {
  static const RootCollator collator;
  return collator.get();
}

int32_t clamp_length(std::size_t n) {
  return n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(n);
}

}  // namespace

int compare_text(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(root_collator(), a.data(), clamp_length(a.size()), b.data(), clamp_length(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return static_cast<int>(result);
}

std::vector<std::uint8_t> collation_key(std::string_view text) {
  std::vector<std::uint8_t> key(text.size() * 3 + 4);
  UCharIterator iter;
  uiter_setUTF8(&iter, text.data(), clamp_length(text.size()));
  uint32_t state[2] = {0, 0};
  std::size_t used = 0;
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t room = clamp_length(key.size() - used);
    const int32_t written = ucol_nextSortKeyPart(root_collator(), &iter, state, key.data() + used, room, &status);
    if (U_FAILURE(status)) break;
    used += static_cast<std::size_t>(written);
    if (written < room) break;  // the key is complete
    key.resize(key.size() * 2);
  }
  key.resize(used);
  return key;
}

std::string lower_text(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::string out;
  out.reserve(valid.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(valid.data(), clamp_length(valid.size())), sink, nullptr, status);
  if (U_FAILURE(status)) return valid;
  return out;
}

std::string fold_text(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::string out = lower_text(text);
  // Final sigma ς (CF 82) becomes σ (CF 83): same length, so it is changed in place.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '\xCF' && out[i + 1] == '\x82') out[i + 1] = '\x83';
  }
  return out;
}

int order_names(std::string_view a, std::string_view b) {
  const int folded = lower_text(a).compare(lower_text(b));
  if (folded != 0) return folded;
  return a.compare(b);
}

}  // namespace velk::core::db
