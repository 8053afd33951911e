// libmdb behind AccessFile. libmdb reads past its buffers on malformed catalogs, so it only ever
// runs in a child process (import/source/isolated_run.hpp) that opens the file afresh for each
// question and sends its answer back; a child that crashes, loops or eats memory is a refusal.
// Fixed-size values are read from the row's bytes where libmdb cracked them, so numbers and day
// counts keep every bit; texts, amounts and yes/no come through libmdb's bound texts. glib.h goes
// before mdbtools.h, which would wrap it in extern "C".
#include "import/access/access_file.hpp"

#include <glib.h>
#include <mdbtools.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <functional>

#include "import/access/access_answer.hpp"
#include "import/source/isolated_run.hpp"

namespace velk::import {
namespace {

ImportError broken(std::string text) { return reader_error(Reader::access, std::move(text)); }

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
         type == decimal || type == date_time_extended;
}

using Mdb = std::unique_ptr<MdbHandle, void (*)(MdbHandle*)>;

// Texts of yes/no as 0 and 1, and bound texts as long as a long text may be.
Mdb set_up(MdbHandle* mdb) {
  if (mdb) {
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, bind_bytes);
  }
  return {mdb, mdb_close};
}

// What the child reads: the file the parent holds open, or bytes it held when it forked.
struct AccessBytes {
  int fd = -1;
  std::string* bytes = nullptr;
  AccessBytes() = default;
  AccessBytes(const AccessBytes&) = delete;
  AccessBytes& operator=(const AccessBytes&) = delete;
  ~AccessBytes() {
    if (fd >= 0) close(fd);
  }
};

Mdb open_mdb(const AccessBytes& from) {
  if (from.bytes) return set_up(mdb_open_buffer(from.bytes->data(), from.bytes->size(), MDB_NOFLAGS));
  const std::string held = "/proc/self/fd/" + std::to_string(from.fd);
  return set_up(mdb_open(held.c_str(), MDB_NOFLAGS));
}

void answer_catalog(MdbHandle* mdb, access_answer::Writer& out) {
  GPtrArray* entries = mdb_read_catalog(mdb, MDB_ANY);
  if (!entries) return out.refusal("the list of tables cannot be read");
  for (guint i = 0; i < entries->len; ++i) {
    const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    out.catalog_entry({entry->object_name, entry->object_type, static_cast<std::uint32_t>(entry->flags)});
  }
}

void answer_table(MdbHandle* mdb, const std::string& name, access_answer::Writer& out);

// Opens the file in a child, asks it `question` and answers what the child said, or the refusal
// of a child that did not end its answer.
using Question = std::function<void(MdbHandle*, access_answer::Writer&)>;
ImportResult<std::string> ask_child(const AccessBytes& from, const Question& question, const IsolatedLimits& limits) {
  auto answer = run_isolated(
      [&](int fd) {
        // libmdb warns on stderr, without end on some damaged files.
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere >= 0) dup2(nowhere, 2);
        access_answer::Writer out(fd);
        const Mdb mdb = open_mdb(from);
        if (!mdb)
          out.refusal("not an Access database, or damaged");
        else
          question(mdb.get(), out);
        return out.end();
      },
      limits, from.fd);
  if (answer) return std::move(*answer);
  switch (answer.error()) {
    case IsolatedFailure::not_started:
      return std::unexpected(broken("this file could not be read now: the reader could not be started"));
    case IsolatedFailure::timed_out:
      return std::unexpected(broken("this file could not be read; its reading took too long, so it may be damaged"));
    case IsolatedFailure::too_large: return std::unexpected(broken("the table is larger than Velkora reads"));
    case IsolatedFailure::out_of_memory:
      return std::unexpected(
          broken("this file could not be read; its reading took too much memory, so it may be damaged"));
    case IsolatedFailure::failed: break;
  }
  return std::unexpected(broken("this file could not be read; it may be damaged"));
}

}  // namespace

struct AccessFile::Handle {
  AccessBytes from;
  IsolatedLimits limits;
  bool utf16 = true;
};

AccessFile::AccessFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
AccessFile::AccessFile(AccessFile&&) noexcept = default;
AccessFile& AccessFile::operator=(AccessFile&&) noexcept = default;
AccessFile::~AccessFile() = default;

