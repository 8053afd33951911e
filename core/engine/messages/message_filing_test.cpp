// Filing mail files through the engine: matching by address, the plan and the store, files filed
// once per record, refused files beside filed ones, the chosen record, and the kept originals.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/engine/basics/answer.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/protocol_debug_text.hpp"

namespace velk::core::engine {
namespace message_filing_test {
namespace t = testing;
namespace K = kinds;
using R = ResponseKind;

MessageFile mail_file(std::string name, std::string_view text) {
  return MessageFile{std::move(name), Base64Bytes{ByteList(text.begin(), text.end())}};
}

std::string message(std::string_view from, std::string_view cc, std::string_view subject,
                    std::string_view id = "<one@example.com>") {
  return fmt::format(
      "From: {}\r\nTo: office@example.com\r\nCc: {}\r\nSubject: {}\r\n"
      "Date: Tue, 1 Jul 2025 09:30:00 +0200\r\nMessage-ID: {}\r\n\r\nHello.\r\n",
      from, cc, subject, id);
}

std::vector<std::int64_t> ids(const std::vector<Filed>& list) {
  std::vector<std::int64_t> out;
  for (const Filed& f : list) out.push_back(f.id);
  return out;
}

struct MessageFiling : t::EngineFixture {
  std::string table;

  void SetUp() override {
    t::EngineFixture::SetUp();
    MessageSetup s;
    s.customers = "t_people";
    s.key = "_id";
    s.name = "Mail";
    s.join_name = "People mail";
    s.names = {"Person", "Sent", "From", "To", "Cc", "Subject", "Text", "Attachments", "Message id"};
    s.addresses = {address_source::Field{"code"}};
    s.label = "name";
    s.keeps_originals = true;
    auto made = run(t::full_caller, Command::make<K::set_up_messages>({s}));
    ASSERT_TRUE(made) << debug_text(made.error());
    table = t::data_of<R::message_tables>(*made).tables.at(0).table;
    ASSERT_TRUE(engine->database.connection.exec(
        "UPDATE t_people SET code = 'Ann Smith <ANN@Example.com>; ann.home@example.com' WHERE \"_id\" = 1;"
        "UPDATE t_people SET code = 'bob@example.com' WHERE \"_id\" = 2;"));
  }

  Answer file(CommandKind kind, std::vector<MessageFile> files, std::optional<std::int64_t> record = std::nullopt,
              const Caller& who = t::full_caller) {
    MessageFilesArgs args{table, std::move(files), record};
    return kind == K::add_messages ? run(who, Command::make<K::add_messages>(std::move(args)))
                                   : run(who, Command::make<K::read_messages>(std::move(args)));
  }

  std::vector<MessageRead> filed(CommandKind kind, std::vector<MessageFile> files,
                                 std::optional<std::int64_t> record = std::nullopt,
                                 const Caller& who = t::full_caller) {
    auto a = file(kind, std::move(files), record, who);
    EXPECT_TRUE(a) << (a ? "" : debug_text(a.error()));
    return a ? t::data_of<R::messages_read>(*a) : std::vector<MessageRead>{};
  }

