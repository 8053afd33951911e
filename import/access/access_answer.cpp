// Each part of an answer is a one-byte tag and its fields: whole numbers little-endian, texts as
// a 32-bit length and their bytes, a value as its kind's index and its field. A row gives its
// count of values and the length of their bytes first, so the parent knows when it is whole and
// refuses one too large before holding it. An answer ends with its own tag, so one cut short by a
// dying child is never taken for a whole one.
#include "import/access/access_answer.hpp"

#include <bit>

#include "core/value/overload.hpp"
#include "core/value/isolated_run.hpp"

namespace velk::import::access_answer {
namespace {

enum : std::uint8_t {
  tag_refusal = 'E',
  tag_utf16 = 'U',
  tag_entry = 'C',
  tag_column = 'L',
  tag_row = 'R',
  tag_counted = 'K',
  tag_end = 'Z',
};

// The most values a table's answer may hold, as for a sheet: past it the table is refused.
constexpr std::uint64_t most_answer_values = 50'000'000;
constexpr std::size_t spill_bytes = 1 << 16;
// The most bytes a part other than a row may take: a column's name, the reader's refusal.
constexpr std::size_t most_part_bytes = 1 << 20;

ImportError answer_refusal(std::string text) { return reader_error(Reader::access, std::move(text)); }
ImportError damaged_answer() { return answer_refusal("this file could not be read; it may be damaged"); }

// Reads the fields of an answer from the front, never past its end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : rest_(bytes) {}
  bool at_end() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }
  // A read failed for want of bytes, which more of the answer may bring.
  bool ran_short() const { return short_; }
  bool u8(std::uint8_t& out) {
    if (rest_.empty()) return short_ = true, false;
    out = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return true;
  }
  bool u32(std::uint32_t& out) {
    std::uint64_t wide = 0;
    if (!little(4, wide)) return false;
    out = static_cast<std::uint32_t>(wide);
    return true;
  }
  bool i32(int& out) {
    std::uint32_t bits = 0;
    if (!u32(bits)) return false;
    out = static_cast<int>(static_cast<std::int32_t>(bits));
    return true;
  }
  bool u64(std::uint64_t& out) { return little(8, out); }
  bool f64(double& out) {
    std::uint64_t bits = 0;
    if (!u64(bits)) return false;
    out = std::bit_cast<double>(bits);
    return true;
  }
  bool text(std::string& out) {
    std::uint32_t length = 0;
    if (!u32(length)) return false;
    if (length > rest_.size()) return short_ = true, false;
    out.assign(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return true;
  }

 private:
  bool little(std::size_t count, std::uint64_t& out) {
    if (rest_.size() < count) return short_ = true, false;
    out = 0;
    for (std::size_t i = count; i-- > 0;) out = out << 8 | static_cast<std::uint8_t>(rest_[i]);
    rest_.remove_prefix(count);
    return true;
  }
  std::string_view rest_;
  bool short_ = false;
};

// The refusal after its tag, which must end the answer.
ImportError refusal_of(Cursor& in) {
  std::string text;
  std::uint8_t end = 0;
  if (!in.text(text) || !in.u8(end) || end != tag_end || !in.at_end()) return damaged_answer();
  return answer_refusal(std::move(text));
}

bool read_value(Cursor& in, AccessValue& out) {
  std::uint8_t kind = 0;
  if (!in.u8(kind)) return false;
  std::uint64_t whole = 0;
  double number = 0;
  std::string text;
  switch (kind) {
    case 0: out = access_value::Null{}; return true;
    case 1: {
      std::uint8_t b = 0;
      if (!in.u8(b) || b > 1) return false;
      out = access_value::YesNo{b == 1};
      return true;
    }
    case 2:
      if (!in.u64(whole)) return false;
      out = access_value::Whole{static_cast<std::int64_t>(whole)};
      return true;
    case 3:
      if (!in.f64(number)) return false;
      out = access_value::Floating{number};
      return true;
    case 4:
      if (!in.text(text)) return false;
      out = access_value::Text{std::move(text)};
      return true;
    case 5:
      if (!in.u64(whole)) return false;
      out = access_value::Binary{whole};
      return true;
    case 6:
      if (!in.f64(number)) return false;
      out = access_value::DayCount{number};
      return true;
    case 7:
      if (!in.text(text)) return false;
      out = access_value::DateText{std::move(text)};
      return true;
    case 8:
      if (!in.text(text)) return false;
      out = access_value::Amount{std::move(text)};
      return true;
    case 9: out = access_value::Unreadable{}; return true;
    default: return false;
  }
}

}  // namespace

