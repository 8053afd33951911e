// libmdb behind AccessFile. Fixed-size values are read from the row's bytes where libmdb cracked
// them, so numbers and day counts keep every bit; texts, amounts and yes/no come through libmdb's
// bound texts. glib.h goes before mdbtools.h, which would wrap it in extern "C".
#include "import/access/access_file.hpp"

#include <glib.h>
#include <mdbtools.h>

#include <bit>
#include <cstring>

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

}  // namespace

struct AccessFile::Handle {
  MdbHandle* mdb = nullptr;
  ~Handle() {
    if (mdb) mdb_close(mdb);
  }
};

AccessFile::AccessFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
AccessFile::AccessFile(AccessFile&&) noexcept = default;
AccessFile& AccessFile::operator=(AccessFile&&) noexcept = default;
AccessFile::~AccessFile() = default;

namespace {

// Texts of yes/no as 0 and 1, and bound texts as long as a long text may be.
std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> set_up(MdbHandle* mdb) {
  if (mdb) {
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, bind_bytes);
  }
  return {mdb, mdb_close};
}

}  // namespace

ImportResult<AccessFile> AccessFile::from(void* opened) {
  auto mdb = set_up(static_cast<MdbHandle*>(opened));
  if (!mdb) return std::unexpected(broken("not an Access database, or damaged"));
  auto handle = std::make_unique<Handle>();
  handle->mdb = mdb.release();
  return AccessFile(std::move(handle));
}

ImportResult<AccessFile> AccessFile::open(const std::filesystem::path& path) {
  return from(mdb_open(path.c_str(), MDB_NOFLAGS));
}

ImportResult<AccessFile> AccessFile::open_bytes(std::string& bytes) {
  return from(mdb_open_buffer(bytes.data(), bytes.size(), MDB_NOFLAGS));
}

bool AccessFile::stores_utf16() const { return handle_->mdb->f->jet_version != MDB_VER_JET3; }

ImportResult<std::vector<CatalogEntry>> AccessFile::catalog() const {
  GPtrArray* entries = mdb_read_catalog(handle_->mdb, MDB_ANY);
  if (!entries) return std::unexpected(broken("the list of tables cannot be read"));
  std::vector<CatalogEntry> out;
  out.reserve(entries->len);
  for (guint i = 0; i < entries->len; ++i) {
    const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    out.push_back({entry->object_name, entry->object_type, static_cast<std::uint32_t>(entry->flags)});
  }
  return out;
}

ImportResult<AccessTableData> AccessFile::read_table(const std::string& name) const {
  MdbHandle* mdb = handle_->mdb;
  GPtrArray* entries = mdb_read_catalog(mdb, MDB_ANY);
  if (!entries) return std::unexpected(broken("the list of tables cannot be read"));
  MdbCatalogEntry* entry = nullptr;
  for (guint i = 0; i < entries->len && !entry; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(entries, i));
    if (e->object_type == MDB_TABLE && name == e->object_name) entry = e;
  }
  if (!entry) return std::unexpected(broken("there is no table " + name));
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
  if (!table || !mdb_read_columns(table.get())) return std::unexpected(broken("the table " + name + " cannot be read"));

  AccessTableData out;
  const guint count = table->columns->len;
  std::vector<std::string> texts(count);
  std::vector<int> lengths(count, 0);
  for (guint i = 0; i < count; ++i) {
    const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
    out.columns.push_back({col->name, col->col_type, col->is_long_auto != 0, col->col_size, col->col_prec, col->col_scale});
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
          return std::unexpected(broken("a value of " + out.columns[i].name + " in " + name + " is longer than Velkora reads"));
        std::string value(texts[i].c_str(), length);
        if (type == currency || type == decimal) row.push_back(access_value::Amount{std::move(value)});
        else if (type == date_time_extended) row.push_back(access_value::DateText{std::move(value)});
        else row.push_back(access_value::Text{std::move(value)});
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
      if (!read) return std::unexpected(broken("a value of " + out.columns[i].name + " in " + name + " is damaged"));
      row.push_back(std::move(value));
    }
    out.rows.push_back(std::move(row));
  }
  out.counted = table->num_rows;
  out.unreadable = out.counted > out.rows.size() ? out.counted - out.rows.size() : 0;
  return out;
}

}  // namespace velk::import
