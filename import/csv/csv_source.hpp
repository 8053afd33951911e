// A delimited text file settled for reading: its encoding, delimiter and header row; its preview and values.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/source/source_rows.hpp"
#include "import/text/text_encoding.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

struct CsvRows;
struct CsvShape;

struct DelimitedSource {
  std::filesystem::path path;
  TextEncoding encoding;
  bool has_header = true;
  bool encoding_inferred = false;
  std::optional<TextEncoding> encoding_other;  // the next likeliest, when the encoding is guessed
  char delimiter = ',';
  // The mark before the decimals a person chose: each number written with it, and with marks
  // between thousands, is read as the plain number it shows.
  std::optional<char> decimal_mark;
  // The file read and split once for the preview of the command that opened it, which guesses the
  // columns' types from every row.
  mutable std::shared_ptr<const CsvRows> read;
  // The file's shape, read once for the command that opened it: a run and a check read their rows
  // afresh, batch by batch, and never hold the file.
  mutable std::shared_ptr<const CsvShape> shape;
};

// Reads the file's first 64 KiB and settles how it is read; the options override the guesses.
ImportResult<DelimitedSource> settle_csv_source(const std::filesystem::path& path, const ReadOptions& options);

// What the guess of a delimiter knows beside the sample: the delimiter the file's name gives (tab
// for .tsv), and whether the sample is the whole file, so that its last record is not cut short.
struct DelimiterHints {
  std::optional<char> named;
  bool whole = true;
};
// The delimiter of a sample: among , ; tab | the one found the same number of times on each of the
// first ten non-blank records (outside quoted values, each quoted value counting as held), the most
// often; the name's one when it is found so, or when nothing is and the first record holds it; ","
// otherwise.
char guess_delimiter(std::string_view text, const DelimiterHints& hints = {});
// Tab for a .tsv or .tab name, "|" for .psv, none for any other.
std::optional<char> named_delimiter(const std::filesystem::path& path);
// False when a cell of the first record reads as a number, plain or written with marks.
bool guess_header(std::string_view text, char delimiter);

struct CsvRows {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // trimmed, padded to the width
  std::vector<std::uint64_t> lines;
  // Data rows that held fewer cells than the widest row before they were padded; a cell that was
  // there but empty does not make a row short.
  std::size_t short_rows = 0;
};
// Read at the first call, then the same rows.
ImportResult<std::shared_ptr<const CsvRows>> read_csv_rows(const DelimitedSource& source);

// What a reading of the whole file learns without keeping its rows.
struct CsvShape {
  std::vector<std::string> names;  // trimmed, padded to the width
  std::uint64_t rows = 0;          // data rows
  std::size_t short_rows = 0;      // as in CsvRows
};
// Read at the first call, then the same shape.
ImportResult<std::shared_ptr<const CsvShape>> csv_shape(const DelimitedSource& source);

ImportResult<SourcePreview> preview_csv(const DelimitedSource& source, std::size_t samples);
// The preview's warnings alone, without guessing the columns' types.
ImportResult<std::vector<std::string>> csv_warnings(const DelimitedSource& source);
ImportResult<SourceRows> read_csv_values(const DelimitedSource& source,
                                         const std::vector<core::value::FieldType>& types);
// The typed values batch by batch, the file read afresh.
ImportResult<RowsStreamed> stream_csv_values(const DelimitedSource& source,
                                             const std::vector<core::value::FieldType>& types,
                                             const RowBatchSink& sink);

}  // namespace velk::import
