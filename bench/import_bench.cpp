// run_import of a large CSV file into a new table with type detection, against the sqlite3 command
// line's `.import --csv` of the same file, against plain SQLite writing the same rows and the
// same history rows with prepared statements in one transaction, and against plain SQLite writing
// the history rows alone in the import's batches; an xlsx and an ods of a tenth of the
// rows, against openpyxl's read-only reading and Python's iterparse of the ods content; an xlsb of
// as many rows, each with a shared string of its own, against Python reading its records; and an
// update import matched on
// one field, and its check alone, against plain SQLite updating the same rows from a temporary table in one
// transaction, and against plain SQLite doing what the update import must: reading every record,
// writing the changed values and their "changed" history rows with prepared statements; in the
// same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/engine/engine_turn.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "import/run/import_run.hpp"
#include "import/run/target_steps.hpp"

namespace import_bench {

namespace import = velk::import;
namespace core = velk::core;

// The engine as the import's target, as a database open in the window is: one turn on the engine
// for the whole check or run, whose checkpoint runs once the turn is let go.
class EngineTarget final : public import::CommandTarget {
 public:
  explicit EngineTarget(core::engine::Engine& engine) : turn_(engine, core::engine::TurnFor{"Bench", "the import"}) {}
  import::TargetAnswer run_command(const core::access::Caller& caller,
                                   const core::protocol::Command& command) override {
    return turn_.run(caller, command);
  }
  std::optional<std::uint64_t> request_limit() const override { return std::nullopt; }

 private:
  core::engine::EngineTurn turn_;
};

struct Bench : velk::bench::BenchEngine {
  std::filesystem::path csv;
  std::filesystem::path xlsx;
  std::filesystem::path ods;
  std::filesystem::path xlsb;
  std::int64_t rows = 0;
  std::int64_t update_rows = 0;
  std::int64_t sheet_rows = 0;
  int round = 0;  // each run of a benchmark, repetitions too, makes tables and files of its own
  explicit Bench(std::int64_t rows)
      : BenchEngine("import", ""),
        rows(rows),
        update_rows(std::max<std::int64_t>(1, rows / 10)),
        sheet_rows(std::max<std::int64_t>(1, rows / 10)) {
    csv = folder / "orders.csv";
    xlsx = folder / "orders.xlsx";
    ods = folder / "orders.ods";
    xlsb = folder / "orders.xlsb";
  }
};

Bench* bench = nullptr;

// The CSV file is written when a benchmark first needs it, so a run of the sheets alone makes none.
void ensure_csv() {
  if (std::filesystem::exists(bench->csv)) return;
  std::ofstream out(bench->csv, std::ios::binary);
  out << "Customer,Item,Qty,Price,Ordered\n";
  for (std::int64_t i = 1; i <= bench->rows; ++i) {
    out << fmt::format("C{:06},Item {},{},{}.{:02},2026-{:02}-{:02}\n", i % 5000, i % 977, i % 40, i % 300, i % 100,
                       1 + i % 12, 1 + i % 28);
  }
}

bool has_openpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

// Writes the script where it is to be kept and runs it with Debian's Python.
bool run_python(const std::filesystem::path& script_path, const std::string& script) {
  std::ofstream(script_path, std::ios::binary) << script;
  return std::system(fmt::format("/usr/bin/python3 '{}'", script_path.string()).c_str()) == 0;
}

// The workbook is written by openpyxl, not by us, with the same columns as the CSV file.
bool write_workbook(const std::filesystem::path& path, std::int64_t rows) {
  const std::string script = fmt::format(
      "import datetime, openpyxl\n"
      "wb = openpyxl.Workbook(write_only=True)\n"
      "ws = wb.create_sheet('Orders')\n"
      "ws.append(['Customer', 'Item', 'Qty', 'Price', 'Ordered'])\n"
      "for i in range(1, {} + 1):\n"
      "    ws.append(['C%06d' % (i % 5000), 'Item %d' % (i % 977), i % 40, (i % 300) + (i % 100) / 100,\n"
      "               datetime.date(2026, 1 + i % 12, 1 + i % 28)])\n"
      "wb.save('{}')\n",
      rows, path.string());
  return run_python(path.parent_path() / "write_workbook.py", script);
}

// The spreadsheet is written by Python's zipfile as a sheet of that many rows, with the same columns
// as the CSV file: texts as paragraphs, numbers and dates as typed values.
bool write_spreadsheet(const std::filesystem::path& path, std::int64_t rows) {
  const std::string script = fmt::format(
      "import zipfile\n"
      "ns = ('xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" '\n"
      "      'xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" '\n"
      "      'xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"')\n"
      "def text(t): return '<table:table-cell office:value-type=\"string\"><text:p>%s</text:p></table:table-cell>' % t\n"
      "def num(x): return ('<table:table-cell office:value-type=\"float\" office:value=\"%s\">'\n"
      "                    '<text:p>%s</text:p></table:table-cell>') % (x, x)\n"
      "def day(d): return ('<table:table-cell office:value-type=\"date\" office:date-value=\"%s\">'\n"
      "                    '<text:p>%s</text:p></table:table-cell>') % (d, d)\n"
      "parts = ['<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content %s office:version=\"1.2\">'\n"
      "         '<office:body><office:spreadsheet><table:table table:name=\"Orders\">' % ns]\n"
      "parts.append('<table:table-row>' + ''.join(text(h) for h in ['Customer', 'Item', 'Qty', 'Price', 'Ordered'])\n"
      "             + '</table:table-row>')\n"
      "for i in range(1, {} + 1):\n"
      "    parts.append('<table:table-row>' + text('C%06d' % (i % 5000)) + text('Item %d' % (i % 977)) + num(i % 40)\n"
      "                 + num('%d.%02d' % (i % 300, i % 100)) + day('2026-%02d-%02d' % (1 + i % 12, 1 + i % 28))\n"
      "                 + '</table:table-row>')\n"
      "parts.append('</table:table></office:spreadsheet></office:body></office:document-content>')\n"
      "with zipfile.ZipFile('{}', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')\n"
      "    z.writestr('content.xml', ''.join(parts))\n",
      rows, path.string());
  return run_python(path.parent_path() / "write_spreadsheet.py", script);
}

// The binary workbook is written by Python from the format's records, not by us: the same columns
// as the CSV file, except that each row's customer is a shared string of its own, so a workbook of
// n rows holds n distinct strings. Records as a binary workbook part writes them: a type and a
// size in 7-bit groups, then the payload.
bool write_binary_workbook(const std::filesystem::path& path, std::int64_t rows) {
  std::string script = R"(import datetime, struct, sys, zipfile
def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)
def record(kind, payload=b''):
    return varint(kind) + varint(len(payload)) + payload
def wide(text):
    return struct.pack('<I', len(text)) + text.encode('utf-16-le')
def cell(kind, column, style, value):
    return record(kind, struct.pack('<II', column, style) + value)
def rk(n):
    return struct.pack('<I', (n << 2 | 2) & 0xFFFFFFFF)
rows = int(sys.argv[2])
ns = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
def rels(items):
    return ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % i for i in items) + '</Relationships>')
