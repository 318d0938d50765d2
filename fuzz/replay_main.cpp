// The replay driver of the regular test run: the fuzz targets' own functions, linked without
// libFuzzer, fed every kept input of a target, so that a regression shows without clang.
//   korvo_fuzz_replay TARGET FOLDER...
// A crash, a hang that the test's timeout catches or a broken promise fails it; an input that
// reads is only counted.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace korvo::fuzz {

namespace {
std::map<std::string, TargetFunction>& Targets() {
  static std::map<std::string, TargetFunction> targets;
  return targets;
}
}  // namespace

bool RegisterTarget(const char* name, TargetFunction function) {
  Targets()[name] = function;
  return true;
}

}  // namespace korvo::fuzz

int main(int argc, char** argv) {
  using korvo::fuzz::Targets;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET FOLDER...\ntargets:", argv[0]);
    for (const auto& [name, function] : Targets()) std::fprintf(stderr, " %s", name.c_str());
    std::fputc('\n', stderr);
    return 2;
  }
  const auto target = Targets().find(argv[1]);
  if (target == Targets().end()) {
    std::fprintf(stderr, "no fuzz target '%s'\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    if (error) {
      std::fprintf(stderr, "can't read folder '%s': %s\n", argv[i], error.message().c_str());
      return 1;
    }
  }
  // A folder that lost its inputs would otherwise pass without replaying anything.
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs for '%s'\n", argv[1]);
    return 1;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const std::filesystem::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "can't read '%s'\n", path.c_str());
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Named before it runs: a crash leaves this line as the last one.
    std::fprintf(stderr, "%s\n", path.c_str());
    target->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%s: %zu inputs replayed\n", argv[1], inputs.size());
  return 0;
}
