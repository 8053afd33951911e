// Decoding bytes that arrive in pieces: wherever the pieces are cut, the text is the whole's.
#include "core/value/text/decode_bytes.hpp"

#include <gtest/gtest.h>

namespace velk::core::value {
namespace decode_bytes_test {

TEST(PieceDecoder, ACutAnywhereDecodesAsTheWhole) {
  struct Case {
    const char* converter;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},  // two, three and four bytes
      {"UTF-8", "\xE2\x82 \xC3\xFF\xF0\x9F\x98"},           // cut and broken sequences, one at the very end
      {"UTF-16LE", std::string("a\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10)},  // a surrogate pair of four bytes
      {"windows-1252", "caf\xE9 \x80"},
      {"Shift_JIS", "\x82\xA0\x82\xA2x"},
  };
  for (const auto& c : cases) {
    const std::string whole = decode_bytes(c.bytes, c.converter);
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      PieceDecoder decoder(c.converter);
      std::string out;
      decoder.decode(std::string_view(c.bytes).substr(0, cut), false, out);
      decoder.decode(std::string_view(c.bytes).substr(cut), true, out);
      EXPECT_EQ(out, whole) << c.converter << " cut at " << cut;
    }
    // One byte at a time.
    PieceDecoder decoder(c.converter);
    std::string out;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) decoder.decode(c.bytes.substr(i, 1), false, out);
    decoder.decode({}, true, out);
    EXPECT_EQ(out, whole) << c.converter << " byte by byte";
  }
}

}  // namespace decode_bytes_test
}  // namespace velk::core::value