epoch = datetime.date(1899, 12, 30)
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('_rels/.rels', rels([('rId1', ns + 'officeDocument', 'xl/workbook.bin')]))
    z.writestr('xl/_rels/workbook.bin.rels', rels([('rId1', ns + 'worksheet', 'worksheets/sheet1.bin'),
                                                   ('rId2', ns + 'sharedStrings', 'sharedStrings.bin'),
                                                   ('rId3', ns + 'styles', 'styles.bin')]))
    z.writestr('xl/workbook.bin', record(131) + record(156, struct.pack('<II', 0, 1) + wide('rId1') + wide('Orders'))
               + record(132))
    # Two cell formats: General, and the built-in date format 14.
    z.writestr('xl/styles.bin', record(617, struct.pack('<I', 2)) + record(47, struct.pack('<HH', 0xFFFF, 0) + bytes(12))
               + record(47, struct.pack('<HH', 0xFFFF, 14) + bytes(12)) + record(618))
    with z.open('xl/sharedStrings.bin', 'w', force_zip64=True) as f:
        f.write(record(159, struct.pack('<II', rows, rows)))
        for i in range(1, rows + 1):
            f.write(record(19, b'\0' + wide('C%07d' % i)))
        f.write(record(160))
    with z.open('xl/worksheets/sheet1.bin', 'w', force_zip64=True) as f:
        f.write(record(129) + record(145))
        header = ['Customer', 'Item', 'Qty', 'Price', 'Ordered']
        f.write(record(0, struct.pack('<IIHBB', 0, 0, 300, 0, 0) + bytes(4)))
        f.write(b''.join(cell(6, c, 0, wide(h)) for c, h in enumerate(header)))
        chunk = []
        for i in range(1, rows + 1):
            day = (datetime.date(2026, 1 + i % 12, 1 + i % 28) - epoch).days
            chunk.append(record(0, struct.pack('<IIHBB', i, 0, 300, 0, 0) + bytes(4))
                         + cell(7, 0, 0, struct.pack('<I', i - 1)) + cell(6, 1, 0, wide('Item %d' % (i % 977)))
                         + cell(2, 2, 0, rk(i % 40)) + cell(5, 3, 0, struct.pack('<d', (i % 300) + (i % 100) / 100))
                         + cell(2, 4, 1, rk(day)))
            if len(chunk) == 10000:
                f.write(b''.join(chunk))
                chunk = []
        f.write(b''.join(chunk) + record(146) + record(130))
)";
  std::ofstream(path.parent_path() / "write_binary_workbook.py", std::ios::binary) << script;
  return std::system(fmt::format("/usr/bin/python3 '{}' '{}' {}",
                                 (path.parent_path() / "write_binary_workbook.py").string(), path.string(), rows)
                         .c_str()) == 0;
}

