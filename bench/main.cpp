#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "generated_books.h"

// "korvo_bench --write-fiction-book PATH MEGABYTES" keeps a copy of the generated book, for
// whole-process comparisons with other programs on the same file.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-fiction-book") == 0) {
    const size_t megabytes = std::strtoul(argv[3], nullptr, 10);
    std::error_code error;
    std::filesystem::copy_file(korvo::bench::RussianFictionBookFile(megabytes), argv[2],
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) std::fprintf(stderr, "%s: %s\n", argv[2], error.message().c_str());
    return error ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
