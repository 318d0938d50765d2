/*
 * Turns a ZIP archive into a tree of directories and hands out streams that read or inflate one
 * member each. The tree comes from a walk over the local headers, which consults the central
 * directory only for members whose sizes follow their data; names are filed as raw bytes and
 * decoded together once the walk is over. Reading the directory therefore has to come before
 * moving, listing or opening. The archive and its streams share one file and its position, so a
 * stream seeks before each read. A listing holds an iterator into the tree, so it ends when the
 * tree is rebuilt or the current directory changes.
 */
#include "sources/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/utf.h"
#include "text/code_page.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

// Signatures as Le32 returns them: the file bytes 50 4B 03 04 (hex) come out as 0x04034B50.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
// Sizes of the fixed parts only. Names, extra fields and comments follow them, with lengths given
// in the fixed part.
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndRecordSize = 22;
// The archive comment has a 16-bit length, so the end record starts at most 65535 + 22 = 65557
// bytes before the end of the file.
constexpr uint32_t kLongestComment = 0xFFFF;

// Bits of the flag word at offset 6 of a local header.
constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kSizesFollowData = 0x0008;
constexpr uint16_t kUtf8Name = 0x0800;

// Packed input is read, and unpacked output made, in pieces of at least these sizes.
constexpr uint32_t kInputBufferSize = 64 * 1024;
constexpr uint32_t kInflateAhead = 256 * 1024;