void Writer::put_u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) put_u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::put_u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) put_u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::put_text(std::string_view text) {
  put_u32(static_cast<std::uint32_t>(text.size()));
  buffer_.append(text);
}

void Writer::end_row() {
  if (!row_length_at_) return;
  const auto length = static_cast<std::uint32_t>(buffer_.size() - *row_length_at_ - 4);
  for (int i = 0; i < 4; ++i) buffer_[*row_length_at_ + i] = static_cast<char>(length >> (8 * i));
  row_length_at_.reset();
}

void Writer::spill() {
  end_row();
  if (fd_ < 0 || buffer_.size() < spill_bytes) return;
  if (!gone_ && !write_all(fd_, buffer_)) gone_ = true;
  buffer_.clear();
}

void Writer::refusal(std::string_view text) {
  end_row();
  put_u8(tag_refusal);
  put_text(text);
}

void Writer::stores_utf16(bool utf16) {
  put_u8(tag_utf16);
  put_u8(utf16 ? 1 : 0);
}

void Writer::catalog_entry(const CatalogEntry& entry) {
  put_u8(tag_entry);
  put_text(entry.name);
  put_u32(static_cast<std::uint32_t>(entry.type));
  put_u32(entry.flags);
  spill();
}

void Writer::column(const AccessColumnDef& column) {
  end_row();
  put_u8(tag_column);
  put_text(column.name);
  put_u32(static_cast<std::uint32_t>(column.type));
  put_u8(column.auto_number ? 1 : 0);
  put_u32(static_cast<std::uint32_t>(column.length));
  put_u32(static_cast<std::uint32_t>(column.precision));
  put_u32(static_cast<std::uint32_t>(column.scale));
}

void Writer::row_start(std::uint32_t values) {
  spill();
  put_u8(tag_row);
  put_u32(values);
  row_length_at_ = buffer_.size();
  put_u32(0);
}

void Writer::value(const AccessValue& value) {
  put_u8(static_cast<std::uint8_t>(value.index()));
  std::visit(core::value::Overload{
                 [](const access_value::Null&) {},
                 [&](const access_value::YesNo& v) { put_u8(v.value ? 1 : 0); },
                 [&](const access_value::Whole& v) { put_u64(static_cast<std::uint64_t>(v.value)); },
                 [&](const access_value::Floating& v) { put_u64(std::bit_cast<std::uint64_t>(v.value)); },
                 [&](const access_value::Text& v) { put_text(v.value); },
                 [&](const access_value::Binary& v) { put_u64(v.size); },
                 [&](const access_value::DayCount& v) { put_u64(std::bit_cast<std::uint64_t>(v.days)); },
                 [&](const access_value::DateText& v) { put_text(v.value); },
                 [&](const access_value::Amount& v) { put_text(v.value); },
                 [](const access_value::Unreadable&) {},
             },
             value);
}

void Writer::counted(std::uint64_t rows) {
  end_row();
  put_u8(tag_counted);
  put_u64(rows);
}

bool Writer::flush() {
  end_row();
  if (fd_ < 0) return true;
  if (!gone_ && !write_all(fd_, buffer_)) gone_ = true;
  buffer_.clear();
  return !gone_;
}

bool Writer::end() {
  end_row();
  put_u8(tag_end);
  return flush();
}

ImportResult<bool> read_stores_utf16(std::string_view answer) {
  Cursor in(answer);
  std::uint8_t tag = 0, utf16 = 0, end = 0;
  if (!in.u8(tag)) return std::unexpected(damaged_answer());
  if (tag == tag_refusal) return std::unexpected(refusal_of(in));
  if (tag != tag_utf16 || !in.u8(utf16) || utf16 > 1 || !in.u8(end) || end != tag_end || !in.at_end())
    return std::unexpected(damaged_answer());
  return utf16 == 1;
}

ImportResult<std::vector<CatalogEntry>> read_catalog(std::string_view answer) {
  Cursor in(answer);
  std::vector<CatalogEntry> out;
  for (;;) {
    std::uint8_t tag = 0;
    if (!in.u8(tag)) return std::unexpected(damaged_answer());
    if (tag == tag_refusal) return std::unexpected(refusal_of(in));
    if (tag == tag_end) break;
    CatalogEntry entry;
    if (tag != tag_entry || !in.text(entry.name) || !in.i32(entry.type) || !in.u32(entry.flags))
      return std::unexpected(damaged_answer());
    out.push_back(std::move(entry));
  }
  if (!in.at_end()) return std::unexpected(damaged_answer());
  return out;
}

