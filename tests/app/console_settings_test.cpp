// --set and --get against stores that refuse to be written.
#include <gtest/gtest.h>

#include <string>

#include "app/console_modes.h"
#include "platform/registry.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::FaultyDisk;
using testing::TempRegistry;
using testing::WriteLock;

// Runs a console mode inside the test process and returns its exit status. The captures end before
// the return, so out and err hold the text of this one call and overwrite that of the call before.
int RunMode(int (*mode)(const ConsoleOptions&), const std::string& store, std::vector<std::string> arguments,
        std::string* out, std::string* err) {
  ConsoleOptions options;
  options.registryPath = store;
  options.arguments = std::move(arguments);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = mode(options);
  *out = ::testing::internal::GetCapturedStdout();
  *err = ::testing::internal::GetCapturedStderr();
  return status;
}

TEST(ConsoleSettings, ASettingTheStoreRefusesIsReportedWithItsReason) {
  TempRegistry store;
  std::string out, err;
  ASSERT_EQ(RunMode(RunSet, store.Path(), {"Parameters", "Columns", "2"}, &out, &err), 0) << err;
  // Kept short so that the refused writes below give up quickly.
  TheRegistry().SetBusyTimeout(10);
  {
    WriteLock other(store.Path());  // another process holds the store past the busy timeout
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(RunMode(RunSet, store.Path(), {"Parameters", "Columns", "3"}, &out, &err), 1);
    EXPECT_EQ(err, "Can't write setting Parameters Columns: database is locked\n");
    // A text value is refused in the same words as a number.
    EXPECT_EQ(RunMode(RunSet, store.Path(), {"Parameters", "FontFace", "Serif"}, &out, &err), 1);
    EXPECT_EQ(err, "Can't write setting Parameters FontFace: database is locked\n");
  }
  // The first write still stands: the refused 3 left no trace.
  EXPECT_EQ(RunMode(RunGet, store.Path(), {"Parameters", "Columns"}, &out, &err), 0);
  EXPECT_EQ(out, "2\n");

  // A store that can only be read still answers --get, and refuses --set.
  TheRegistry().Close();
  // The store was closed just before, so the next mode has to open it again with these faults in
  // force.
  FaultyDisk disk;
  disk.Set(FaultyDisk::kReadOnlyFiles | FaultyDisk::kNoNewFiles);
  EXPECT_EQ(RunMode(RunGet, store.Path(), {"Parameters", "Columns"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "2\n");
  EXPECT_EQ(RunMode(RunSet, store.Path(), {"Parameters", "Columns", "4"}, &out, &err), 1);
  // Just the beginning is compared, as the reason in the brackets is left open.
  EXPECT_EQ(err.find("Can't write setting Parameters Columns: the store can only be read ("), 0u) << err;
  TheRegistry().Close();
}

}  // namespace
}  // namespace korvo
