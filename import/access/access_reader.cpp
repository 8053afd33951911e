// libmdb behind the Access reader program. libmdb reads past its buffers on malformed catalogs, so
// it only ever runs in this program, started afresh for each question by AccessFile; a reader that
// crashes, loops or eats memory is a refusal there. Fixed-size values are read from the row's
// bytes where libmdb cracked them, so numbers and day counts keep every bit; texts, amounts and
// yes/no come through libmdb's bound texts. glib.h goes before mdbtools.h, which would wrap it in
// extern "C".
#include "import/access/access_reader.hpp"

#include <glib.h>
#include <mdbtools.h>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/access/access_answer.hpp"
#include "import/access/access_file.hpp"

namespace velk::import {
namespace {

// The largest bound text: a longer long-text value fails the reading rather than arrive cut.
constexpr std::size_t bind_bytes = 256 * 1024;

template <class T>
bool read_fixed(const MdbHandle& mdb, const MdbColumn& col, T& out) {
  if (col.cur_value_len != static_cast<int>(sizeof(T)) || col.cur_value_start < 0 ||
      static_cast<std::size_t>(col.cur_value_start) + sizeof(T) > sizeof(mdb.pg_buf))
    return false;
  std::memcpy(&out, mdb.pg_buf + col.cur_value_start, sizeof(T));  // the files are little-endian, as is this machine
  return true;
}

bool bound_by_text(int type) {
  using namespace access_type;
  return type == yes_no || type == text || type == memo || type == replication_id || type == currency ||
         type == decimal;
}

using Mdb = std::unique_ptr<MdbHandle, void (*)(MdbHandle*)>;

// Texts of yes/no as 0 and 1, and bound texts as long as a long text may be. libmdb converts a
// Jet 4 text from UCS-2, which has no characters past U+FFFF, so an emoji's surrogate pair came
// out as "??": its converter is opened again from UTF-16, which reads the pairs. Its single-byte
// form, once expanded by libmdb, is UTF-16 too.
Mdb set_up(MdbHandle* mdb) {
  if (mdb) {
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, bind_bytes);
    if (mdb->f->jet_version != MDB_VER_JET3) {
      const iconv_t utf16 = iconv_open("UTF-8", "UTF-16LE");
      if (utf16 != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(mdb->iconv_in);
        mdb->iconv_in = utf16;
      }
    }
  }
  return {mdb, mdb_close};
}

// The file the parent handed over, as descriptor 3.
constexpr int access_file_fd = 3;

void answer_catalog(MdbHandle* mdb, access_answer::Writer& out) {
  GPtrArray* entries = mdb_read_catalog(mdb, MDB_ANY);
  if (!entries) return out.refusal("the list of tables cannot be read");
  for (guint i = 0; i < entries->len; ++i) {
    const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    out.catalog_entry({entry->object_name, entry->object_type, static_cast<std::uint32_t>(entry->flags)});
  }
}

// The catalog's entry of the table of that name; none when there is no such table.
MdbCatalogEntry* table_entry(GPtrArray* entries, const std::string& name) {
  for (guint i = 0; i < entries->len; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    if (e->object_type == MDB_TABLE && name == e->object_name) return e;
  }
  return nullptr;
}

template <class Stored, class Made>
AccessValue fixed_as(const MdbHandle& mdb, const MdbColumn& col) {
  Stored v{};
  if (!read_fixed(mdb, col, v)) return access_value::Unreadable{};
  return Made{v};
}

// A value of a fixed size, read from the row's bytes. One not of its column's size (a calculated
// column keeps its result in a form of its own) is unreadable, and the rest of the table is read.
AccessValue fixed_value(const MdbHandle& mdb, const MdbColumn& col) {
  using namespace access_type;
  switch (col.col_type) {
    case byte: return fixed_as<std::uint8_t, access_value::Whole>(mdb, col);
    case integer: return fixed_as<std::int16_t, access_value::Whole>(mdb, col);
    case long_integer: return fixed_as<std::int32_t, access_value::Whole>(mdb, col);
    case large_number: return fixed_as<std::int64_t, access_value::Whole>(mdb, col);
    case single: {
      float v = 0;
      if (!read_fixed(mdb, col, v)) return access_value::Unreadable{};
      return access_value::Floating{static_cast<double>(v)};
    }
    case double_: return fixed_as<double, access_value::Floating>(mdb, col);
    case date_time: return fixed_as<double, access_value::DayCount>(mdb, col);
    case date_time_extended: {
      // libmdb knows nothing of this type, so the value is read from the row's bytes.
      constexpr std::size_t stored = 42;
      if (col.cur_value_len != static_cast<int>(stored) || col.cur_value_start < 0 ||
          static_cast<std::size_t>(col.cur_value_start) + stored > sizeof(mdb.pg_buf))
        return access_value::Unreadable{};
      auto text = extended_date_text({reinterpret_cast<const char*>(mdb.pg_buf) + col.cur_value_start, stored});
      if (!text) return access_value::Unreadable{};
      return access_value::DateText{std::move(*text)};
    }
    default: return access_value::Binary{static_cast<std::uint64_t>(col.cur_value_len)};
  }
}

// A calculated text keeps its result inside a form of its own, which libmdb reads as no text: the
// result is read from the row's bytes.
std::optional<AccessValue> calculated_text(MdbHandle* mdb, const MdbColumn& col) {
  if (col.col_type != access_type::text || col.cur_value_start < 0 || col.cur_value_len <= 0 ||
      static_cast<std::size_t>(col.cur_value_start) + static_cast<std::size_t>(col.cur_value_len) > sizeof(mdb->pg_buf))
    return std::nullopt;
  const std::string_view stored(reinterpret_cast<const char*>(mdb->pg_buf) + col.cur_value_start,
                                static_cast<std::size_t>(col.cur_value_len));
  const auto result = calculated_result(stored);
  if (!result) return std::nullopt;
  // UTF-16 takes at most 3 bytes of UTF-8 for each 2, a compressed text 3 for each 1.
  std::string decoded(result->size() * 3 + 4, '\0');
  const int made = mdb_unicode2ascii(mdb, result->data(), result->size(), decoded.data(), decoded.size());
  decoded.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  decoded.resize(std::strlen(decoded.c_str()));
  return access_value::Text{std::move(decoded)};
}

// One value of the fetched row; none when a bound text fills the whole binding, which would cut it.
std::optional<AccessValue> row_value(MdbHandle* mdb, const MdbColumn& col, const std::string& bound) {
  using namespace access_type;
  const int type = col.col_type;
  if (type == yes_no) return access_value::YesNo{bound.c_str()[0] == '1'};
  if (col.cur_value_len == 0) return access_value::Null{};
  if (auto calculated = calculated_text(mdb, col)) return calculated;
  if (!bound_by_text(type)) return fixed_value(*mdb, col);
  const std::size_t length = std::strlen(bound.c_str());
  if (length + 1 >= bind_bytes) return std::nullopt;
  std::string value(bound.c_str(), length);
  if (type == currency || type == decimal) return access_value::Amount{std::move(value)};
  if (type == replication_id) return access_value::Text{canonical_guid(std::move(value))};
  return access_value::Text{std::move(value)};
}

// The table's columns, then each row as it is fetched, so the child holds one row at a time.
void answer_table(MdbHandle* mdb, const std::string& name, access_answer::Writer& out) {
  GPtrArray* entries = mdb_read_catalog(mdb, MDB_ANY);
  if (!entries) return out.refusal("the list of tables cannot be read");
  MdbCatalogEntry* entry = table_entry(entries, name);
  if (!entry) return out.refusal("there is no table " + name);
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
  if (!table || !mdb_read_columns(table.get())) return out.refusal("the table " + name + " cannot be read");

  const guint count = table->columns->len;
  std::vector<std::string> texts(count);
  std::vector<int> lengths(count, 0);
  for (guint i = 0; i < count; ++i) {
    const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
    // libmdb reads a column's precision into col_scale and its scale into col_prec (the bytes at 11
    // and 12 of a column's entry, in that order), and formats the values by the same swap, so only
    // their names are wrong: Decimal (18, 0) is described as it is.
    out.column({col->name, col->col_type, col->is_long_auto != 0, col->col_size, col->col_scale, col->col_prec});
    if (bound_by_text(col->col_type)) {
      texts[i].assign(bind_bytes, '\0');
      mdb_bind_column(table.get(), static_cast<int>(i) + 1, texts[i].data(), &lengths[i]);
    }
  }
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    std::vector<AccessValue> row;
    row.reserve(count);
    for (guint i = 0; i < count; ++i) {
      const auto& col = *static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
      auto value = row_value(mdb, col, texts[i]);
      if (!value) return out.refusal(fmt::format("a value of {} in {} is longer than Velkora reads", col.name, name));
      row.push_back(std::move(*value));
    }
    out.row_start(count);
    for (const auto& value : row) out.value(value);
  }
  out.counted(table->num_rows);
}

}  // namespace

