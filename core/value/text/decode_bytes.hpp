// Bytes of a legacy or UTF-16 encoding decoded to UTF-8 by the platform's converter.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

// The bytes decoded by the converter of that name; malformed and unmapped sequences become
// U+FFFD, never a control character. No byte-order mark is looked for. An unknown converter name
// reads the bytes as UTF-8, each invalid sequence made U+FFFD.
std::string decode_bytes(std::string_view bytes, const char* converter);

// The same decoding for bytes that come in pieces: a sequence cut between two pieces is held back
// until the next, so each piece decodes as the whole text would.
class PieceDecoder {
 public:
  explicit PieceDecoder(const char* converter);
  ~PieceDecoder();
  PieceDecoder(PieceDecoder&&) noexcept;
  PieceDecoder& operator=(PieceDecoder&&) noexcept;
  PieceDecoder(const PieceDecoder&) = delete;
  PieceDecoder& operator=(const PieceDecoder&) = delete;

  // Appends the UTF-8 of the piece to `out`; `last` gives up a sequence still cut at its end.
  void decode(std::string_view piece, bool last, std::string& out);

 private:
  struct Converter;
  std::unique_ptr<Converter> converter_;  // none for UTF-8
  std::string held_;                      // the start of a UTF-8 sequence the piece cut
};

}  // namespace velk::core::value