bool ensure_binary_workbook() {
  return std::filesystem::exists(bench->xlsb) || write_binary_workbook(bench->xlsb, bench->sheet_rows);
}

bool ensure_spreadsheet() {
  return std::filesystem::exists(bench->ods) || write_spreadsheet(bench->ods, bench->sheet_rows);
}

bool ensure_workbook() {
  if (std::filesystem::exists(bench->xlsx)) return true;
  return has_openpyxl() && write_workbook(bench->xlsx, bench->sheet_rows);
}

void import_file(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    // The run's turn ends with the iteration, and its checkpoint with it.
    EngineTarget target(*bench->engine);
    auto preview = import::preview_import(path, {});
    if (!preview) {
      state.SkipWithError(import::import_error_text(preview.error()).c_str());
      return;
    }
    import::ImportPlan plan = preview->plan;
    plan.table_name = fmt::format("Orders {}", ++bench->round);
    auto outcome = import::import_into_database(target, bench->caller, path, {}, plan);
    if (!outcome) state.SkipWithError(import::import_error_text(outcome.error()).c_str());
  }
  // The process's peak so far: the import runs first, so its peak is the import's (and the
  // preview's), which must not grow with the file.
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_RunImport(benchmark::State& state) {
  ensure_csv();
  import_file(state, bench->csv);
}

void BM_RunImportXlsx(benchmark::State& state) {
  if (!ensure_workbook()) return state.SkipWithError("python3-openpyxl is not installed");
  import_file(state, bench->xlsx);
}

void BM_RunImportOds(benchmark::State& state) {
  if (!ensure_spreadsheet()) return state.SkipWithError("the spreadsheet cannot be written");
  import_file(state, bench->ods);
}

void BM_RunImportXlsb(benchmark::State& state) {
  if (!ensure_binary_workbook()) return state.SkipWithError("the binary workbook cannot be written");
  import_file(state, bench->xlsb);
}

// Python reading the same binary workbook forward as the import must: every shared string kept
// in a list, then every record of the sheet part read a piece at a time from the zip, each cell's
// value taken as a Python value and the rows counted.
void BM_PythonRecordsXlsb(benchmark::State& state) {
  if (!ensure_binary_workbook()) return state.SkipWithError("the binary workbook cannot be written");
  const auto script = bench->folder / "read_binary_workbook.py";
  std::ofstream(script, std::ios::binary) << R"(import struct, sys, zipfile
def records(f):
    buf = b''
    at = 0
    while True:
        if len(buf) - at < 16:
            buf = buf[at:] + f.read(1 << 16)
            at = 0
            if not buf:
                return
        def group(most):
            nonlocal at
            value = 0
            for i in range(most):
                b = buf[at]
                at += 1
                value |= (b & 0x7F) << (7 * i)
                if not b & 0x80:
                    break
            return value
        kind = group(2)
        size = group(4)
        while len(buf) - at < size:
            more = f.read(1 << 16)
            if not more:
                sys.exit(1)
            buf += more
        yield kind, buf[at:at + size]
        at += size
def wide(p, at):
    n = struct.unpack_from('<I', p, at)[0]
    return p[at + 4:at + 4 + 2 * n].decode('utf-16-le')
with zipfile.ZipFile(sys.argv[1]) as z:
    with z.open('xl/sharedStrings.bin') as f:
        strings = [wide(p, 1) for kind, p in records(f) if kind == 19]
    n = 0
    with z.open('xl/worksheets/sheet1.bin') as f:
        for kind, p in records(f):
            if kind == 0:
                n += 1
            elif kind == 7:
                strings[struct.unpack_from('<I', p, 8)[0]]
            elif kind == 6:
                wide(p, 8)
            elif kind == 2:
                struct.unpack_from('<I', p, 8)[0] >> 2
            elif kind == 5:
                struct.unpack_from('<d', p, 8)[0]
sys.exit(0 if n == int(sys.argv[2]) else 1)
)";
  const std::string command =
      fmt::format("/usr/bin/python3 '{}' '{}' {}", script.string(), bench->xlsb.string(), bench->sheet_rows + 1);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("python's reading failed");
  }
}

