// Removing kept message files and bytes that no message table owns.
#include "core/mail/kept_originals_prune.hpp"

#include "core/mail/message_files.hpp"

namespace velk::core::mail {

velk::Expected<void, CoreError> prune_kept_originals(ChangeRun& run) {
  // Inside the run's transaction, so a drop that fails later takes the tidying back too.
  auto removed = tidy_message_files(run.db(), std::nullopt, {});
  if (!removed) return std::unexpected(removed.error());
  return {};
}

}  // namespace velk::core::mail
