// Where the single-instance lock and socket live, and what they are named after.
#include "app/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempDir;

// Sets the variables for the life of the test and puts back what was there.
class Environment {
 public:
  // Runs even when an ASSERT leaves the test early, so the changed variables do not leak into
  // later tests. A variable that did not exist is removed again instead of being set to an empty
  // text.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value.first) {
        setenv(name.c_str(), value.second.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Only the first call for a name records the old value. A second Set of XDG_CACHE_HOME in the
  // same test would otherwise save the test's own value as the one to restore. A null value
  // removes the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The old text is copied into a string at once, because the pointer from getenv may no
      // longer be valid after setenv or unsetenv.
      saved_[name] = {old != nullptr, old ? old : ""};
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // The flag tells a variable that was set to an empty text from one that was not set at all.
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

bool OwnedAndPrivate(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link to a good folder fails the directory test.
  // The mode must be exactly 0700.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

TEST(SingleInstance, WithoutARuntimeFolderTheUsersOwnCacheFolderServes) {
  TempDir dir;
  Environment env;
  // With both variables gone, the search has only $HOME/.cache left to turn to.
  env.Set("XDG_RUNTIME_DIR", nullptr);
  env.Set("XDG_CACHE_HOME", nullptr);
  const std::string home = dir.Path() + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  env.Set("HOME", home.c_str());

  // Made when missing, mode 0700 and the user's.
  EXPECT_EQ(SingleInstance::RuntimeFolder(), home + "/.cache/korvo");
  EXPECT_TRUE(OwnedAndPrivate(home + "/.cache/korvo"));
  // One of the user's that others could enter is shut to them first.
  ASSERT_EQ(chmod((home + "/.cache/korvo").c_str(), 0755), 0);
  EXPECT_EQ(SingleInstance::RuntimeFolder(), home + "/.cache/korvo");
  EXPECT_TRUE(OwnedAndPrivate(home + "/.cache/korvo"));
  // $XDG_CACHE_HOME names the cache folder; a runtime folder of the user's own comes first.
  env.Set("XDG_CACHE_HOME", (dir.Path() + "/cache").c_str());
  // Neither the cache folder nor korvo inside it existed before this call, so both levels are made
  // on demand.
  EXPECT_EQ(SingleInstance::RuntimeFolder(), dir.Path() + "/cache/korvo");
  EXPECT_TRUE(OwnedAndPrivate(dir.Path() + "/cache/korvo"));
  const std::string runtime = dir.Path() + "/runtime";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  env.Set("XDG_RUNTIME_DIR", runtime.c_str());
  // The runtime folder is used as it is, while the cache folder gets a korvo folder inside it.
  EXPECT_EQ(SingleInstance::RuntimeFolder(), runtime);
  SingleInstance instance("/usr/bin/korvo-reader", "/home/u/.config/korvo/registry.sqlite3");
  // The compared prefix includes the slash, so a sibling such as "runtime2" would not pass for a
  // path inside the folder.
  EXPECT_EQ(instance.LockPath().compare(0, runtime.size() + 1, runtime + "/"), 0) << instance.LockPath();
  EXPECT_EQ(instance.SocketPath().compare(0, runtime.size() + 1, runtime + "/"), 0) << instance.SocketPath();
  // A runtime folder others may enter is passed over.
  ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
  // The two kinds of folder are treated differently: an open korvo cache folder was closed to mode
  // 0700 above, but an open runtime folder is left alone and the next choice is taken.
  EXPECT_EQ(SingleInstance::RuntimeFolder(), dir.Path() + "/cache/korvo");
}

TEST(SingleInstance, AFolderAnotherUserMadeIsNeverUsed) {
  if (getuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
  TempDir dir;
  Environment env;
  env.Set("XDG_RUNTIME_DIR", nullptr);
  env.Set("XDG_CACHE_HOME", (dir.Path() + "/cache").c_str());
  ASSERT_EQ(mkdir((dir.Path() + "/cache").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir.Path() + "/cache/korvo").c_str(), 0700), 0);
  // The mode is already 0700, so the owner is the only thing that can rule this folder out.
  ASSERT_EQ(chown((dir.Path() + "/cache/korvo").c_str(), 65534, 65534), 0);
  // The answer is an empty path. The search does not go on to $HOME/.cache once $XDG_CACHE_HOME
  // has named a folder.
  EXPECT_EQ(SingleInstance::RuntimeFolder(), "");
}

TEST(SingleInstance, WithoutAnyPrivateFolderTheLockStillKeepsASecondWindowOff) {
  TempDir dir;
  Environment env;
  env.Set("XDG_RUNTIME_DIR", nullptr);
  env.Set("XDG_CACHE_HOME", nullptr);
  env.Set("HOME", "/dev/null");  // no folder can be made in it, not even by root
  ASSERT_EQ(SingleInstance::RuntimeFolder(), "");
  const std::string store = dir.Path() + "/registry.sqlite3";
  // This object has to live to the end of the test, because the checks below depend on it still
  // holding the lock.
  SingleInstance first("/usr/bin/korvo-reader", store);
  EXPECT_TRUE(first.SocketPath().empty());
  ASSERT_FALSE(first.LockPath().empty());
  EXPECT_EQ(first.LockPath().compare(0, dir.Path().size() + 1, dir.Path() + "/"), 0) << "beside the store";
  ASSERT_EQ(first.HandOverToFirst(u"/books/a.txt", 0), SingleInstance::Start::First);
  {
    SingleInstance second("/usr/bin/korvo-reader", store);
    // The lock turns away a second object even within one process. Without a socket the second
    // start cannot pass its book on, so it only reports that another one runs.
    EXPECT_EQ(second.HandOverToFirst(u"/books/b.txt", 0), SingleInstance::Start::OtherRuns);
  }
  // Another store is another lock.
  SingleInstance elsewhere("/usr/bin/korvo-reader", dir.Path() + "/other.sqlite3");
  EXPECT_EQ(elsewhere.HandOverToFirst(u"", 0), SingleInstance::Start::First);
}

TEST(SingleInstance, NamedFromTheProgramAndTheStore) {
  TempDir dir;
  Environment env;
  env.Set("XDG_RUNTIME_DIR", dir.Path().c_str());
  // The folder has to be private to be accepted as the runtime folder; otherwise the names would
  // be placed somewhere else.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
  const SingleInstance a("/usr/bin/korvo-reader", "/home/u/one.sqlite3");
  const SingleInstance sameStore("/usr/bin/korvo-reader", "/home/u/one.sqlite3");
  const SingleInstance otherStore("/usr/bin/korvo-reader", "/home/u/two.sqlite3");
  // The file name is the same and only the folder differs, so the whole program path must go into
  // the name.
  const SingleInstance otherProgram("/opt/korvo-reader", "/home/u/one.sqlite3");
  EXPECT_EQ(a.LockPath(), sameStore.LockPath());
  EXPECT_EQ(a.SocketPath(), sameStore.SocketPath());
  EXPECT_NE(a.LockPath(), otherStore.LockPath());
  EXPECT_NE(a.SocketPath(), otherStore.SocketPath());
  EXPECT_NE(a.LockPath(), otherProgram.LockPath());
}

}  // namespace
}  // namespace korvo