// Python's forward reading of the same spreadsheet's content.xml with ElementTree's iterparse: every
// row's cells as Python values (numbers, dates and texts), repeats spread out, each row let go once
// read.
void BM_PythonIterparseOds(benchmark::State& state) {
  if (!ensure_spreadsheet()) return state.SkipWithError("the spreadsheet cannot be written");
  const auto script = bench->folder / "read_spreadsheet.py";
  std::ofstream(script, std::ios::binary)
      << "import sys, zipfile, datetime, xml.etree.ElementTree as ET\n"
         "T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'\n"
         "O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'\n"
         "P = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}p'\n"
         "def value(c):\n"
         "    kind = c.get(O + 'value-type')\n"
         "    if kind == 'float': return float(c.get(O + 'value'))\n"
         "    if kind == 'date': return datetime.date.fromisoformat(c.get(O + 'date-value')[:10])\n"
         "    if kind is None: return None\n"
         "    return '\\n'.join(''.join(p.itertext()) for p in c.iter(P))\n"
         "n = 0\n"
         "with zipfile.ZipFile(sys.argv[1]) as z, z.open('content.xml') as f:\n"
         "    for event, e in ET.iterparse(f):\n"
         "        if e.tag != T + 'table-row': continue\n"
         "        row = []\n"
         "        for c in e:\n"
         "            row += [value(c)] * int(c.get(T + 'number-columns-repeated', '1'))\n"
         "        n += int(e.get(T + 'number-rows-repeated', '1'))\n"
         "        e.clear()\n"
         "sys.exit(0 if n == int(sys.argv[2]) else 1)\n";
  const std::string command =
      fmt::format("/usr/bin/python3 '{}' '{}' {}", script.string(), bench->ods.string(), bench->sheet_rows + 1);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("python's reading failed");
  }
}

// openpyxl's read-only reading of every row of the same workbook, the values as Python objects.
void BM_OpenpyxlRead(benchmark::State& state) {
  if (!ensure_workbook()) return state.SkipWithError("python3-openpyxl is not installed");
  const std::string command = fmt::format(
      "/usr/bin/python3 -c \"import openpyxl, sys; wb = openpyxl.load_workbook(sys.argv[1], read_only=True); "
      "n = sum(1 for _ in wb.active.iter_rows(values_only=True)); sys.exit(0 if n == {} else 1)\" '{}'",
      bench->sheet_rows + 1, bench->xlsx.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
  }
}

void BM_Sqlite3Import(benchmark::State& state) {
  ensure_csv();
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 command line is not installed");
    return;
  }
  for (auto _ : state) {
    const std::string command = fmt::format("sqlite3 '{}' \".import --csv '{}' cli_{}\"",
                                            (bench->folder / "cli.db").string(), bench->csv.string(), ++bench->round);
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
}

// The file's data rows, each split into its five cells, with the history kind of each column.
constexpr std::array<const char*, 5> order_fields{"customer", "item", "qty", "price", "ordered"};
constexpr std::array<const char*, 5> order_kinds{"text", "text", "integer", "decimal", "date"};
constexpr std::size_t quantity_cell = 2;