// Values of the method field; ReadDirectory passes over members packed in any other way.
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// Hosts whose names are taken as Windows Cyrillic and as KOI8-R; all others as DOS Cyrillic.
constexpr uint8_t kHostWindowsCyrillic = 11;
constexpr uint8_t kHostKoi8 = 5;
constexpr uint32_t kUtf8CodePage = 65001;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Built byte by byte, so neither alignment nor the host's byte order matters. The casts come
// before the shifts because p[3] << 24 done as an int would overflow for bytes from 0x80 up.
uint32_t Le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Member names stay undecoded until the whole list is read: each byte is widened to one unit.
std::u16string Widen(const char* bytes, size_t n) {
  // Going through unsigned char keeps byte 0xE0 at U+00E0 instead of sign-extending it to 0xFFE0,
  // so DecodeNames can narrow every unit back to the same byte.
  std::u16string text(n, u'\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

// Returns an index into the code page list, not a code page id. If the list lacks the page, the
// default page is used.
int HostNameCodePage(uint8_t hostSystem) {
  int page = FindCodePageByName(hostSystem == kHostWindowsCyrillic ? u"windows-1251"
                                : hostSystem == kHostKoi8          ? u"koi8-r"
                                                                   : u"cp866");
  return page < 0 ? DefaultCodePage() : page;
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<File> f, int32_t nameCodePage)
    : file(std::move(f)), nameCodePage_(nameCodePage), root(new Node) {
  // An empty root exists from the start, so moving and listing work on an empty tree even before
  // ReadDirectory is called.
  root->isDirectory = true;
  currentDirectory = root.get();
}

ZipArchive::~ZipArchive() { DestroyTree(std::move(root)); }

// Archives may nest directories thousands deep; the tree is taken apart without recursion.
void ZipArchive::DestroyTree(std::unique_ptr<Node> node) {
  // Children are moved out before their parent is freed, so each node dies childless and its
  // destructor has nothing to recurse into. A null node is accepted; DecodeNames passes empty
  // slots.
  std::vector<std::unique_ptr<Node>> pending;
  if (node) pending.push_back(std::move(node));
  while (!pending.empty()) {
    std::unique_ptr<Node> n = std::move(pending.back());
    pending.pop_back();
    for (auto& child : n->children) pending.push_back(std::move(child.second));
    n->children.clear();
  }
}

// Walks from header to header, each one giving the offset of the next, and succeeds only on
// reaching the first central directory record. After a false return the tree may hold the members
// filed so far, still under undecoded names.
bool ZipArchive::ReadDirectory() {
  DestroyTree(std::move(root));
  root.reset(new Node);
  root->isDirectory = true;
  currentDirectory = root.get();
  // The old tree is gone, so a listing over it must not continue, and the cached central directory
  // has to be read again.
  listing_ = nullptr;
  centralLoaded_ = false;
  central_.clear();
  if (!file) return false;

  const uint64_t fileLength = file->Length();
  uint64_t offset = 0;
  std::string name;
  for (;;) {
    // Needed on every turn: the name read and LoadCentralDirectory both move the file position.
    file->Seek(static_cast<int64_t>(offset));
    uint8_t h[kLocalHeaderSize];
    if (file->Read(h, sizeof h) < sizeof h) return false;
    const uint32_t signature = Le32(h);
    if (signature == kCentralSignature) {
      DecodeNames(h[5]);  // the high byte of "version made by"
      return true;
    }
    if (signature != kLocalSignature) return false;
    const uint16_t flags = Le16(h + 6);
    const uint16_t method = Le16(h + 8);
    uint32_t compressedSize = Le32(h + 18);
    uint32_t uncompressedSize = Le32(h + 22);
    const uint16_t nameLength = Le16(h + 26);
    const uint16_t extraLength = Le16(h + 28);
    // An empty name fails the archive, which also lets name.back() below rely on at least one
    // byte.
    if (nameLength == 0) return false;
    // Summed in 64 bits, as offset is, so that adding the 32-bit sizes below cannot wrap before
    // the comparison with the file length.
    const uint64_t dataOffset = offset + kLocalHeaderSize + nameLength + extraLength;
    uint64_t next = dataOffset + compressedSize;
    if (flags & kSizesFollowData) {
      // The local sizes are zero and a descriptor of 12 to 24 bytes follows the data:
      // the central directory knows the sizes and where the next member starts.
      if (!LoadCentralDirectory()) return false;
      // The central entries are sorted by local offset, so the one for this header is found by
      // binary search. A member the central directory does not list cannot be sized, and the
      // reading fails.
      auto found = std::lower_bound(central_.begin(), central_.end(), offset,
                                    [](const CentralEntry& e, uint64_t o) { return e.localOffset < o; });
      if (found == central_.end() || found->localOffset != offset) return false;
      compressedSize = found->compressedSize;
      uncompressedSize = found->uncompressedSize;
      // The next member starts at the first greater offset, or the central directory follows. With
      // local headers at 0 and 500 and the central directory at 900, the member at 0 gives next =
      // 500 and the one at 500 gives 900. This steps over the descriptor without parsing it.
      auto after = std::upper_bound(central_.begin(), central_.end(), offset,
                                    [](uint64_t o, const CentralEntry& e) { return o < e.localOffset; });
      next = after != central_.end() ? after->localOffset : centralOffset_;
      // The data must end before the next header begins; otherwise the two directories contradict
      // each other.
      if (next < dataOffset + compressedSize) return false;
    }
    // Checked before the skip below, so even a member left out of the list must lie within the
    // file.
    if (dataOffset + compressedSize > fileLength) return false;

    if ((method != kStored && method != kDeflated) || (flags & kEncrypted)) {
      offset = next;  // left out of the list; the rest of the archive still works
      continue;
    }
    name.resize(nameLength);
    // The central directory may have been loaded since the header was read, which leaves the file
    // position elsewhere.
    file->Seek(static_cast<int64_t>(offset + kLocalHeaderSize));
    if (file->Read(&name[0], nameLength) < nameLength) return false;
    if (name.back() != '/') {
      // A stored member is as long as the bytes it occupies, whatever its header claims.
      const bool stored = method == kStored;
      if (!FileMember(name, (flags & kUtf8Name) != 0, dataOffset, stored ? -1 : int64_t{compressedSize},
                      stored ? std::min(compressedSize, uncompressedSize) : uncompressedSize))
        return false;
    }
    // Directory entries add nothing: directories come from the members' paths.
    offset = next;
  }
}

// Files one member under its path, creating directories on the way. It returns false, and so fails
// the whole archive, when the path comes to nothing, when the name is already taken, or when a
// member stands where a directory is needed.
bool ZipArchive::FileMember(const std::string& name, bool utf8, uint64_t dataOffset, int64_t compressedSize,
                            uint32_t uncompressedSize) {
  std::vector<std::u16string> components;
  for (size_t from = 0; from < name.size();) {
    size_t slash = name.find('/', from);
    if (slash == std::string::npos) slash = name.size();
    // "." and ".." mean here and the parent, as in any path (never above the root): a folder
    // named ".." could be listed but never entered.
    const std::string component = name.substr(from, slash - from);
    // "a/../b" becomes just "b", and a leading ".." is dropped because there is nothing to remove.
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(Widen(component.data(), component.size()));
    }
    from = slash + 1;
  }
  if (components.empty()) return false;
  Node* directory = root.get();
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    // operator[] leaves a null slot for a new name; it is filled at once, so no null child stays
    // in the tree.
    auto& slot = directory->children[components[i]];
    if (!slot) {
      slot.reset(new Node);
      slot->parent = directory;
      slot->isDirectory = true;
    } else if (!slot->isDirectory) {
      return false;
    }
    // Once one member's path marks this directory name as UTF-8, later unmarked members do not
    // clear it.
    slot->utf8Name = slot->utf8Name || utf8;
    directory = slot.get();
  }
  auto& slot = directory->children[components.back()];
  if (slot) return false;
  slot.reset(new Node);
  slot->parent = directory;
  slot->utf8Name = utf8;
  slot->dataOffset = dataOffset;
  slot->compressedSize = compressedSize;
  slot->uncompressedSize = uncompressedSize;
  return true;
}

