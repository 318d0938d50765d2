/*
 * Finds a directory closed to group and others, trying the runtime variable first and then a
 * folder under the cache directory, which it creates. A variable counts only when it holds an
 * absolute path. Candidates are judged with lstat, so a symbolic link is refused even if it leads
 * to a suitable folder.
 */
#include "app/runtime_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace korvo {

namespace {

bool PrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  // Mode 0750 leaves 050 after the mask and fails; 0700 leaves 0.
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && *pw->pw_dir == '/' ? pw->pw_dir : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/' && PrivateFolder(runtime)) return runtime;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string home = HomeFolder();
  const std::string base = cache && *cache == '/' ? cache : home.empty() ? std::string() : home + "/.cache";
  if (base.empty()) return std::string();
  const std::string folder = base + "/korvo";
  // Results are ignored because mkdir also fails on an existing folder; the lstat below decides.
  mkdir(base.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  // Only a folder of the user's own will do; if others may enter it, they are shut out first.
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::string();
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::string();
  return PrivateFolder(folder) ? folder : std::string();
}

}  // namespace korvo
