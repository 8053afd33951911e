// The remembered pairings' text in the Secret Service, through libsecret's synchronous calls.
#include "app/sharing/secret_store.hpp"

#include <libsecret/secret.h>

namespace velk::app {
namespace {

const SecretSchema* velkora_schema() {
  static const SecretSchema schema = {
      "org.velkora.Pairings",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error && error->message ? error->message : "the credential store did not answer"; }
};

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string entry) : entry_(std::move(entry)) {}

  velk::Expected<std::optional<std::string>, CredentialFault> read() override {
    ErrorHolder e;
    gchar* found = secret_password_lookup_sync(velkora_schema(), nullptr, &e.error, "service", "Velkora", "entry",
                                               entry_.c_str(), nullptr);
    if (e.error) return std::unexpected(CredentialFault{CredentialFault::Kind::unavailable, e.text()});
    if (!found) return std::optional<std::string>{};
    std::string text(found);
    secret_password_free(found);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
      return std::unexpected(CredentialFault{CredentialFault::Kind::unreadable, "the entry is not valid text"});
    return std::optional<std::string>(std::move(text));
  }

  velk::Expected<void, std::string> write(std::string_view text) override { return store(entry_, text); }

  velk::Expected<void, std::string> set_aside(std::string_view text) override {
    return store(entry_ + "-unreadable", text);
  }

 private:
  velk::Expected<void, std::string> store(const std::string& entry, std::string_view text) {
    const std::string value(text);
    const std::string label = "Velkora " + entry;
    ErrorHolder e;
    const gboolean ok =
        secret_password_store_sync(velkora_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &e.error, "service", "Velkora", "entry", entry.c_str(), nullptr);
    if (!ok || e.error) return std::unexpected(e.text());
    return {};
  }

  std::string entry_;
};

}  // namespace

std::shared_ptr<CredentialStore> secret_service_store(std::string entry) {
  return std::make_shared<SecretServiceStore>(std::move(entry));
}

}  // namespace velk::app
