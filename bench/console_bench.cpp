// The command-line modes as a person runs them, each a whole process from its start to its
// end, and the UTF-8 conversion --dump writes its text through.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generated_books.h"
#include "platform/utf.h"

namespace korvo::bench {
namespace {

std::string Program() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/') + 1) + "korvo-reader";  // built beside the bench
}

// Runs the program with its output thrown away; false unless it ends with status 0.
bool Run(std::vector<std::string> args) {
  static const std::string program = Program();
  const std::string registry = ScratchDir() + "/console-registry.sqlite3";
  args.insert(args.begin(), {program, "--registry", registry});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const bool started = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (started) waitpid(pid, &status, 0);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!Run(args)) {
      state.SkipWithError("the program failed");
      break;
    }
  }
}

// The text of the 5 MB book compare.sh sets beside pandoc.
void BM_ProcessDumpFictionBook5MB(benchmark::State& state) { RunEach(state, {"--dump", RussianFictionBookFile(5)}); }
BENCHMARK(BM_ProcessDumpFictionBook5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessDumpText1251_5MB(benchmark::State& state) { RunEach(state, {"--dump", RussianTextFile("cp1251", 5)}); }
BENCHMARK(BM_ProcessDumpText1251_5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its first page at 480x640, set beside mutool; and the sample book's, which is all start-up.
void BM_ProcessRenderFictionBook5MB(benchmark::State& state) {
  RunEach(state, {"--render", ScratchDir() + "/console-render.png", RussianFictionBookFile(5)});
}
BENCHMARK(BM_ProcessRenderFictionBook5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessRenderSample(benchmark::State& state) {
  const std::string program = Program();
  const std::string sample = program.substr(0, program.rfind('/', program.rfind('/') - 1) + 1) + "samples/guide.fb2";
  RunEach(state, {"--render", ScratchDir() + "/console-render.png", sample});
}
BENCHMARK(BM_ProcessRenderSample)->Unit(benchmark::kMillisecond)->UseRealTime();

// What --dump does to every paragraph of a book; Russian prose is mostly two-byte characters
// between ASCII spaces and punctuation.
void BM_EncodeUtf8Russian(benchmark::State& state) {
  static const std::u16string text = RussianText(4);
  std::string out(kUtf8PerUnit * text.size(), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeUtf8(text.data(), text.size(), out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_EncodeUtf8Russian)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvo::bench