void split_order(std::string_view line, std::array<std::string_view, 5>& cells) {
  for (auto& cell : cells) {
    const auto comma = line.find(',');
    cell = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
}

// The value text a history row keeps for a cell of that column.
void order_value_text(std::size_t column, std::string_view cell, std::string& text) {
  text.clear();
  if (column == quantity_cell) {
    fmt::format_to(std::back_inserter(text), R"({{"type":"{}","value":{}}})", order_kinds[column], cell);
  } else {
    fmt::format_to(std::back_inserter(text), R"({{"type":"{}","value":"{}"}})", order_kinds[column], cell);
  }
}

// A database as the engine keeps its own, with the history table and its index.
std::optional<core::db::Connection> plain_history_database(const std::string& name) {
  auto db = core::db::Connection::open((bench->folder / fmt::format("{}_{}.db", name, ++bench->round)).native(),
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL") ||
      !db->exec(core::db::schema_sql::history_batch()))
    return std::nullopt;
  return std::move(*db);
}

// What the import writes, done by hand: the file split into its five cells, each row inserted with
// one prepared statement and its five history rows (each with nine bound values and its value
// text) with another, all in one transaction.
void BM_SqlitePreparedWithHistory(benchmark::State& state) {
  ensure_csv();
  for (auto _ : state) {
    auto db = plain_history_database("prepared");
    if (!db || !db->exec("CREATE TABLE orders (_id INTEGER PRIMARY KEY, _version INTEGER NOT NULL DEFAULT 1, "
                         "customer TEXT, item TEXT, qty INTEGER, price TEXT, ordered TEXT)")) {
      return state.SkipWithError("the plain database cannot be made");
    }
    std::ifstream in(bench->csv, std::ios::binary);
    std::string line;
    std::getline(in, line);
    (void)db->exec("BEGIN");
    auto insert =
        db->prepare("INSERT INTO orders (_id, customer, item, qty, price, ordered) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    auto history = db->prepare(
        "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    auto at = db->first_text("SELECT datetime('now')");
    if (!insert || !history || !at) return state.SkipWithError("the plain statements cannot be prepared");
    std::array<std::string_view, 5> cells;
    std::string text;
    std::int64_t id = 0;
    while (std::getline(in, line)) {
      split_order(line, cells);
      insert->reset();
      insert->bind(1, ++id);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c == quantity_cell) {
          insert->bind(static_cast<int>(c + 2),
                       static_cast<std::int64_t>(std::strtoll(std::string(cells[c]).c_str(), nullptr, 10)));
        } else {
          insert->bind(static_cast<int>(c + 2), cells[c]);
        }
      }
      if (!insert->run()) return state.SkipWithError("a plain insert failed");
      for (std::size_t c = 0; c < cells.size(); ++c) {
        order_value_text(c, cells[c], text);
        history->reset();
        history->bind_all("orders", id, order_fields[c], **at, "Bench", nullptr, nullptr, text, "added");
        if (!history->run()) return state.SkipWithError("a plain history row failed");
      }
    }
    if (!db->exec("COMMIT")) state.SkipWithError("the plain import failed");
  }
}

// The history rows alone, the least of what the import must write: five per row of the file, each
// with nine bound values and its value text, a hundred to a prepared statement that keeps no
// journal of its own (OR FAIL, as the import's batches write them), in batches of 5,000 rows of
// the file, each committed and its log checkpointed as an import's batch is; no record is written,
// no value checked or read back.
void BM_SqliteHistoryRowsOnly(benchmark::State& state) {
  ensure_csv();
  constexpr std::size_t rows_per_statement = 100;
  constexpr std::int64_t rows_per_batch = 5000;
  for (auto _ : state) {
    auto db = plain_history_database("history_only");
    if (!db) return state.SkipWithError("the plain database cannot be made");
    std::string sql =
        "INSERT OR FAIL INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
        "VALUES ";
    for (std::size_t g = 0; g < rows_per_statement; ++g) {
      const std::size_t first = g * 9;
      sql += fmt::format("{}(?{}, ?{}, ?{}, ?{}, ?{}, ?{}, ?{}, ?{}, ?{})", g > 0 ? ", " : "", first + 1, first + 2,
                         first + 3, first + 4, first + 5, first + 6, first + 7, first + 8, first + 9);
    }
    auto hundred = db->prepare(sql);
    auto one = db->prepare(sql.substr(0, sql.find("), (") + 1));
    auto at = db->first_text("SELECT datetime('now')");
    if (!hundred || !one || !at) return state.SkipWithError("the plain statements cannot be prepared");
    std::ifstream in(bench->csv, std::ios::binary);
    std::string line;
    std::getline(in, line);
    std::array<std::string_view, 5> cells;
    struct Pending {
      std::int64_t id = 0;
      std::size_t column = 0;
      std::string text;
    };
    std::vector<Pending> pending(rows_per_statement);
    std::size_t count = 0;
    const auto bind = [&](core::db::Statement& stmt, int first, const Pending& p) {
      stmt.bind_in_place(first + 1, "orders").bind(first + 2, p.id).bind_in_place(first + 3, order_fields[p.column]);
      stmt.bind_in_place(first + 4, **at).bind_in_place(first + 5, "Bench").bind(first + 6, nullptr);
      stmt.bind(first + 7, nullptr).bind_in_place(first + 8, p.text).bind_in_place(first + 9, "added");
    };
    // The pending rows: a hundred in one statement, fewer one at a time.
    const auto write = [&] {
      if (count == rows_per_statement) {
        hundred->reset();
        for (std::size_t g = 0; g < count; ++g) bind(*hundred, static_cast<int>(g * 9), pending[g]);
        if (!hundred->run()) return false;
      } else {
        for (std::size_t r = 0; r < count; ++r) {
          one->reset();
          bind(*one, 0, pending[r]);
          if (!one->run()) return false;
        }
      }
      count = 0;
      return true;
    };
    std::int64_t id = 0;
    (void)db->exec("BEGIN");
    while (std::getline(in, line)) {
      split_order(line, cells);
      ++id;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        Pending& p = pending[count];
        p.id = id;
        p.column = c;
        order_value_text(c, cells[c], p.text);
        if (++count == rows_per_statement && !write()) return state.SkipWithError("a plain history row failed");
      }
      if (id % rows_per_batch == 0 &&
          (!write() || !db->exec("COMMIT") || !db->exec("PRAGMA wal_checkpoint(PASSIVE)") || !db->exec("BEGIN")))
        return state.SkipWithError("a plain batch failed");
    }
    if (!write() || !db->exec("COMMIT") || !db->exec("PRAGMA wal_checkpoint(PASSIVE)"))
      state.SkipWithError("the plain history failed");
  }
}

