// The compound-file reader program's side: libgsf opens the file it was handed as descriptor 3
// and answers with the file's tree and the streams asked for (compound_answer.hpp). libgsf leaks
// and misreads on damaged files, so it runs only there, started afresh for each file by
// CompoundFile, within the limits its parent sets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/mail/compound/compound_answer.hpp"
#include "core/namespaces.hpp"

namespace velk::core::mail {

// The reader program's name, beside the program that asks it.
inline constexpr const char* compound_reader_name = "velk-read-compound";

// The streams wanted, by path, matched ignoring ASCII case as the format compares names ("*" asks
// for every stream); each sent up to `most_each` bytes, and the file refused as too large when
// what would be sent passes `most_total`.
struct CompoundQuestion {
  std::uint64_t most_total = 0;
  std::uint64_t most_each = 0;
  std::vector<std::string> paths;
};
inline constexpr const char* every_stream = "*";

// The question as the program's arguments, and back; none when they are not a question.
std::vector<std::string> question_arguments(const CompoundQuestion& question);

// The answer the reader gives for the file's bytes. The program's whole work, so it can be tried
// on bytes without starting a program.
std::string compound_answer_for(std::span<const std::uint8_t> bytes, const CompoundQuestion& question);
// The same built in `out`, each stream read straight into its room there, so the program holds the
// file and the streams asked for once each.
void compound_answer_into(std::span<const std::uint8_t> bytes, const CompoundQuestion& question,
                          CompoundAnswerWriter& out);

// The reader program's main: 0 when its answer was written whole.
int run_compound_reader(int argc, char** argv);

}  // namespace velk::core::mail