std::string canonical_guid(std::string text) {
  std::string digits;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
      digits += c;
    } else if (c != '{' && c != '}' && c != '-') {
      return text;
    }
  }
  if (digits.size() != 32) return text;
  return "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20) + "}";
}

std::optional<std::string_view> calculated_result(std::string_view stored) {
  constexpr std::size_t head = 16, size_bytes = 4, tail = 3;
  if (stored.size() < head + size_bytes + tail) return std::nullopt;
  std::uint32_t size = 0;
  for (std::size_t i = 0; i < size_bytes; ++i)
    size |= std::uint32_t{static_cast<std::uint8_t>(stored[head + i])} << (8 * i);
  if (size != stored.size() - head - size_bytes - tail) return std::nullopt;
  return stored.substr(head + size_bytes, size);
}

std::optional<std::string> extended_date_text(std::string_view stored) {
  constexpr std::size_t digits = 19;
  if (stored.size() != 42 || stored[digits] != ':' || stored[2 * digits + 1] != ':') return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t count) -> std::optional<std::int64_t> {
    std::int64_t n = 0;
    for (const char c : stored.substr(from, count)) {
      if (c < '0' || c > '9') return std::nullopt;
      if (n > (std::int64_t{1} << 58)) return std::nullopt;  // far past any day or time held below
      n = n * 10 + (c - '0');
    }
    return n;
  };
  const auto days = number(0, digits);
  const auto ticks = number(digits + 1, digits);
  constexpr std::int64_t last_day = 3652058;  // 31 December 9999
  constexpr std::int64_t ticks_a_day = 864'000'000'000;
  if (!days || !ticks || *days > last_day || *ticks >= ticks_a_day) return std::nullopt;
  // The civil date of a day count from 1 March 0000, in eras of 400 years of the proleptic calendar.
  const std::int64_t z = *days + 306;  // 1 January 0001 is day 306 from 1 March 0000
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t seconds = *ticks / 10'000'000;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:07}", year, month, day, seconds / 3600, seconds % 3600 / 60,
                     seconds % 60, *ticks % 10'000'000);
}

