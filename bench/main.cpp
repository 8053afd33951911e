// The one benchmark program: its first word names the suite to run, the rest goes to that suite
// (Google Benchmark's own flags, --velk_small, --velk_records=N, or sharing_load's).
//
//   velk_bench read --benchmark_filter=engine/first_page
//   velk_bench sharing_load --desks 8 --seconds 30
//
// The suites share one program, so their sources compile in batches over the engine's headers; each
// suite still makes its own data only when it runs.
#include <cstdio>
#include <string_view>

namespace access_import_bench {
int run(int argc, char** argv);
}
namespace collation_bench {
int run(int argc, char** argv);
}
namespace commit_bench {
int run(int argc, char** argv);
}
namespace crosstab_bench {
int run(int argc, char** argv);
}
namespace design_bench {
int run(int argc, char** argv);
}
namespace engine_bench {
int run(int argc, char** argv);
}
namespace export_bench {
int run(int argc, char** argv);
}
namespace find_bench {
int run(int argc, char** argv);
}
namespace id_page_bench {
int run(int argc, char** argv);
}
namespace import_bench {
int run(int argc, char** argv);
}
namespace json_bench {
int run(int argc, char** argv);
}
namespace mail_filing_bench {
int run(int argc, char** argv);
}
namespace numbering_bench {
int run(int argc, char** argv);
}
namespace older_desk_bench {
int run(int argc, char** argv);
}
namespace read_bench {
int run(int argc, char** argv);
}
namespace report_bench {
int run(int argc, char** argv);
}
namespace schema_bench {
int run(int argc, char** argv);
}
namespace sharing_load {
int run(int argc, char** argv);
}
namespace sharing_ping_bench {
int run(int argc, char** argv);
}
namespace sight_bench {
int run(int argc, char** argv);
}
namespace sign_in_bench {
int run(int argc, char** argv);
}
namespace snapshot_bench {
int run(int argc, char** argv);
}
namespace sqlite_baseline_bench {
int run(int argc, char** argv);
}
namespace stranding_bench {
int run(int argc, char** argv);
}
namespace upload_bench {
int run(int argc, char** argv);
}
namespace window_road_bench {
int run(int argc, char** argv);
}

namespace {

struct Suite {
  std::string_view name;
  int (*run)(int argc, char** argv);
};

constexpr Suite suites[] = {
    {"access_import", access_import_bench::run},
    {"collation", collation_bench::run},
    {"commit", commit_bench::run},
    {"crosstab", crosstab_bench::run},
    {"design", design_bench::run},
    {"engine", engine_bench::run},
    {"export", export_bench::run},
    {"find", find_bench::run},
    {"id_page", id_page_bench::run},
    {"import", import_bench::run},
    {"json", json_bench::run},
    {"mail_filing", mail_filing_bench::run},
    {"numbering", numbering_bench::run},
    {"older_desk", older_desk_bench::run},
    {"read", read_bench::run},
    {"report", report_bench::run},
    {"schema", schema_bench::run},
    {"sharing_load", sharing_load::run},
    {"sharing_ping", sharing_ping_bench::run},
    {"sight", sight_bench::run},
    {"sign_in", sign_in_bench::run},
    {"snapshot", snapshot_bench::run},
    {"sqlite_baseline", sqlite_baseline_bench::run},
    {"stranding", stranding_bench::run},
    {"upload", upload_bench::run},
    {"window_road", window_road_bench::run},
};

int usage(std::FILE* to) {
  std::fputs("usage: velk_bench <suite> [flags of the suite]\nsuites:", to);
  for (const Suite& suite : suites) std::fprintf(to, " %.*s", static_cast<int>(suite.name.size()), suite.name.data());
  std::fputs("\n", to);
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  const std::string_view asked = argv[1];
  if (asked == "--list" || asked == "--help") return usage(stdout);
  for (const Suite& suite : suites) {
    // The suite sees its own name where a program sees its own, and its flags after it.
    if (suite.name == asked) return suite.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "velk_bench: no suite named '%.*s'\n", static_cast<int>(asked.size()), asked.data());
  return usage(stderr);
}
