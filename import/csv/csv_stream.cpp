// Reading a delimited file's records a piece at a time.
#include "import/csv/csv_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "import/source/file_bytes.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

constexpr std::size_t first_piece = std::size_t{1} << 20;
// A piece is read into text_ this much at a time, so that no copy of a whole piece is held beside it.
constexpr std::size_t read_chunk = std::size_t{1} << 20;

}  // namespace

CsvRecordStream::CsvRecordStream(std::filesystem::path path, File file, core::value::PieceDecoder decoder,
                                 char delimiter)
    : path_(std::move(path)),
      file_(std::move(file)),
      decoder_(std::move(decoder)),
      delimiter_(delimiter),
      piece_(first_piece) {}

ImportResult<CsvRecordStream> CsvRecordStream::open(const std::filesystem::path& path, const TextEncoding& encoding,
                                                    char delimiter) {
  File file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file)
    return std::unexpected(with_file_name(path, ReaderError{Reader::io, std::strerror(errno), errno == ENOENT, {}}));
  // The longest mark is four bytes.
  char start[4];
  const std::size_t got = std::fread(start, 1, sizeof start, file.get());
  if (got < sizeof start && std::ferror(file.get()))
    return std::unexpected(with_file_name(path, ReaderError{Reader::io, "the file could not be read", false, {}}));
  const std::string_view head(start, got);
  const auto mark = byte_order_mark(head);
  CsvRecordStream stream(path, std::move(file), piece_decoder(mark ? mark->encoding : encoding), delimiter);
  const std::string_view after_mark = head.substr(mark ? mark->length : 0);
  stream.decoder_.decode(after_mark, false, stream.text_);
  return stream;
}

ImportResult<void> CsvRecordStream::read_piece() {
  // The text grows once, by the piece or by what the file has left if that is less, rather than
  // doubling as it is appended to, which would hold the old text and the new beside each other.
  std::size_t left = piece_;
  struct stat info{};
  const long at = std::ftell(file_.get());
  if (at >= 0 && ::fstat(::fileno(file_.get()), &info) == 0 && info.st_size >= at)
    left = std::min<std::size_t>(left, static_cast<std::size_t>(info.st_size - at) + 1);
  text_.reserve(text_.size() + left);
  std::string bytes(std::min(read_chunk, piece_), '\0');
  for (std::size_t wanted = piece_; wanted > 0 && !last_;) {
    const std::size_t asked = std::min(wanted, bytes.size());
    const std::size_t got = std::fread(bytes.data(), 1, asked, file_.get());
    if (got < asked) {
      if (std::ferror(file_.get()))
        return std::unexpected(with_file_name(path_, ReaderError{Reader::io, "the file could not be read", false, {}}));
      last_ = true;
    }
    decoder_.decode(std::string_view(bytes).substr(0, got), last_, text_);
    wanted -= got;
  }
  return {};
}

ImportResult<bool> CsvRecordStream::next(CsvRecord& record) {
  // One record longer than any real one: a file without line breaks, or a quote never closed. It
  // is refused once the text held for it reaches the limit, or once the last piece ends it past.
  const auto too_long = [&] {
    return stopping(words::record_too_long(file_name_text(path_), place_.line, most_csv_record_bytes >> 20));
  };
  for (;;) {
    const std::size_t from = place_.at;
    const std::uint64_t line = place_.line;
    auto step = next_csv_record(text_, delimiter_, last_, place_, record);
    if (!step) {
      if (text_.size() - from > most_csv_record_bytes) return std::unexpected(too_long());
      return std::unexpected(stopping(words::quote_never_closed(file_name_text(path_), step.error().line)));
    }
    if (*step == CsvStep::record) {
      if (place_.at - from <= most_csv_record_bytes) return true;
      place_.line = line;
      return std::unexpected(too_long());
    }
    if (*step == CsvStep::end) return false;
    if (*step == CsvStep::too_wide)
      return std::unexpected(stopping(words::record_too_wide(file_name_text(path_), place_.line, most_csv_fields)));
    // What was read is behind; only the record the piece cut stays.
    text_.erase(0, place_.at);
    place_.at = 0;
    if (text_.size() >= most_csv_record_bytes) return std::unexpected(too_long());
    // The record held is read again from its start with each piece, so the pieces grow with it:
    // reading it costs time linear in its length.
    if (piece_ < text_.size()) piece_ = std::min(piece_ * 2, most_csv_record_bytes);
    if (auto read = read_piece(); !read) return std::unexpected(std::move(read.error()));
  }
}

}  // namespace velk::import