ImportResult<AccessFile> AccessFile::from(std::unique_ptr<Handle> handle) {
  auto answer = ask_child(
      handle->from,
      [](MdbHandle* mdb, access_answer::Writer& out) { out.stores_utf16(mdb->f->jet_version != MDB_VER_JET3); },
      handle->limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto utf16 = access_answer::read_stores_utf16(*answer);
  if (!utf16) return std::unexpected(std::move(utf16.error()));
  handle->utf16 = *utf16;
  return AccessFile(std::move(handle));
}

ImportResult<AccessFile> AccessFile::open(const std::filesystem::path& path, const IsolatedLimits& limits) {
  auto handle = std::make_unique<Handle>();
  // Without waiting, should the path name a pipe rather than a file.
  handle->from.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat held{};
  if (handle->from.fd < 0 || fstat(handle->from.fd, &held) != 0 || !S_ISREG(held.st_mode))
    return std::unexpected(broken("not an Access database, or damaged"));
  handle->limits = limits;
  return from(std::move(handle));
}

ImportResult<AccessFile> AccessFile::open_bytes(std::string& bytes, const IsolatedLimits& limits) {
  auto handle = std::make_unique<Handle>();
  handle->from.bytes = &bytes;
  handle->limits = limits;
  return from(std::move(handle));
}

bool AccessFile::stores_utf16() const { return handle_->utf16; }

ImportResult<std::vector<CatalogEntry>> AccessFile::catalog() const {
  auto answer = ask_child(handle_->from, answer_catalog, handle_->limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return access_answer::read_catalog(*answer);
}

ImportResult<AccessTableData> AccessFile::read_table(const std::string& name) const {
  auto answer = ask_child(
      handle_->from, [&](MdbHandle* mdb, access_answer::Writer& out) { answer_table(mdb, name, out); },
      handle_->limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return access_answer::read_table(*answer);
}

namespace {

// The table's columns, then each row as it is fetched, so the child holds one row at a time.
void answer_table(MdbHandle* mdb, const std::string& name, access_answer::Writer& out) {
  GPtrArray* entries = mdb_read_catalog(mdb, MDB_ANY);
  if (!entries) return out.refusal("the list of tables cannot be read");
  MdbCatalogEntry* entry = nullptr;
  for (guint i = 0; i < entries->len && !entry; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    if (e->object_type == MDB_TABLE && name == e->object_name) entry = e;
  }
  if (!entry) return out.refusal("there is no table " + name);
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
  if (!table || !mdb_read_columns(table.get())) return out.refusal("the table " + name + " cannot be read");

  const guint count = table->columns->len;
  std::vector<std::string> texts(count);
  std::vector<int> lengths(count, 0);
  std::vector<std::string> names(count);
  for (guint i = 0; i < count; ++i) {
    const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
    names[i] = col->name;
    out.column({col->name, col->col_type, col->is_long_auto != 0, col->col_size, col->col_prec, col->col_scale});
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
      const int type = col.col_type;
      using namespace access_type;
      if (type == yes_no) {
        row.push_back(access_value::YesNo{texts[i].c_str()[0] == '1'});
        continue;
      }
      if (col.cur_value_len == 0) {
        row.push_back(access_value::Null{});
        continue;
      }
      if (bound_by_text(type)) {
        const std::size_t length = std::strlen(texts[i].c_str());
        if (length + 1 >= bind_bytes)
          return out.refusal("a value of " + names[i] + " in " + name + " is longer than Velkora reads");
        std::string value(texts[i].c_str(), length);
        if (type == currency || type == decimal)
          row.push_back(access_value::Amount{std::move(value)});
        else if (type == date_time_extended)
          row.push_back(access_value::DateText{std::move(value)});
        else
          row.push_back(access_value::Text{std::move(value)});
        continue;
      }
      bool read = true;
      AccessValue value = access_value::Null{};
      switch (type) {
        case byte: {
          std::uint8_t v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Whole{v};
          break;
        }
        case integer: {
          std::int16_t v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Whole{v};
          break;
        }
        case long_integer: {
          std::int32_t v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Whole{v};
          break;
        }
        case large_number: {
          std::int64_t v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Whole{v};
          break;
        }
        case single: {
          float v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Floating{static_cast<double>(v)};
          break;
        }
        case double_: {
          double v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::Floating{v};
          break;
        }
        case date_time: {
          double v = 0;
          read = read_fixed(*mdb, col, v);
          value = access_value::DayCount{v};
          break;
        }
        default: value = access_value::Binary{static_cast<std::uint64_t>(col.cur_value_len)};
      }
      if (!read) return out.refusal("a value of " + names[i] + " in " + name + " is damaged");
      row.push_back(std::move(value));
    }
    out.row_start(count);
    for (const auto& value : row) out.value(value);
  }
  out.counted(table->num_rows);
}

}  // namespace

}  // namespace velk::import
