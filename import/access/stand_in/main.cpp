// velk-access-stand-in: answers as the Access reader does, for tests and benchmarks of the parent's
// side, without an Access file (nothing here writes one). The file it is handed as descriptor 3
// describes its tables, a line each: a name, a count of rows, and optionally how the answer ends
// early after that many rows: "killed" (the program kills itself), "hangs", "cut" (the answer
// stops in the middle of a row), "damaged" (a part of no kind follows) or "refused" (the reader's
// refusal follows). Each row is made from its number: an AutoNumber, a short text, a currency
// amount, a date and a long text.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "import/access/access_answer.hpp"

namespace {

using namespace velk::import;

struct StandInTable {
  std::string name;
  std::uint64_t rows = 0;
  std::string ending;  // empty for an answer that ends as it should
  std::uint64_t after = 0;
};

std::vector<StandInTable> described_tables() {
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  // From its start each time: every question's program shares the one open file with the others.
  while (text.size() < (1 << 16) && (got = ::pread(3, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  std::vector<StandInTable> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    StandInTable table;
    if (words >> table.name >> table.rows) {
      words >> table.ending >> table.after;
      out.push_back(std::move(table));
    }
  }
  return out;
}

void row_of(std::uint64_t i, access_answer::Writer& out) {
  out.row_start(5);
  out.value(access_value::Whole{static_cast<std::int64_t>(i)});
  out.value(access_value::Text{fmt::format("Customer {:07}", i)});
  out.value(access_value::Amount{fmt::format("{}.{:02}00", i % 10000, i % 100)});
  out.value(access_value::DayCount{45000.0 + static_cast<double>(i % 3000)});
  out.value(access_value::Text{fmt::format("Ordered by telephone, row {}, to be sent on", i)});
}

int answer_table(const StandInTable& table, access_answer::Writer& out) {
  out.column({"ID", access_type::long_integer, true, 4, 0, 0});
  out.column({"Name", access_type::text, false, 100, 0, 0});
  out.column({"Amount", access_type::currency, false, 8, 0, 0});
  out.column({"Ordered", access_type::date_time, false, 8, 0, 0});
  out.column({"Note", access_type::memo, false, 0, 0, 0});
  const bool early = !table.ending.empty() && table.after <= table.rows;
  const std::uint64_t rows = early ? table.after : table.rows;
  for (std::uint64_t i = 1; i <= rows; ++i) row_of(i, out);
  if (early) {
    if (!out.flush()) return 1;
    if (table.ending == "killed") raise(SIGKILL);
    if (table.ending == "hangs")
      for (;;) pause();
    if (table.ending == "cut") {
      // A row's tag, count and length, and only the first of its values.
      const std::string part("R\x05\0\0\0\x40\0\0\0\x02\x01\0\0\0", 14);
      return ::write(1, part.data(), part.size()) == static_cast<ssize_t>(part.size()) ? 0 : 1;
    }
    if (table.ending == "damaged") return ::write(1, "Q", 1) == 1 && out.end() ? 0 : 1;
    if (table.ending == "refused") out.refusal("a value of Note in " + table.name + " is longer than Velkora reads");
    return out.end() ? 0 : 1;
  }
  out.counted(table.rows);
  return out.end() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string question = argc > 1 ? argv[1] : "";
  const std::vector<StandInTable> tables = described_tables();
  access_answer::Writer out(1);
  if (question == "utf16") {
    out.stores_utf16(true);
    return out.end() ? 0 : 1;
  }
  if (question == "catalog") {
    for (const auto& table : tables) out.catalog_entry({table.name, 1, 0});
    return out.end() ? 0 : 1;
  }
  if (question == "table" && argc > 2) {
    for (const auto& table : tables)
      if (table.name == argv[2]) return answer_table(table, out);
    out.refusal(std::string("there is no table ") + argv[2]);
    return out.end() ? 0 : 1;
  }
  return 2;
}