// Loads the size entries on first need and remembers the outcome, failure included, so an archive
// with many such members searches for the end record once.
bool ZipArchive::LoadCentralDirectory() {
  if (centralLoaded_) return centralUsable_;
  centralLoaded_ = true;
  centralUsable_ = false;
  const uint64_t fileLength = file->Length();
  // The end record is looked for only in the stretch where the longest comment could put it.
  const uint64_t tailLength = std::min<uint64_t>(fileLength, kLongestComment + kEndRecordSize);
  if (tailLength < kEndRecordSize) return false;
  std::vector<uint8_t> tail(tailLength);
  const uint64_t tailStart = fileLength - tailLength;
  file->Seek(static_cast<int64_t>(tailStart));
  if (file->Read(tail.data(), static_cast<uint32_t>(tailLength)) < tailLength) return false;

  int64_t end = -1;
  // Scans backwards, so the match nearest the end of the file wins. The comment length must also
  // fit in what follows, which rules out signature bytes that merely occur in other data.
  for (int64_t i = static_cast<int64_t>(tailLength - kEndRecordSize); i >= 0; --i) {
    const uint8_t* p = &tail[i];
    if (Le32(p) == kEndSignature && static_cast<uint64_t>(i) + kEndRecordSize + Le16(p + 20) <= tailLength) {
      end = i;
      break;
    }
  }
  if (end < 0) return false;
  const uint8_t* record = &tail[end];
  const uint64_t endOffset = tailStart + end;
  const uint64_t size = Le32(record + 12);
  const uint64_t start = Le32(record + 16);
  // The central directory has to end at or before its end record.
  if (start + size > endOffset) return false;
  centralOffset_ = start;

  std::vector<CentralEntry> entries;
  // Each record is 46 bytes plus its name, extra field and comment: lengths of 10, 0 and 4 move on
  // by 60. A short read or wrong signature ends the loop but keeps the entries gathered so far.
  for (uint64_t at = start; at + kCentralHeaderSize <= start + size;) {
    uint8_t h[kCentralHeaderSize];
    file->Seek(static_cast<int64_t>(at));
    if (file->Read(h, sizeof h) < sizeof h || Le32(h) != kCentralSignature) break;
    entries.push_back(CentralEntry{Le32(h + 42), Le32(h + 20), Le32(h + 24)});
    at += kCentralHeaderSize + Le16(h + 28) + Le16(h + 30) + Le16(h + 32);
  }
  // Central records need not be in file order, while ReadDirectory's binary searches need
  // ascending local offsets.
  std::sort(entries.begin(), entries.end(),
            [](const CentralEntry& a, const CentralEntry& b) { return a.localOffset < b.localOffset; });
  central_ = std::move(entries);
  centralUsable_ = true;
  return true;
}