// The stock file of the update: every quantity of the first file changed.
void write_stock(const std::filesystem::path& path, std::int64_t rows, int shift) {
  std::ofstream out(path, std::ios::binary);
  out << "No,Name,Qty\n";
  for (std::int64_t i = 1; i <= rows; ++i) out << fmt::format("{},Item {},{}\n", i, i % 977, (i + shift) % 40);
}

// On an engine over a file of its own, as its baselines have theirs: on the file the other
// imports filled, its history rows and record updates would meet the millions of history rows
// they left behind, a deeper index that SQLite's page cache holds less of, and the figure would
// depend on which benchmarks ran before it.
// `check_only` times the check alone, which the run's timing leaves out.
void update_import(benchmark::State& state, bool check_only) {
  velk::bench::BenchEngine own("import-update", "");
  core::engine::Engine& engine = *own.engine;
  const int round = ++bench->round;
  const auto first = bench->folder / fmt::format("stock {}.csv", round);
  const auto changed = bench->folder / fmt::format("stock {} changed.csv", round);
  write_stock(first, bench->update_rows, 0);
  write_stock(changed, bench->update_rows, 1);
  auto preview = import::preview_import(first, {});
  if (!preview) return state.SkipWithError(import::import_error_text(preview.error()).c_str());
  auto made = [&] {
    EngineTarget target(engine);
    return import::import_into_database(target, bench->caller, first, {}, preview->plan);
  }();
  if (!made) return state.SkipWithError(import::import_error_text(made.error()).c_str());
  auto tables = core::engine::handle_request(engine, bench->caller,
                                             core::protocol::Command::make<core::protocol::kinds::list_tables>());
  std::string ident;
  for (const auto& t : tables->data<core::protocol::ResponseKind::tables>())
    if (t.display_name == made->table) ident = t.ident;
  auto table = [&] {
    EngineTarget target(engine);
    return import::describe_into_table(target, bench->caller, ident);
  }();
  if (!table) return state.SkipWithError("the stock table cannot be described");
  import::ImportPlan plan = preview->plan;
  plan.into = ident;
  for (std::size_t i = 0; i < plan.fields.size() && i < table->fields.size(); ++i)
    plan.fields[i].target = table->fields[i].ident;
  plan.update = import::Updating{{table->fields[0].ident}, false, false, std::nullopt};
  for (auto _ : state) {
    if (check_only) {
      EngineTarget checking(engine);
      auto check = import::check_import_in_database(checking, bench->caller, changed, {}, plan);
      if (!check || !check->update) return state.SkipWithError("the update check failed");
      if (check->update->updated != static_cast<std::uint64_t>(bench->update_rows) || !check->update->stops.empty())
        state.SkipWithError("the check did not find every row updating");
      continue;
    }
    state.PauseTiming();
    {
      EngineTarget checking(engine);
      auto check = import::check_import_in_database(checking, bench->caller, changed, {}, plan);
      if (!check || !check->update) return state.SkipWithError("the update check failed");
      plan.update->read = check->update->reading;
    }
    state.ResumeTiming();
    // The run's turn ends with the iteration, and its checkpoint with it.
    EngineTarget target(engine);
    auto outcome = import::import_into_database(target, bench->caller, changed, {}, plan);
    if (!outcome) return state.SkipWithError(import::import_error_text(outcome.error()).c_str());
    if (outcome->updated != static_cast<std::uint64_t>(bench->update_rows))
      state.SkipWithError("not every row was updated");
  }
}

