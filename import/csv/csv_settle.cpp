// Settling how a delimited file is read: encoding, byte-order mark, delimiter and header row.
#include <algorithm>
#include <array>

#include "core/value/text/utf8.hpp"
#include "import/csv/csv_records.hpp"
#include "import/csv/csv_source.hpp"
#include "import/csv/number_marks.hpp"
#include "import/source/file_bytes.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

constexpr std::size_t sample_size = 65536;

// What a quoted value leaves of itself in a record: one character that is no delimiter, so a
// record of quoted values alone ("id"<tab>"name") still holds something and its delimiters count.
constexpr char quoted_value = '"';

// The first `most` records that hold something, each as the characters it holds outside quoted
// values: a line break or a delimiter inside one (a heading written over two lines) belongs to the
// value, not to the file's shape. A record the sample cuts off is left out when `whole` is false.
std::vector<std::string> unquoted_records(std::string_view text, std::size_t most, bool whole) {
  std::vector<std::string> records;
  std::string record;
  bool quoted = false;
  for (std::size_t i = 0; i <= text.size() && records.size() < most; ++i) {
    if (i == text.size() && !whole) break;
    const bool end = i == text.size();
    const char c = end ? '\n' : text[i];
    if (quoted && !end) {
      if (c != '"') continue;
      if (i + 1 < text.size() && text[i + 1] == '"') {
        ++i;  // a doubled quote stays within the value
        continue;
      }
      quoted = false;
      record += quoted_value;
      continue;
    }
    // A quote opens a value only where a value begins; one within a value (5" pipe) is a character.
    if (c == '"' && (record.empty() || std::string_view(",;\t|").find(record.back()) != std::string_view::npos)) {
      quoted = true;
      continue;
    }
    if (c == '\n') {
      if (!record.empty() && record.back() == '\r') record.pop_back();
      if (!core::value::trim_white_space(record).empty()) records.push_back(std::move(record));
      record.clear();
      quoted = false;
      continue;
    }
    record += c;
  }
  return records;
}

// The delimiter a person chose: a tab written as itself or as backslash and t, or one ASCII
// character. Anything else (empty, longer, a character beyond ASCII, which would split on one of
// its bytes) keeps the guess.
std::optional<char> chosen_delimiter(std::string_view given) {
  if (given == "\t" || given == "\\t") return '\t';
  if (given.size() == 1 && static_cast<unsigned char>(given[0]) < 0x80 && given[0] != '"' && given[0] != '\r' &&
      given[0] != '\n')
    return given[0];
  return std::nullopt;
}

}  // namespace

char guess_delimiter(std::string_view text, const DelimiterHints& hints) {
  const auto lines = unquoted_records(text, 10, hints.whole);
  if (lines.empty()) return hints.named.value_or(',');
  const auto count_in = [&](std::string_view line, char candidate) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), candidate));
  };
  const auto consistent = [&](char candidate) {
    const std::size_t first = count_in(lines.front(), candidate);
    return first > 0 && std::all_of(lines.begin(), lines.end(),
                                    [&](std::string_view line) { return count_in(line, candidate) == first; });
  };
  // The file's name says what its writer meant: held whenever its records bear it out.
  if (hints.named && consistent(*hints.named)) return *hints.named;
  char best = ',';
  std::size_t best_count = 0;
  for (char candidate : {',', ';', '\t', '|'}) {
    const std::size_t first = count_in(lines.front(), candidate);
    if (consistent(candidate) && first > best_count) {
      best = candidate;
      best_count = first;
    }
  }
  // Ragged records bear out nothing; the name's delimiter, where the first record holds it, is still likelier than a
  // comma the file may not hold at all.
  if (best_count == 0 && hints.named && count_in(lines.front(), *hints.named) > 0) return *hints.named;
  return best;
}

std::optional<char> named_delimiter(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (extension == ".tsv" || extension == ".tab") return '\t';
  if (extension == ".psv") return '|';
  return std::nullopt;
}

bool guess_header(std::string_view text, char delimiter) {
  auto records = parse_csv(text, delimiter, 1);
  if (!records || records->empty()) return true;
  for (const auto& field : records->front().fields) {
    const std::string_view t = core::value::trim_white_space(field);
    // A number written with marks between thousands or a decimal comma ("100,000.00") is as much
    // a value as a plain one: a heading is never a number.
    if (!t.empty() && (is_number_form(t) || plain_number_under(t, '.') || plain_number_under(t, ','))) return false;
  }
  return true;
}

ImportResult<DelimitedSource> settle_csv_source(const std::filesystem::path& path, const ReadOptions& options) {
  auto sample = read_file_bytes(path, sample_size);
  if (!sample) return std::unexpected(with_file_name(path, std::move(sample.error())));
  DelimitedSource source;
  source.path = path;
  const EncodingGuess guess = guess_encoding(*sample);
  source.encoding = guess.encoding;
  source.encoding_inferred = guess.inferred;
  source.encoding_other = guess.other;
  std::string_view rest = *sample;
  // A byte-order mark says the encoding outright: it is used and reported, and nothing is guessed.
  if (auto mark = byte_order_mark(rest)) {
    source.encoding = mark->encoding;
    source.encoding_inferred = false;
    source.encoding_other.reset();
    rest.remove_prefix(mark->length);
  } else if (auto wide = wide_encoding(rest)) {
    // Without a mark, UTF-32 and UTF-16 are told by the zero bytes between their letters, which
    // a guess of a byte-wide code page would keep as characters of their own.
    source.encoding = *wide;
    source.encoding_inferred = true;
    source.encoding_other.reset();
  }
  const std::string text = decode_text(rest, source.encoding);
  const bool whole = sample->size() < sample_size;
  source.delimiter = guess_delimiter(text, {named_delimiter(path), whole});
  source.has_header = guess_header(text, source.delimiter);
  if (options.delimiter) {
    if (auto chosen = chosen_delimiter(*options.delimiter)) source.delimiter = *chosen;
  }
  if (options.has_header) source.has_header = *options.has_header;
  if (options.decimal_mark == "," || options.decimal_mark == ".") source.decimal_mark = options.decimal_mark->front();
  if (options.encoding) {
    auto named = encoding_for_label(*options.encoding);
    if (!named) return std::unexpected(stopping(words::encoding_unknown(*options.encoding)));
    source.encoding = *named;
    source.encoding_inferred = false;
    source.encoding_other.reset();
  }
  return source;
}

}  // namespace velk::import
