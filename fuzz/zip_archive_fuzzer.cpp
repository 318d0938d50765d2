// ZIP archives: the member tree, every folder listed, every member opened and read to its
// end, and seeks within members.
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
    if (child.isDirectory) {
      if (depth < 32 && archive.ChangeDirectory(child.name)) {
        Walk(archive, depth + 1, readMembers);
        KORVO_CHECK(kTarget, archive.ChangeDirectory(u".."));
      }
    } else if (readMembers) {
      if (auto member = archive.OpenMember(child.name, kBlock)) fuzz::WalkStream(*member, kTarget);
    }
  }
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