void BM_UpdateImport(benchmark::State& state) { update_import(state, false); }
void BM_UpdateCheck(benchmark::State& state) { update_import(state, true); }

void BM_SqliteUpdate(benchmark::State& state) {
  auto db = core::db::Connection::open((bench->folder / fmt::format("plain_{}.db", ++bench->round)).native(),
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !db->exec("CREATE TABLE stock (id INTEGER PRIMARY KEY, no INTEGER, name TEXT, qty INTEGER)")) {
    return state.SkipWithError("the plain database cannot be made");
  }
  const auto fill = [&](const char* sql, int shift) {
    auto stmt = db->prepare(sql);
    for (std::int64_t i = 1; i <= bench->update_rows && stmt; ++i) {
      stmt->reset();
      stmt->bind(1, i).bind(2, fmt::format("Item {}", i % 977)).bind(3, (i + shift) % 40);
      (void)stmt->run();
    }
  };
  (void)db->exec("BEGIN");
  fill("INSERT INTO stock (no, name, qty) VALUES (?1, ?2, ?3)", 0);
  (void)db->exec("COMMIT");
  for (auto _ : state) {
    (void)db->exec("BEGIN");
    (void)db->exec("CREATE TEMP TABLE file (no INTEGER PRIMARY KEY, name TEXT, qty INTEGER)");
    fill("INSERT INTO file (no, name, qty) VALUES (?1, ?2, ?3)", 1);
    (void)db->exec("UPDATE stock SET name = file.name, qty = file.qty FROM file WHERE file.no = stock.no");
    (void)db->exec("DROP TABLE file");
    if (!db->exec("COMMIT")) state.SkipWithError("the plain update failed");
  }
}