// One part from the front of `rest`, taken off it when it was read whole.
TableReader::Step TableReader::next_part(std::string_view& rest) {
  Cursor in(rest);
  const auto refuse = [&](ImportError error) {
    refused_ = std::move(error);
    return Step::refused;
  };
  // A part cut short waits for more of the answer, unless it is already longer than a part may be.
  const auto short_or_damaged = [&](std::size_t bound) {
    if (!in.ran_short() || rest.size() > bound) return refuse(damaged_answer());
    return Step::more;
  };
  std::uint8_t tag = 0;
  if (!in.u8(tag)) return Step::more;
  if (ended_) return refuse(damaged_answer());  // nothing follows the end
  if (tag == tag_refusal) {
    std::string text;
    std::uint8_t end = 0;
    if (!in.text(text) || !in.u8(end)) return short_or_damaged(most_part_bytes);
    if (end != tag_end) return refuse(damaged_answer());
    refusal_ = answer_refusal(std::move(text));
    ended_ = true;
  } else if (tag == tag_end) {
    if (!counted_) return refuse(damaged_answer());
    ended_ = true;
  } else if (counted_) {
    return refuse(damaged_answer());  // the count comes last
  } else if (tag == tag_column && end_.rows == 0) {
    AccessColumnDef column;
    std::uint8_t auto_number = 0;
    if (!in.text(column.name) || !in.i32(column.type) || !in.u8(auto_number) || !in.i32(column.length) ||
        !in.i32(column.precision) || !in.i32(column.scale))
      return short_or_damaged(most_part_bytes);
    if (auto_number > 1) return refuse(damaged_answer());
    column.auto_number = auto_number == 1;
    end_.columns.push_back(std::move(column));
  } else if (tag == tag_row) {
    std::uint32_t count = 0, length = 0;
    if (!in.u32(count) || !in.u32(length)) return Step::more;
    if (count != end_.columns.size() || length > most_row_bytes) return refuse(damaged_answer());
    if (in.rest().size() < length) {
      wanted_ = rest.size() - in.rest().size() + length;
      return Step::more;
    }
    if (values_ + count > most_answer_values) return refuse(answer_refusal("the table is larger than Velkora reads"));
    Cursor values(in.rest().substr(0, length));
    std::vector<AccessValue> row(count);
    for (auto& value : row) {
      if (!read_value(values, value)) return refuse(damaged_answer());
    }
    if (!values.at_end()) return refuse(damaged_answer());
    values_ += count;
    ++end_.rows;
    if (auto took = row_(end_.columns, row); !took) return refuse(std::move(took.error()));
    rest.remove_prefix(rest.size() - in.rest().size() + length);
    return Step::read;
  } else if (tag == tag_counted) {
    if (!in.u64(end_.counted)) return Step::more;
    counted_ = true;
  } else {
    return refuse(damaged_answer());
  }
  rest = in.rest();
  return Step::read;
}

ImportResult<void> TableReader::read_parts(std::string_view& rest) {
  for (;;) {
    const Step step = next_part(rest);
    if (step == Step::refused) return std::unexpected(*refused_);
    if (step == Step::more) return {};
    wanted_ = 0;
  }
}

ImportResult<void> TableReader::take(std::string_view bytes) {
  if (refused_) return std::unexpected(*refused_);
  if (pending_.empty()) {
    // Read in place; only the start of a part not yet whole is kept.
    if (auto read = read_parts(bytes); !read) return read;
    pending_.assign(bytes);
    return {};
  }
  pending_.append(bytes);
  if (pending_.size() < wanted_) return {};
  std::string_view rest = pending_;
  if (auto read = read_parts(rest); !read) return read;
  pending_.erase(0, pending_.size() - rest.size());
  return {};
}

ImportResult<AccessTableEnd> TableReader::finish() {
  if (refused_) return std::unexpected(*refused_);
  if (!ended_ || !pending_.empty()) return std::unexpected(damaged_answer());
  if (refusal_) return std::unexpected(*refusal_);
  end_.unreadable = end_.counted > end_.rows ? end_.counted - end_.rows : 0;
  return std::move(end_);
}

ImportResult<AccessTableData> read_table(std::string_view answer) {
  AccessTableData out;
  TableReader reader([&](const std::vector<AccessColumnDef>&, std::vector<AccessValue>& row) -> ImportResult<void> {
    out.rows.push_back(std::move(row));
    return {};
  });
  if (auto took = reader.take(answer); !took) return std::unexpected(std::move(took.error()));
  auto end = reader.finish();
  if (!end) return std::unexpected(std::move(end.error()));
  out.columns = std::move(end->columns);
  out.unreadable = end->unreadable;
  out.counted = end->counted;
  return out;
}

}  // namespace velk::import::access_answer
