// A delimited file's records read piece by piece, so that a file of any length is split in bounded memory.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/value/text/decode_bytes.hpp"
#include "import/csv/csv_records.hpp"
#include "import/text/text_encoding.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

class CsvRecordStream {
 public:
  // A byte-order mark at the start wins over the named encoding and is taken off.
  static ImportResult<CsvRecordStream> open(const std::filesystem::path& path, const TextEncoding& encoding,
                                            char delimiter);

  // Reads the next record into `record`; false at the end of the file.
  ImportResult<bool> next(CsvRecord& record);

 private:
  using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
  CsvRecordStream(std::filesystem::path path, File file, core::value::PieceDecoder decoder, char delimiter);
  ImportResult<void> read_piece();

  std::filesystem::path path_;
  File file_;
  core::value::PieceDecoder decoder_;
  char delimiter_;
  std::string text_;  // decoded text from the record being read on
  CsvPlace place_;
  bool last_ = false;  // the whole file is in text_
  std::size_t piece_;  // bytes read at a time, doubled while one record outgrows it
};

}  // namespace velk::import