// What an update import must do, done by hand with prepared statements in one transaction: the
// stock file split into its cells, every record of the table read into a map by its number, and
// for each row whose record holds other values, the changed fields written with the version and
// the stamps raised, and one "changed" history row per changed field (its old and new value texts).
void BM_SqliteUpdateWithHistory(benchmark::State& state) {
  const int round = ++bench->round;
  const auto path = bench->folder / fmt::format("plain_history_{}.db", round);
  const auto changed = bench->folder / fmt::format("plain stock {} changed.csv", round);
  write_stock(changed, bench->update_rows, 1);
  auto db = core::db::Connection::open(path.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL") ||
      !db->exec(core::db::schema_sql::history_batch()) ||
      !db->exec("CREATE TABLE stock (_id INTEGER PRIMARY KEY, _version INTEGER NOT NULL DEFAULT 0, _created_at TEXT, "
                "_created_by TEXT, _updated_at TEXT, _updated_by TEXT, no INTEGER, name TEXT, qty INTEGER) STRICT")) {
    return state.SkipWithError("the plain database cannot be made");
  }
  {
    (void)db->exec("BEGIN");
    auto fill = db->prepare(
        "INSERT INTO stock (_id, _created_at, _created_by, _updated_at, _updated_by, no, name, qty) "
        "VALUES (?1, datetime('now'), 'Bench', datetime('now'), 'Bench', ?1, ?2, ?3)");
    // The "added" history rows the import that made the table left, so the changes meet the same
    // history index.
    auto added = db->prepare(
        "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
        "VALUES ('stock', ?1, ?2, datetime('now'), 'Bench', NULL, NULL, ?3, 'added')");
    for (std::int64_t i = 1; i <= bench->update_rows && fill && added; ++i) {
      const std::string name = fmt::format("Item {}", i % 977);
      fill->reset();
      fill->bind(1, i).bind(2, name).bind(3, i % 40);
      if (!fill->run()) return state.SkipWithError("the plain stock cannot be filled");
      for (const auto& [field, text] :
           {std::pair<const char*, std::string>{"no", fmt::format(R"({{"type":"integer","value":{}}})", i)},
            {"name", fmt::format(R"({{"type":"text","value":"{}"}})", name)},
            {"qty", fmt::format(R"({{"type":"integer","value":{}}})", i % 40)}}) {
        added->reset();
        added->bind(1, i).bind(2, field).bind(3, text);
        if (!added->run()) return state.SkipWithError("the plain history cannot be filled");
      }
    }
    if (!db->exec("COMMIT")) return state.SkipWithError("the plain stock cannot be filled");
  }
  for (auto _ : state) {
    (void)db->exec("BEGIN");
    struct Record {
      std::int64_t id;
      std::int64_t version;
      std::string name;
      std::optional<std::int64_t> qty;
    };
    std::unordered_map<std::int64_t, Record> records;
    auto read = db->prepare("SELECT _id, _version, no, name, qty FROM stock");
    if (!read) return state.SkipWithError("the plain read cannot be prepared");
    while (true) {
      auto step = read->step();
      if (!step) return state.SkipWithError("the plain read failed");
      if (!*step) break;
      Record r{read->column_int64(0), read->column_int64(1), read->column_text(3), std::nullopt};
      if (!read->column_is_null(4)) r.qty = read->column_int64(4);
      records.emplace(read->column_int64(2), std::move(r));
    }
    // One statement per set of changed fields: the name, the quantity, or both.
    std::array<std::optional<core::db::Statement>, 3> updates;
    const std::array<const char*, 3> sets{"name = ?1", "qty = ?1", "name = ?1, qty = ?2"};
    auto history = db->prepare(
        "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    auto at = db->first_text("SELECT datetime('now')");
    if (!history || !at) return state.SkipWithError("the plain statements cannot be prepared");
    std::ifstream in(changed, std::ios::binary);
    std::string line, old_text, new_text;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::string_view rest(line);
      std::array<std::string_view, 3> cells;
      for (auto& cell : cells) {
        const auto comma = rest.find(',');
        cell = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      const std::int64_t no = std::strtoll(std::string(cells[0]).c_str(), nullptr, 10);
      const std::int64_t qty = std::strtoll(std::string(cells[2]).c_str(), nullptr, 10);
      const auto found = records.find(no);
      if (found == records.end()) continue;
      Record& r = found->second;
      const bool name_changes = r.name != cells[1];
      const bool qty_changes = r.qty != qty;
      if (!name_changes && !qty_changes) continue;
      const int which = name_changes && qty_changes ? 2 : name_changes ? 0 : 1;
      if (!updates[which]) {
        auto made = db->prepare(fmt::format(
            "UPDATE stock SET {}, _version = _version + 1, _updated_at = datetime('now'), _updated_by = ?{} "
            "WHERE _id = ?{} AND _version = ?{}",
            sets[which], which == 2 ? 3 : 2, which == 2 ? 4 : 3, which == 2 ? 5 : 4));
        if (!made) return state.SkipWithError("the plain update cannot be prepared");
        updates[which].emplace(std::move(*made));
      }
      core::db::Statement& update = *updates[which];
      update.reset();
      int index = 0;
      if (name_changes) update.bind(++index, cells[1]);
      if (qty_changes) update.bind(++index, qty);
      update.bind(++index, "Bench").bind(++index, r.id).bind(++index, r.version);
      if (!update.run() || db->changes() != 1) return state.SkipWithError("a plain update failed");
      const auto note = [&](const char* field) {
        history->reset();
        history->bind_all("stock", r.id, field, **at, "Bench", nullptr, old_text, new_text, "changed");
        return history->run().has_value();
      };
      if (name_changes) {
        old_text = fmt::format(R"({{"type":"text","value":"{}"}})", r.name);
        new_text = fmt::format(R"({{"type":"text","value":"{}"}})", cells[1]);
        if (!note("name")) return state.SkipWithError("a plain history row failed");
      }
      if (qty_changes) {
        old_text = r.qty ? fmt::format(R"({{"type":"integer","value":{}}})", *r.qty) : std::string("null");
        new_text = fmt::format(R"({{"type":"integer","value":{}}})", qty);
        if (!note("qty")) return state.SkipWithError("a plain history row failed");
      }
    }
    if (!db->exec("COMMIT")) state.SkipWithError("the plain update failed");
  }
}

int run(int argc, char** argv) {
  std::int64_t rows = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) rows = 500;
  Bench b(rows);
  bench = &b;
  benchmark::RegisterBenchmark("engine/run_import_csv", BM_RunImport)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite3_import_csv", BM_Sqlite3Import)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite_prepared_with_history_csv", BM_SqlitePreparedWithHistory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite_history_rows_only_csv", BM_SqliteHistoryRowsOnly)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/run_import_xlsx", BM_RunImportXlsx)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/openpyxl_read_only_xlsx", BM_OpenpyxlRead)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/run_import_xlsb", BM_RunImportXlsb)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/python_records_xlsb", BM_PythonRecordsXlsb)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/run_import_ods", BM_RunImportOds)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("baseline/python_iterparse_ods", BM_PythonIterparseOds)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/update_import_csv", BM_UpdateImport)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/update_check_csv", BM_UpdateCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite_update_from_temp", BM_SqliteUpdate)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite_prepared_update_with_history", BM_SqliteUpdateWithHistory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace import_bench
