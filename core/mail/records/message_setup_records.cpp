// The stored definition of a message table's set-up.
#include "core/mail/records/message_setup_records.hpp"

namespace velk::core::mail {

StoredMessageTable stored_message_table(const MessageTable& t, std::map<std::string, std::string> names,
                                        std::optional<JoinedFields> joined) {
  return StoredMessageTable{t.table,     t.customers,      t.relationship,    t.fields,
                            t.addresses, t.label,          t.keeps_originals, std::nullopt,
                            {},          std::move(names), std::move(joined)};
}

json::Result<StoredMessageTable> read_stored_message_table(std::string_view text) {
  // An array is no stored definition: only the object form is read here.
  json::TextReader rd(text);
  StoredMessageTable out;
  bool read = json::read_fields(json::TextRoad{&rd}, out, json::desc_of<StoredMessageTable>.members,
                                json::Expect{"struct ", "StoredMessageTable"}, false);
  if (!read || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(json::msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

}  // namespace velk::core::mail