// Runs after the walk because the host system is known only from the central record that ends it.
// Each directory's map is rebuilt under decoded keys; the nodes themselves do not move in memory,
// so parent pointers stay valid.
void ZipArchive::DecodeNames(uint8_t hostSystem) {
  const int chosen = nameCodePage_;
  const int page = chosen >= 0 ? chosen : HostNameCodePage(hostSystem);
  const int utf8Page = FindCodePage(kUtf8CodePage);
  // Directories are rebuilt top-down and only the survivors of a directory are visited next,
  // so a subtree dropped for a clashing name is never touched again.
  std::vector<Node*> pending{root.get()};
  while (!pending.empty()) {
    Node* directory = pending.back();
    pending.pop_back();
    std::map<std::u16string, std::unique_ptr<Node>> decoded;
    for (auto& child : directory->children) {
      const std::u16string& key = child.first;
      // Undoes Widen: each unit holds one original byte.
      std::string bytes(key.size(), '\0');
      for (size_t i = 0; i < key.size(); ++i) bytes[i] = static_cast<char>(key[i]);
      // Info-ZIP on Linux and many other tools write UTF-8 names without the flag; a name in
      // a single-byte code page is rarely well-formed UTF-8 with multi-byte letters in it.
      const bool utf8 = child.second->utf8Name ||
                        (chosen < 0 && IsMultiByteUtf8(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                       static_cast<uint32_t>(bytes.size())));
      // The UTF-8 flag counts even when a code page was chosen, whereas guessing from the bytes is
      // done only when none was. With no usable page, the widened bytes remain as the name.
      const int use = utf8 && utf8Page >= 0 ? utf8Page : page;
      std::u16string text = key;
      if (use >= 0) {
        SharedArray<char16_t> units =
            DecodeToText(use, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        text.assign(units.Data() ? units.Data() : u"", units.Count());
        // Broken bytes decode to nothing: a name left empty, "." or ".." could not be entered.
        if (text.empty() || text == u"." || text == u"..") text = key;
      }
      auto& slot = decoded[text];
      DestroyTree(std::move(slot));  // two names that decode alike: the later one stays
      slot = std::move(child.second);
    }
    // Replaced before the subdirectories are queued, so pending takes its pointers from the new
    // map and not from emptied slots.
    directory->children = std::move(decoded);
    for (auto& child : directory->children)
      if (child.second->isDirectory) pending.push_back(child.second.get());
  }
}

// Walks on a local pointer and stores it only at the end, so a failure part way leaves the current
// directory and any listing untouched. An empty path succeeds and stays in place; "/" goes to the
// root, whose null parent makes ".." fail there.
bool ZipArchive::ChangeDirectory(const std::u16string& path) {
  Node* directory = !path.empty() && path[0] == u'/' ? root.get() : currentDirectory;
  for (size_t from = 0; from <= path.size();) {
    size_t slash = path.find(u'/', from);
    if (slash == std::u16string::npos) slash = path.size();
    std::u16string component = path.substr(from, slash - from);
    from = slash + 1;
    if (component.empty()) continue;
    if (component == u"..") {
      if (!directory->parent) return false;
      directory = directory->parent;
      continue;
    }
    auto found = directory->children.find(component);
    if (found == directory->children.end() || !found->second->isDirectory) return false;
    directory = found->second.get();
  }
  currentDirectory = directory;
  listing_ = nullptr;
  return true;
}

// The name is matched exactly, as one child and not as a path. The stream receives a share of the
// file and copies of the offsets, so it does not depend on the tree.
std::unique_ptr<ZipMemberStream> ZipArchive::OpenMember(const std::u16string& name, uint32_t blockSize) const {
  auto found = currentDirectory->children.find(name);
  if (found == currentDirectory->children.end() || found->second->isDirectory) return nullptr;
  const Node& member = *found->second;
  return std::unique_ptr<ZipMemberStream>(new ZipMemberStream(file, member.dataOffset, member.compressedSize,
                                                              member.uncompressedSize, blockSize));
}

void ZipArchive::StartListing() {
  listing_ = currentDirectory;
  iterator = currentDirectory->children.begin();
}

bool ZipArchive::NextEntry(std::u16string& name, bool& isDirectory, uint64_t& size) {
  // Returns false without an active listing too, for example after ChangeDirectory has ended it.
  if (!listing_ || iterator == listing_->children.end()) return false;
  name = iterator->first;
  isDirectory = iterator->second->isDirectory;
  size = isDirectory ? 0 : iterator->second->uncompressedSize;
  ++iterator;
  return true;
}

bool ZipArchive::SingleMemberName(std::u16string& name) {
  if (root->children.size() != 1 || root->children.begin()->second->isDirectory) return false;
  name = root->children.begin()->first;
  return true;
}

void ZipMemberStream::InflateEnd::operator()(z_stream_s* z) const {
  inflateEnd(z);
  delete z;
}

ZipMemberStream::ZipMemberStream(std::shared_ptr<File> file, uint64_t dataOffset, int64_t compressedSize,
                                 uint32_t uncompressedSize, uint32_t blockSize)
    : ByteStream(blockSize),
      file_(std::move(file)),
      dataOffset_(dataOffset),
      compressedSize_(compressedSize),
      uncompressedSize_(uncompressedSize) {
  // Stored members need neither buffers nor an inflater; a negative size marks them throughout
  // this class.
  if (compressedSize_ < 0) return;
  inputBuffer_.resize(std::max<uint32_t>(blockSize, kInputBufferSize));
  inflated_.resize(std::max<uint32_t>(blockSize, kInflateAhead));
  // The value-initialised z_stream has null allocator fields, which makes zlib use its own. Until
  // inflateInit2 succeeds a plain unique_ptr owns it, so on failure inflateEnd is not run on a
  // state that was never set up.
  auto z = std::make_unique<z_stream>();
  // Negative window bits select raw deflate data, since ZIP members carry no zlib header.
  if (inflateInit2(z.get(), -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  inflater_.reset(z.release());
  inputOffset_ = dataOffset_;
  inputLeft_ = static_cast<uint64_t>(compressedSize_);
}

ZipMemberStream::~ZipMemberStream() = default;

void ZipMemberStream::Rewind() {
  // At position 0 nothing has been delivered, so whatever is already inflated still starts at the
  // member's first byte.
  if (position_ == 0) return;
  position_ = 0;
  if (compressedSize_ >= 0) {
    inflateReset(inflater_.get());
    // Packed bytes left in the buffer belong to a later place in the data and have to be dropped
    // along with the inflated ones.
    inflater_->next_in = nullptr;
    inflater_->avail_in = 0;
    inputOffset_ = dataOffset_;
    inputLeft_ = static_cast<uint64_t>(compressedSize_);
    inflatedBegin_ = inflatedEnd_ = 0;
  }
}

// Deflated data can only be read forwards. From position 131072, a target of 196608 inflates and
// discards 65536 bytes, while a target of 65536 restarts the member and discards the first 65536.
void ZipMemberStream::Seek(uint32_t p) {
  p &= BlockMask();
  if (p >= uncompressedSize_) {
    // The inflater is not moved here. Any later target inside the member is below this position,
    // so it goes through Rewind and the two agree again.
    position_ = uncompressedSize_;
    return;
  }
  if (p == 0) {
    Rewind();
    return;
  }
  if (compressedSize_ < 0) {
    position_ = p;
    return;
  }
  if (p == position_) return;
  if (p < position_) Rewind();
  TakeInflated(nullptr, p - position_);
}

uint32_t ZipMemberStream::ReadBlock(uint8_t* buffer) {
  if (position_ >= uncompressedSize_) return 0;
  // A member never yields more than its header promised, even if its data goes on.
  const uint32_t room = std::min(BlockSize(), uncompressedSize_ - position_);
  if (compressedSize_ >= 0) return TakeInflated(buffer, room);
  file_->Seek(static_cast<int64_t>(dataOffset_ + position_));
  const uint32_t produced = file_->Read(buffer, room);
  position_ += produced;
  return produced;
}

// Position advances by what was really produced, so a member whose data ends early gives a short
// count, and then 0.
uint32_t ZipMemberStream::TakeInflated(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    if (inflatedBegin_ == inflatedEnd_ && Refill() == 0) break;
    const uint32_t n = std::min(count - done, inflatedEnd_ - inflatedBegin_);
    if (out) std::memcpy(out + done, inflated_.data() + inflatedBegin_, n);
    inflatedBegin_ += n;
    done += n;
  }
  position_ += done;
  return done;
}

// Called once the previous stretch is used up, since it overwrites inflated_ from the start. It
// fills the buffer as far as input allows; bytes produced before damage or the end are still
// delivered.
uint32_t ZipMemberStream::Refill() {
  z_stream* z = inflater_.get();
  z->next_out = inflated_.data();
  z->avail_out = static_cast<uInt>(inflated_.size());
  while (z->avail_out > 0) {
    if (z->avail_in == 0 && inputLeft_ > 0) {
      // Input stops at the member's end, so a broken stream cannot run on into the next member.
      const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(inputBuffer_.size(), inputLeft_));
      file_->Seek(static_cast<int64_t>(inputOffset_));
      const uint32_t got = file_->Read(inputBuffer_.data(), want);
      inputOffset_ += got;
      // A short read is taken as the end of the packed data, so reading is not tried again.
      inputLeft_ = got < want ? 0 : inputLeft_ - got;
      z->next_in = inputBuffer_.data();
      z->avail_in = got;
    }
    // Z_OK means progress was made; anything else (the end, damage, input used up) stops.
    if (inflate(z, Z_SYNC_FLUSH) != Z_OK) break;
  }
  inflatedBegin_ = 0;
  inflatedEnd_ = static_cast<uint32_t>(inflated_.size()) - z->avail_out;
  return inflatedEnd_;
}

void ZipMemberStream::Describe(std::u16string& text) {
  // A zero size also takes this branch, which avoids dividing by it. Otherwise 250 packed bytes
  // for 1000 unpacked show as 0.25.
  if (compressedSize_ < 0 || uncompressedSize_ < 1) {
    text = u"ZIP, stored";
  } else {
    text = FormatText("ZIP, deflated (%.2f)", static_cast<double>(compressedSize_) / uncompressedSize_);
  }
}

}  // namespace korvo
