// add_messages of 500 .eml files (text and HTML, one attachment, about 30 KB each) matched
// against 10,000 customers, through the engine, against GMime parsing the same files plus the
// same rows written by prepared inserts in one transaction.
#include <benchmark/benchmark.h>

#include <gmime/gmime.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/engine.hpp"
#include "core/mail/text/base64.hpp"
#include "core/protocol/catalogue/message_rows.hpp"

namespace mail_filing_bench {

using namespace velk::core::engine;

constexpr const char* setup =
    "CREATE TABLE t_customers (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT, email TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_customers', 'Customers');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_customers', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_customers', 'email', 'E-mail', 'text', '{\"kind\":\"text\"}', 2);";

std::string mail_text(int i, int customers) {
  std::string body;
  while (body.size() < 9000)
    body += fmt::format("Line {} of the message about order {}, with some words.\r\n", body.size(), i);
  std::string html = "<html><body>";
  for (std::size_t at = 0; at < body.size(); at += 120) html += "<p>" + body.substr(at, 120) + "</p>";
  html += "</body></html>";
  ByteList attachment(9000);
  for (std::size_t k = 0; k < attachment.size(); ++k) attachment[k] = static_cast<std::uint8_t>((k * 31 + i) & 0xff);
  std::string encoded = base64_encode(attachment);
  std::string wrapped;
  for (std::size_t at = 0; at < encoded.size(); at += 76) wrapped += encoded.substr(at, 76) + "\r\n";
  return fmt::format(
      "From: Customer {0} <cus{0}@example.com>\r\nTo: office@example.com\r\nCc: cus{1}@example.com\r\n"
      "Subject: Order {2}\r\nDate: Tue, 1 Jul 2025 09:30:00 +0200\r\nMessage-ID: <m{2}@example.com>\r\n"
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
      "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
      "--inner\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n{3}\r\n"
      "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n{4}\r\n--inner--\r\n"
      "--outer\r\nContent-Type: application/octet-stream; name=\"order{2}.bin\"\r\n"
      "Content-Disposition: attachment; filename=\"order{2}.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "{5}--outer--\r\n",
      i % customers + 1, (i * 7) % customers + 1, i, body, html, wrapped);
}

struct Bench : velk::bench::BenchEngine {
  std::vector<MessageFile> files;
  std::string table;
  std::vector<std::string> columns;  // the message table's key field, then its eight part fields

  Bench(int customers, int messages) : BenchEngine("mail", setup) {
    const Connection& db = engine->database.connection;
    if (!db.exec("BEGIN")) std::abort();
    auto row = db.prepare("INSERT INTO t_customers (\"_id\", name, email) VALUES (?1, ?2, ?3)");
    if (!row) std::abort();
    for (int c = 1; c <= customers; ++c) {
      row->reset();
      row->bind_all(std::int64_t{c}, fmt::format("Customer {}", c),
                    fmt::format("Customer {0} <CUS{0}@example.com>", c));
      if (!row->run()) std::abort();
    }
    if (!db.exec("COMMIT")) std::abort();
    MessageSetup s;
    s.customers = "t_customers";
    s.key = "_id";
    s.name = "Mail";
    s.join_name = "Customer mail";
    s.names = {"Customer", "Sent", "From", "To", "Cc", "Subject", "Text", "Attachments", "Message id"};
    s.addresses = {address_source::Field{"email"}};
    s.label = "name";
    auto made = handle_request(*engine, caller, Command::make<kinds::set_up_messages>({s}));
    if (!made) std::abort();
    const MessageTable& m = made->data<ResponseKind::message_tables>().tables.at(0);
    table = m.table;
    auto key = db.first_text(
        "SELECT field_ident FROM _sys_field_meta WHERE table_ident = ?1 AND display_name = 'Customer'", table);
    if (!key || !*key) std::abort();
    columns = {**key,         m.fields.sent,        m.fields.from,      m.fields.to, m.fields.cc, m.fields.subject,
               m.fields.text, m.fields.attachments, m.fields.message_id};
    for (int i = 0; i < messages; ++i) {
      const std::string text = mail_text(i, customers);
      files.push_back({fmt::format("m{}.eml", i), Base64Bytes{ByteList(text.begin(), text.end())}});
    }
  }

