// Text encodings of import files: labels, the guess from a sample, and decoding to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/value/text/decode_bytes.hpp"

namespace velk::import {

// A DOS code page or an encoding of the web's encoding standard, by its canonical name.
struct TextEncoding {
  std::string name;       // shown to the person: "UTF-8", "windows-1252", "IBM850"
  std::string converter;  // the decoder's own name
  bool operator==(const TextEncoding&) const = default;
};

TextEncoding utf8_encoding();

// The label trimmed; "CP850", "IBM 850", "850" name the DOS code pages; otherwise a label of the
// web's encoding standard, case ignored. None for an unknown label.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

// UTF-8 when the whole sample is valid UTF-8 (not inferred); otherwise the guesser's answer, or,
// where that is a code page of the Latin alphabets, the one of them whose letters the languages it
// is written for write most of, with the next likeliest that reads the sample otherwise.
struct EncodingGuess {
  TextEncoding encoding;
  bool inferred = false;
  std::optional<TextEncoding> other;
};
EncodingGuess guess_encoding(std::string_view sample);

// The encoding a byte-order mark at the start names, and the mark's length.
struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t length = 0;
};
std::optional<ByteOrderMark> byte_order_mark(std::string_view bytes);

// UTF-32 (either order) or UTF-16 (either order) told by where a sample without a mark holds its
// zero bytes; none when it is not laid out so. Text in a byte-wide encoding holds no zero bytes.
std::optional<TextEncoding> wide_encoding(std::string_view sample);

// The bytes as UTF-8 text; malformed sequences become U+FFFD. No mark is looked for.
std::string decode_text(std::string_view bytes, const TextEncoding& encoding);

// The same decoding for bytes read piece by piece.
core::value::PieceDecoder piece_decoder(const TextEncoding& encoding);

}  // namespace velk::import