  std::int64_t count(const std::string& sql) {
    auto v = engine->database.connection.first_int64(sql);
    return v && *v ? **v : -1;
  }
  std::int64_t rows() { return count(fmt::format("SELECT count(*) FROM \"{}\"", table)); }
};

TEST_F(MessageFiling, SenderAndCopiesFindTheirRecordsOnceEach) {
  const auto plan =
      filed(K::read_messages,
            {mail_file("a.eml", message("Ann <ann@example.com>", "bob@example.com, ANN.HOME@example.com", "Figures"))});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_FALSE(plan[0].refused);
  EXPECT_EQ(ids(plan[0].goes_on), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(plan[0].goes_on[0].label, "Ann");
  EXPECT_EQ(plan[0].subject, "Figures");
  EXPECT_EQ(plan[0].from, "Ann <ann@example.com>");
  EXPECT_EQ(plan[0].sent, "2025-07-01 09:30:00");
  EXPECT_EQ(rows(), 0) << "the plan stores nothing";

  // The plan did not mark them filed: the store files them, then finds them already there.
  const auto stored =
      filed(K::add_messages, {mail_file("a.eml", message("ann@example.com", "bob@example.com", "Figures"))});
  EXPECT_EQ(ids(stored.at(0).goes_on), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM \"{}\" WHERE \"_id\" IS NOT NULL", table)), 2);
  const auto again = filed(K::add_messages, {mail_file("again.eml", message("ann@example.com", "", "Figures"))});
  EXPECT_TRUE(again.at(0).goes_on.empty());
  EXPECT_EQ(ids(again.at(0).already_on), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(rows(), 2);

  // One stored copy of the bytes serves both rows.
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM _sys_message_files WHERE table_ident = '{}'", table)), 2);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_message_bytes"), 1);
}

TEST_F(MessageFiling, EverySenderOfAFromWithTwoAddressesFindsItsRecord) {
  // No Message-ID, so that a copy is known by its date, sender and subject.
  const auto without_id = [](std::string_view from) {
    return fmt::format(
        "From: {}\r\nTo: office@example.com\r\nSubject: Joint\r\nDate: Tue, 1 Jul 2025 09:30:00 +0200\r\n\r\nHi.\r\n",
        from);
  };
  // As filed before a From kept more than one address: the first one alone.
  ASSERT_EQ(ids(filed(K::add_messages, {mail_file("old.eml", without_id("Ann <ann@example.com>"))}).at(0).goes_on),
            (std::vector<std::int64_t>{1}));

  const auto both = filed(K::add_messages,
                          {mail_file("both.eml", without_id("Ann <ann@example.com>, \"Doe, Bob\" <bob@example.com>"))});
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].from, "Ann <ann@example.com>, Doe, Bob <bob@example.com>");
  EXPECT_EQ(ids(both[0].goes_on), (std::vector<std::int64_t>{2})) << "the second sender's record";
  EXPECT_EQ(ids(both[0].already_on), (std::vector<std::int64_t>{1})) << "the copy filed with one sender";
  EXPECT_EQ(rows(), 2);
}

TEST_F(MessageFiling, FiledRowsKeepTextAndAttachmentsOutOfTheirHistory) {
  auto tables = run(t::full_caller, Command::make<K::list_message_tables>());
  ASSERT_TRUE(tables) << debug_text(tables.error());
  const MessageFields fields = t::data_of<R::message_tables>(*tables).tables.at(0).fields;
  const std::string text =
      "From: bob@example.com\r\nSubject: With a file\r\nContent-Type: multipart/mixed; "
      "boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nBody words\r\n--b\r\n"
      "Content-Type: application/pdf; name=a.pdf\r\n\r\nPDF\r\n--b--\r\n";
  ASSERT_EQ(filed(K::add_messages, {mail_file("a.eml", text)}).at(0).goes_on.size(), 1u);
  const auto noted = [&](const std::string& field) {
    return count(
        fmt::format("SELECT count(*) FROM _sys_history WHERE table_ident = '{}' AND field_ident = '{}' "
                    "AND kind = 'added'",
                    table, field));
  };
  EXPECT_EQ(noted(fields.subject), 1);
  EXPECT_EQ(noted(fields.from), 1);
  EXPECT_EQ(noted(fields.text), 0);
  EXPECT_EQ(noted(fields.attachments), 0);
  // The row itself keeps them.
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM \"{}\" WHERE \"{}\" = 'Body words' AND \"{}\" LIKE 'a.pdf%'", table,
                              fields.text, fields.attachments)),
            1);
}

