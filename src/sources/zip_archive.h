#pragma once
// A ZIP archive: its member list as a tree of directories that callers move through (the
// opener, the open-file dialog), from which the streams of its members are opened. Stored
// members are read straight from the file; deflated ones are inflated block by block, so a
// member costs one input buffer and the caller's block whatever its size.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "sources/byte_stream.h"

struct z_stream_s;

namespace korvo {

// The code page number that lets each archive decide how its names are decoded.
constexpr int32_t kZipNamesByHost = -1;

// The bytes of one member. It shares the archive's file, so it may outlive the archive.
class ZipMemberStream : public ByteStream {
 public:
  ~ZipMemberStream() override;
  ZipMemberStream(const ZipMemberStream&) = delete;
  ZipMemberStream& operator=(const ZipMemberStream&) = delete;

  uint32_t Length() override { return uncompressedSize_; }
  uint32_t ReadBlock(uint8_t* buffer) override;
  void Seek(uint32_t position) override;
  void Describe(std::u16string& text) override;

 private:
  friend class ZipArchive;
  struct InflateEnd {
    void operator()(z_stream_s* z) const;
  };

  // `compressedSize` is -1 for a stored member.
  ZipMemberStream(std::shared_ptr<File> file, uint64_t dataOffset, int64_t compressedSize, uint32_t uncompressedSize,
                  uint32_t blockSize);
  void Rewind();
  // Inflates the next stretch of the member into inflated_; 0 once its data is used up or broken.
  uint32_t Refill();
  // Moves position forward by up to count bytes, copying them to out unless it is null.
  uint32_t TakeInflated(uint8_t* out, uint32_t count);

  std::shared_ptr<File> file_;
  uint64_t dataOffset_;
  int64_t compressedSize_;
  uint32_t uncompressedSize_;
  std::unique_ptr<z_stream_s, InflateEnd> inflater_;  // deflated members only
  std::vector<uint8_t> inputBuffer_;
  uint32_t position_ = 0;

  uint64_t inputOffset_ = 0;  // file offset of the member's next unread packed byte
  uint64_t inputLeft_ = 0;    // packed bytes of the member not yet read
  // Inflated bytes not yet delivered, [inflatedBegin_, inflatedEnd_). Inflating in long
  // stretches rather than block by block spares zlib most of its window copying.
  std::vector<uint8_t> inflated_;
  uint32_t inflatedBegin_ = 0;
  uint32_t inflatedEnd_ = 0;
};

class ZipArchive {
 public:
  // `nameCodePage` is the code page member names are read in ("ZipEncoding"), or
  // kZipNamesByHost: then the system that wrote the archive decides, and names that are
  // UTF-8 are read as UTF-8.
  ZipArchive(std::unique_ptr<File> file, int32_t nameCodePage);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Builds the member tree by walking the local headers; false when the file is not a
  // usable archive.
  bool ReadDirectory();
  // "/a/b" starts at the root, "a/b" at the current directory, ".." is the parent. On
  // failure the current directory stays; on success a listing in progress ends.
  bool ChangeDirectory(const std::u16string& path);
  // The stream of the member of that name in the current directory, reading blocks of
  // `blockSize`; null when there is no such member, or when it is longer than a stream can
  // deliver (MemberSize tells which).
  std::unique_ptr<ZipMemberStream> OpenMember(const std::u16string& name, uint32_t blockSize) const;
  // The unpacked size of the member of that name in the current directory; false when there is
  // no such member.
  bool MemberSize(const std::u16string& name, uint64_t& size) const;
  // Every member of the archive as its path from the root ("novels/book.txt"), by name within
  // each directory.
  void MemberPaths(std::vector<std::u16string>& paths) const;

  // The children of the current directory, in the order of the tree (not sorted for show).
  void StartListing();
  bool NextEntry(std::u16string& name, bool& isDirectory, uint64_t& size);
  // True when the root holds exactly one child and it is a member.
  bool SingleMemberName(std::u16string& name);

 private:
  struct Node {
    Node() = default;
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node* parent = nullptr;
    bool isDirectory = false;
    bool utf8Name = false;  // some member filed under this name said its name is UTF-8
    std::map<std::u16string, std::unique_ptr<Node>> children;
    uint64_t dataOffset = 0;
    int64_t compressedSize = -1;  // -1 for a stored member
    uint64_t uncompressedSize = 0;
  };

  // What the central directory says of a member that keeps its sizes after its data.
  struct CentralEntry {
    uint64_t localOffset;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
  };

  bool IsEmptyArchive();
  bool LoadCentralDirectory();
  bool FileMember(const std::string& name, bool utf8, uint64_t dataOffset, int64_t compressedSize,
                  uint64_t uncompressedSize);
  void DecodeNames(uint8_t hostSystem);

  std::shared_ptr<File> file;
  int32_t nameCodePage_;
  std::unique_ptr<Node> root;
  Node* currentDirectory = nullptr;
  std::map<std::u16string, std::unique_ptr<Node>>::const_iterator iterator;
  const Node* listing_ = nullptr;  // the directory being listed; null when no listing is in progress

  bool centralLoaded_ = false;
  bool centralUsable_ = false;
  uint64_t centralOffset_ = 0;
  std::vector<CentralEntry> central_;  // sorted by local header offset
};

}  // namespace korvo
