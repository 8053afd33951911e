// Reading a delimited file's records a piece at a time.
#include "import/csv/csv_stream.hpp"

#include <cerrno>
#include <cstring>

#include "import/source/file_bytes.hpp"

namespace velk::import {
namespace {

constexpr std::size_t first_piece = std::size_t{1} << 20;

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
  // The longest mark is three bytes.
  char start[3];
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
  std::string bytes(piece_, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file_.get());
  if (got < bytes.size()) {
    if (std::ferror(file_.get()))
      return std::unexpected(with_file_name(path_, ReaderError{Reader::io, "the file could not be read", false, {}}));
    last_ = true;
  }
  bytes.resize(got);
  decoder_.decode(bytes, last_, text_);
  return {};
}

ImportResult<bool> CsvRecordStream::next(CsvRecord& record) {
  for (;;) {
    auto step = next_csv_record(text_, delimiter_, last_, place_, record);
    if (!step) return std::unexpected(with_file_name(path_, reader_error(Reader::csv, std::move(step.error()))));
    if (*step == CsvStep::record) return true;
    if (*step == CsvStep::end) return false;
    // What was read is behind; only the record the piece cut stays.
    const bool no_progress = place_.at == 0 && !text_.empty();
    text_.erase(0, place_.at);
    place_.at = 0;
    if (no_progress && piece_ < text_.size()) piece_ *= 2;
    if (auto read = read_piece(); !read) return std::unexpected(std::move(read.error()));
  }
}

}  // namespace velk::import