TEST_F(MessageFiling, TwoCopiesInOneRequestGoOnOnce) {
  const std::string m = message("bob@example.com", "", "Twice", "<same@example.com>");
  const auto answer = filed(K::add_messages, {mail_file("1.eml", m), mail_file("2.eml", m)});
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(ids(answer[0].goes_on), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(ids(answer[1].already_on), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(rows(), 1);
}

TEST_F(MessageFiling, AnUnreadableFileIsRefusedAloneAndNoMatchIsNoRefusal) {
  const auto answer = filed(
      K::add_messages, {mail_file("empty.eml", "  \r\n"), mail_file("ok.eml", message("bob@example.com", "", "Fine")),
                        mail_file("stranger.eml", message("who@else.org", "", "Nobody"))});
  ASSERT_EQ(answer.size(), 3u);
  ASSERT_TRUE(answer[0].refused);
  EXPECT_NE(debug_text(*answer[0].refused).find("mail.empty"), std::string::npos) << debug_text(*answer[0].refused);
  EXPECT_EQ(answer[0].subject, "");
  EXPECT_FALSE(answer[1].refused);
  EXPECT_EQ(ids(answer[1].goes_on), (std::vector<std::int64_t>{2}));
  EXPECT_FALSE(answer[2].refused);
  EXPECT_TRUE(answer[2].goes_on.empty() && answer[2].already_on.empty());
  EXPECT_EQ(rows(), 1);
}

TEST_F(MessageFiling, RequestLimitsAndTheChosenRecord) {
  std::vector<MessageFile> many(501, mail_file("x.eml", ""));
  auto too_many = file(K::read_messages, many);
  ASSERT_FALSE(too_many);
  EXPECT_NE(debug_text(too_many.error()).find("messages.tooMany"), std::string::npos);
  many.pop_back();
  EXPECT_EQ(filed(K::read_messages, many).size(), 500u);
  EXPECT_TRUE(filed(K::add_messages, {}).empty());

  // Onto a chosen record, whatever the addresses say.
  const auto chosen = filed(K::add_messages, {mail_file("c.eml", message("who@else.org", "", "Chosen"))}, 1);
  EXPECT_EQ(ids(chosen.at(0).goes_on), (std::vector<std::int64_t>{1}));
  // The clerk's role does not show Bob: his record is not there for them, even without files.
  auto hidden = file(K::add_messages, {}, 2, t::clerk_caller);
  ASSERT_FALSE(hidden);
  EXPECT_NE(debug_text(hidden.error()).find("messages.noRecord"), std::string::npos) << debug_text(hidden.error());
  auto gone = file(K::read_messages, {}, 99);
  ASSERT_FALSE(gone);
  EXPECT_NE(debug_text(gone.error()).find("messages.noRecord"), std::string::npos);
}

TEST_F(MessageFiling, AHiddenAddressFieldRefusesMatchingButNotAChosenRecord) {
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE _sys_permissions SET field_access = '{\"code\":\"hidden\"}' WHERE role_id = 4 AND table_ident = 't_people'"));
  auto refused =
      file(K::read_messages, {mail_file("a.eml", message("ann@example.com", "", "x"))}, std::nullopt, t::clerk_caller);
  ASSERT_FALSE(refused);
  EXPECT_NE(debug_text(refused.error()).find("messages.addressesHidden"), std::string::npos)
      << debug_text(refused.error());
  const auto chosen =
      filed(K::read_messages, {mail_file("a.eml", message("ann@example.com", "", "x"))}, 1, t::clerk_caller);
  EXPECT_EQ(ids(chosen.at(0).goes_on), (std::vector<std::int64_t>{1}));
}

TEST_F(MessageFiling, TheOtherCallerSeesOnlyRecordsInsideTheirFilter) {
  const auto answer = filed(K::read_messages, {mail_file("a.eml", message("ann@example.com", "bob@example.com", "x"))},
                            std::nullopt, t::clerk_caller);
  EXPECT_EQ(ids(answer.at(0).goes_on), (std::vector<std::int64_t>{1}));
}

}  // namespace message_filing_test
}  // namespace velk::core::engine
