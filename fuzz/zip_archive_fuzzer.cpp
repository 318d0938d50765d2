// ZIP archives: the member tree, every folder listed and entered, the paths of all members,
// every member opened and read to its end, and seeks within members.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "memory_file.h"
#include "sources/zip_archive.h"
#include "stream_walk.h"
#include "text/code_page.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "zip_archive";
constexpr uint32_t kBlock = 8192;  // the smallest block: the most block boundaries

void Walk(ZipArchive& archive, int depth, bool readMembers) {
  struct Child {
    std::u16string name;
    bool isDirectory;
  };
  std::vector<Child> children;
  archive.StartListing();
  std::u16string name;
  bool isDirectory = false;
  uint64_t size = 0;
  while (archive.NextEntry(name, isDirectory, size)) children.push_back({name, isDirectory});
  for (const Child& child : children) {
    // A name is one name: it never leads to the root, the parent or through another folder.
    KORVO_CHECK(kTarget, !child.name.empty() && child.name != u"." && child.name != u".." &&
                             child.name.find(u'/') == std::u16string::npos);
    if (child.isDirectory) {
      // Every folder a listing shows can be entered.
      KORVO_CHECK(kTarget, archive.ChangeDirectory(child.name));
      if (depth < 32) Walk(archive, depth + 1, readMembers);
      KORVO_CHECK(kTarget, archive.ChangeDirectory(u".."));
    } else {
      uint64_t size = 0;
      KORVO_CHECK(kTarget, archive.MemberSize(child.name, size));
      if (!readMembers) continue;
      auto member = archive.OpenMember(child.name, kBlock);
      // A member is refused only when it is too long for a stream.
      KORVO_CHECK(kTarget, (member != nullptr) == (size <= kLongestStream));
      if (member) fuzz::WalkStream(*member, kTarget);
    }
  }
}

// The members of the whole tree, counted by entering each folder by its name (which the walk
// above has shown leads there), without recursion: folders may nest thousands deep.
uint64_t CountMembers(ZipArchive& archive) {
  struct Folder {
    std::vector<std::u16string> folders;
    size_t next = 0;
  };
  uint64_t count = 0;
  auto list = [&] {
    Folder folder;
    archive.StartListing();
    std::u16string name;
    bool isDirectory = false;
    uint64_t size = 0;
    while (archive.NextEntry(name, isDirectory, size)) {
      if (isDirectory) {
        folder.folders.push_back(name);
      } else {
        ++count;
      }
    }
    return folder;
  };
  if (!archive.ChangeDirectory(u"/")) return UINT64_MAX;
  std::vector<Folder> folders{list()};
  while (!folders.empty()) {
    Folder& folder = folders.back();
    if (folder.next == folder.folders.size()) {
      folders.pop_back();
      if (!folders.empty() && !archive.ChangeDirectory(u"..")) return UINT64_MAX;
      continue;
    }
    if (!archive.ChangeDirectory(folder.folders[folder.next++])) return UINT64_MAX;
    folders.push_back(list());
  }
  return count;
}

}  // namespace

KORVO_FUZZ_TARGET(zip_archive) {
  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(data, size);
  {
    ZipArchive archive(input.Open(), kZipNamesByHost);
    if (archive.ReadDirectory()) {
      std::u16string single;
      archive.SingleMemberName(single);
      Walk(archive, 0, true);
      std::vector<std::u16string> paths;
      archive.MemberPaths(paths);
      KORVO_CHECK(kTarget, paths.size() == CountMembers(archive));
      archive.ChangeDirectory(u"/");
      archive.ChangeDirectory(u"/no/such/folder");
      archive.OpenMember(u"", kBlock);
    }
  }
  // Names read in a code page of the user's choice instead of the archive's.
  ZipArchive archive(input.Open(), DefaultCodePage());
  if (archive.ReadDirectory()) {
    std::u16string single;
    archive.SingleMemberName(single);
    Walk(archive, 0, false);
  }
}