int run_access_reader(int argc, char** argv) {
  // libmdb warns on stderr, without end on some damaged files, and prints on stdout on others: the
  // answer goes out on a descriptor of its own, and both streams go nowhere.
  const int answer = fcntl(1, F_DUPFD_CLOEXEC, access_file_fd + 1);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (answer < 0 || nowhere < 0 || dup2(nowhere, 1) < 0 || dup2(nowhere, 2) < 0) return 3;
  // libmdb writes texts in the code page this names, when it is set; the answer is UTF-8 always.
  unsetenv("MDBICONV");
  const std::string_view question = argc > 1 ? argv[1] : "";
  access_answer::Writer out(answer);
  const std::string held = "/proc/self/fd/" + std::to_string(access_file_fd);
  const Mdb mdb = set_up(mdb_open(held.c_str(), MDB_NOFLAGS));
  if (!mdb) out.refusal("not an Access database, or damaged");
  // An .accdb saved with a password is encrypted, its header holding a key where an unencrypted one
  // holds zeros; libmdb would read its pages as noise and fail at the list of tables. (An .mdb's
  // key there is Jet's own encoding, which libmdb decodes.)
  else if (mdb->f->jet_version >= MDB_VER_ACCDB_2007 && mdb->f->db_key != 0)
    out.refusal(
        "the database is protected by a password (it is saved encrypted): open it in Access, remove the password, "
        "and import a copy saved without it");
  else if (question == access_ask_utf16)
    out.stores_utf16(mdb->f->jet_version != MDB_VER_JET3);
  else if (question == access_ask_catalog)
    answer_catalog(mdb.get(), out);
  else if (question == access_ask_table && argc > 2)
    answer_table(mdb.get(), argv[2], out);
  else
    return 2;
  return out.end() ? 0 : 1;
}

}  // namespace velk::import