  // Before each run: no message rows, no history of them, nothing the engine keeps of them.
  void empty_messages() const {
    if (!engine->database.connection.exec(
            fmt::format("DELETE FROM {}; DELETE FROM _sys_history", quote_ident(table)))) {
      std::abort();
    }
    engine->address_cache.reset();
    engine->address_index.reset();
    engine->message_cache.reset();
    engine->filed_index.reset();
  }
};

Bench* bench = nullptr;

void BM_AddMessagesThroughEngine(benchmark::State& state) {
  const Command command = Command::make<kinds::add_messages>({bench->table, bench->files, std::nullopt});
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_messages();
    state.ResumeTiming();
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("add_messages failed");
    rows = 0;
    if (answer) {
      for (const MessageRead& r : answer->data<ResponseKind::messages_read>()) rows += r.goes_on.size();
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// The floor: GMime parses every file; the rows the engine writes (two per message) go in through
// one prepared insert in one transaction, with their texts taken from GMime's own getters.
void BM_ParseAndPreparedInserts(benchmark::State& state) {
  const Connection& db = bench->engine->database.connection;
  std::string names;
  std::string marks;
  for (std::size_t i = 0; i < bench->columns.size(); ++i) {
    names += (i ? ", " : "") + quote_ident(bench->columns[i]);
    marks += fmt::format("{}?{}", i ? ", " : "", i + 1);
  }
  const std::string sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", quote_ident(bench->table), names, marks);
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_messages();
    state.ResumeTiming();
    if (!db.exec("BEGIN")) std::abort();
    auto insert = db.prepare(sql);
    if (!insert) std::abort();
    for (const MessageFile& file : bench->files) {
      const ByteList& bytes = file.bytes.bytes;
      GMimeStream* stream =
          g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      GMimeParser* parser = g_mime_parser_new_with_stream(stream);
      GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
      if (!message) std::abort();
      const char* subject = g_mime_message_get_subject(message);
      char* from = internet_address_list_to_string(g_mime_message_get_from(message), nullptr, false);
      char* to = internet_address_list_to_string(g_mime_message_get_to(message), nullptr, false);
      char* cc = internet_address_list_to_string(g_mime_message_get_cc(message), nullptr, false);
      char* body = nullptr;
      GMimeObject* part = g_mime_message_get_body(message);
      if (part && GMIME_IS_MULTIPART(part)) part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 0);
      if (part && GMIME_IS_MULTIPART(part)) part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 0);
      if (part && GMIME_IS_TEXT_PART(part)) body = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
      for (std::int64_t key : {std::int64_t{1}, std::int64_t{2}}) {
        insert->reset();
        insert->bind_all(key, "2025-07-01 09:30:00", from, to, cc, subject, body ? body : "", "attachment (9 KB)",
                         g_mime_message_get_message_id(message));
        if (!insert->run()) std::abort();
      }
      g_free(body);
      g_free(from);
      g_free(to);
      g_free(cc);
      g_object_unref(message);
      g_object_unref(parser);
      g_object_unref(stream);
    }
    if (!db.exec("COMMIT")) std::abort();
  }
}

int run(int argc, char** argv) {
  int customers = 10000;
  int messages = 500;
  if (velk::bench::take_small_flag(argc, argv)) {
    customers = 50;
    messages = 5;
  }
  g_mime_init();
  Bench b(customers, messages);
  bench = &b;
  benchmark::RegisterBenchmark("engine/add_messages", BM_AddMessagesThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/parse_and_prepared_inserts", BM_ParseAndPreparedInserts)
      ->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace mail_filing_bench
