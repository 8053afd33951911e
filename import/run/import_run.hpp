// Checking and carrying out an import through a CommandTarget.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/access/caller.hpp"
#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/request/command_target.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

// Where a run's notes on what it left behind go (the window's journal).
using ImportNote = std::function<void(std::string_view)>;

// The preview of a file with its proposed plan.
ImportResult<ImportPreview> preview_import(const std::filesystem::path& path, const ReadOptions& options);

ImportResult<ImportCheck> check_import_in_database(CommandTarget& target, const core::access::Caller& caller,
                                                   const std::filesystem::path& path, const ReadOptions& options,
                                                   const ImportPlan& plan);

ImportResult<ImportOutcome> import_into_database(CommandTarget& target, const core::access::Caller& caller,
                                                 const std::filesystem::path& path, const ReadOptions& options,
                                                 const ImportPlan& plan, const ImportNote& note = {});

}  // namespace velk::import
