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

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kZip64EndRecordSize = 56;
constexpr uint32_t kZip64LocatorSize = 20;
// The archive comment has a 16-bit length, so the end record starts at most 65535 + 22 = 65557
// bytes before the end of the file.
constexpr uint32_t kLongestComment = 0xFFFF;

// A 32-bit size or offset of this value is given in full by the ZIP64 extra field.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;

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

uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// Gives the fields that hold kZip64Marker their 64-bit values from the ZIP64 extra field, which
// lists them in the order given. A central header lists only the fields that overflowed; a
// local header always lists both sizes.
void ReadZip64Fields(const uint8_t* extra, uint32_t length, uint64_t* const* fields, int count, bool local) {
  for (uint32_t at = 0; at + 4 <= length;) {
    const uint16_t id = Le16(extra + at);
    const uint32_t size = std::min<uint32_t>(Le16(extra + at + 2), length - at - 4);
    const uint8_t* data = extra + at + 4;
    at += 4 + size;
    if (id != kZip64ExtraId) continue;
    const bool all = local && size >= 8u * count;
    uint32_t taken = 0;
    for (int i = 0; i < count; ++i) {
      if (!all && *fields[i] != kZip64Marker) continue;
      if (taken + 8 > size) break;
      if (*fields[i] == kZip64Marker) *fields[i] = Le64(data + taken);
      taken += 8;
    }
    return;
  }
}

// Member names stay undecoded until the whole list is read: each byte is widened to one unit.
std::u16string Widen(const char* bytes, size_t n) {
  // Going through unsigned char keeps byte 0xE0 at U+00E0 instead of sign-extending it to 0xFFE0,
  // so DecodeNames can narrow every unit back to the same byte.
  std::u16string text(n, u'\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

bool IsAscii(const uint8_t* bytes, uint32_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b < 0x80; });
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

ZipArchive::~ZipArchive() = default;

// Archives may nest directories thousands deep, and the tree may be let go of because memory ran
// out: the descendants are taken apart leaf by leaf, without recursion and without allocating.
ZipArchive::Node::~Node() {
  Node* node = this;
  for (;;) {
    if (!node->children.empty()) {
      auto first = node->children.begin();
      Node* child = first->second.release();
      node->children.erase(first);
      if (child) {
        child->parent = node;
        node = child;
      }
      continue;
    }
    if (node == this) return;
    Node* up = node->parent;
    delete node;  // childless by now
    node = up;
  }
}

bool ZipArchive::ReadDirectory() {
  root.reset(new Node);
  root->isDirectory = true;
  currentDirectory = root.get();
  listing_ = nullptr;
  centralLoaded_ = false;
  central_.clear();
  if (!file) return false;

  const uint64_t fileLength = file->Length();
  uint64_t offset = 0;
  std::string name;
  for (;;) {
    file->Seek(static_cast<int64_t>(offset));
    uint8_t h[kLocalHeaderSize];
    const uint32_t got = file->Read(h, sizeof h);
    if (got < 4) return false;
    const uint32_t signature = Le32(h);
    // An archive of no members is its end record alone.
    if (offset == 0 && (signature == kEndSignature || signature == kZip64EndSignature)) return IsEmptyArchive();
    if (got < sizeof h) return false;
    if (signature == kCentralSignature) {
      DecodeNames(h[5]);  // the high byte of "version made by"
      return true;
    }
    if (signature != kLocalSignature) return false;
    const uint16_t flags = Le16(h + 6);
    const uint16_t method = Le16(h + 8);
    uint64_t compressedSize = Le32(h + 18);
    uint64_t uncompressedSize = Le32(h + 22);
    const uint16_t nameLength = Le16(h + 26);
    const uint16_t extraLength = Le16(h + 28);
    if (nameLength == 0) return false;
    const uint64_t dataOffset = offset + kLocalHeaderSize + nameLength + extraLength;
    if (dataOffset > fileLength) return false;
    if (!(flags & kSizesFollowData) && (compressedSize == kZip64Marker || uncompressedSize == kZip64Marker)) {
      std::vector<uint8_t> extra(extraLength);
      file->Seek(static_cast<int64_t>(offset + kLocalHeaderSize + nameLength));
      if (file->Read(extra.data(), extraLength) < extraLength) return false;
      // A local header's ZIP64 field holds both sizes, whichever of them overflowed.
      uint64_t* sizes[] = {&uncompressedSize, &compressedSize};
      ReadZip64Fields(extra.data(), extraLength, sizes, 2, true);
    }
    if (flags & kSizesFollowData) {
      // The local sizes are zero and a descriptor of 12 to 24 bytes follows the data:
      // the central directory knows the sizes and where the next member starts.
      if (!LoadCentralDirectory()) return false;
      auto found = std::lower_bound(central_.begin(), central_.end(), offset,
                                    [](const CentralEntry& e, uint64_t o) { return e.localOffset < o; });
      if (found == central_.end() || found->localOffset != offset) return false;
      compressedSize = found->compressedSize;
      uncompressedSize = found->uncompressedSize;
    }
    if (compressedSize > fileLength - dataOffset) return false;
    uint64_t next = dataOffset + compressedSize;
    if (flags & kSizesFollowData) {
      auto after = std::upper_bound(central_.begin(), central_.end(), offset,
                                    [](uint64_t o, const CentralEntry& e) { return o < e.localOffset; });
      next = after != central_.end() ? after->localOffset : centralOffset_;
      if (next < dataOffset + compressedSize) return false;
    }

    if ((method != kStored && method != kDeflated) || (flags & kEncrypted)) {
      offset = next;  // left out of the list; the rest of the archive still works
      continue;
    }
    name.resize(nameLength);
    file->Seek(static_cast<int64_t>(offset + kLocalHeaderSize));
    if (file->Read(&name[0], nameLength) < nameLength) return false;
    if (name.back() != '/') {
      // A stored member is as long as the bytes it occupies, whatever its header claims.
      const bool stored = method == kStored;
      if (!FileMember(name, (flags & kUtf8Name) != 0, dataOffset,
                      stored ? -1 : static_cast<int64_t>(compressedSize),
                      stored ? std::min(compressedSize, uncompressedSize) : uncompressedSize))
        return false;
    }
    // Directory entries add nothing: directories come from the members' paths.
    offset = next;
  }
}

bool ZipArchive::IsEmptyArchive() {
  uint8_t record[kZip64EndRecordSize];
  file->Seek(0);
  const uint32_t got = file->Read(record, sizeof record);
  if (Le32(record) == kEndSignature) return got >= kEndRecordSize && Le16(record + 10) == 0;
  return got == sizeof record && Le64(record + 32) == 0;
}

bool ZipArchive::FileMember(const std::string& name, bool utf8, uint64_t dataOffset, int64_t compressedSize,
                            uint64_t uncompressedSize) {
  std::vector<std::u16string> components;
  for (size_t from = 0; from < name.size();) {
    size_t slash = name.find('/', from);
    if (slash == std::string::npos) slash = name.size();
    // "." and ".." mean here and the parent, as in any path (never above the root): a folder
    // named ".." could be listed but never entered.
    const std::string component = name.substr(from, slash - from);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(Widen(component.data(), component.size()));
    }
    from = slash + 1;
  }
  if (components.empty()) return false;
  // A node joins the tree only once it is made, so running out of memory leaves no empty slot.
  Node* directory = root.get();
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    auto found = directory->children.find(components[i]);
    if (found == directory->children.end()) {
      auto node = std::make_unique<Node>();
      node->parent = directory;
      node->isDirectory = true;
      found = directory->children.emplace(components[i], std::move(node)).first;
    } else if (!found->second->isDirectory) {
      return false;
    }
    found->second->utf8Name = found->second->utf8Name || utf8;
    directory = found->second.get();
  }
  if (directory->children.count(components.back())) return false;
  auto node = std::make_unique<Node>();
  node->parent = directory;
  node->utf8Name = utf8;
  node->dataOffset = dataOffset;
  node->compressedSize = compressedSize;
  node->uncompressedSize = uncompressedSize;
  directory->children.emplace(components.back(), std::move(node));
  return true;
}

bool ZipArchive::LoadCentralDirectory() {
  if (centralLoaded_) return centralUsable_;
  centralLoaded_ = true;
  centralUsable_ = false;
  const uint64_t fileLength = file->Length();
  const uint64_t tailLength = std::min<uint64_t>(fileLength, kLongestComment + kEndRecordSize);
  if (tailLength < kEndRecordSize) return false;
  std::vector<uint8_t> tail(tailLength);
  const uint64_t tailStart = fileLength - tailLength;
  file->Seek(static_cast<int64_t>(tailStart));
  if (file->Read(tail.data(), static_cast<uint32_t>(tailLength)) < tailLength) return false;

  int64_t end = -1;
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
  uint64_t size = Le32(record + 12);
  uint64_t start = Le32(record + 16);
  uint64_t limit = endOffset;
  if (endOffset >= kZip64LocatorSize + kZip64EndRecordSize) {
    // A ZIP64 archive says where its directory is in a record of its own, found through the
    // locator just before the end record.
    uint8_t locator[kZip64LocatorSize];
    file->Seek(static_cast<int64_t>(endOffset - kZip64LocatorSize));
    if (file->Read(locator, sizeof locator) == sizeof locator && Le32(locator) == kZip64LocatorSignature) {
      const uint64_t at = Le64(locator + 8);
      uint8_t zip64[kZip64EndRecordSize];
      if (at <= endOffset - kZip64LocatorSize - kZip64EndRecordSize) {
        file->Seek(static_cast<int64_t>(at));
        if (file->Read(zip64, sizeof zip64) == sizeof zip64 && Le32(zip64) == kZip64EndSignature) {
          size = Le64(zip64 + 40);
          start = Le64(zip64 + 48);
          limit = at;
        }
      }
    }
  }
  if (start > limit || size > limit - start) return false;
  centralOffset_ = start;

  std::vector<CentralEntry> entries;
  std::vector<uint8_t> extra;
  for (uint64_t at = start; at + kCentralHeaderSize <= start + size;) {
    uint8_t h[kCentralHeaderSize];
    file->Seek(static_cast<int64_t>(at));
    if (file->Read(h, sizeof h) < sizeof h || Le32(h) != kCentralSignature) break;
    CentralEntry entry{Le32(h + 42), Le32(h + 20), Le32(h + 24)};
    const uint16_t nameLength = Le16(h + 28);
    const uint16_t extraLength = Le16(h + 30);
    if (entry.localOffset == kZip64Marker || entry.compressedSize == kZip64Marker ||
        entry.uncompressedSize == kZip64Marker) {
      extra.resize(extraLength);
      file->Seek(static_cast<int64_t>(at + kCentralHeaderSize + nameLength));
      if (file->Read(extra.data(), extraLength) < extraLength) break;
      uint64_t* fields[] = {&entry.uncompressedSize, &entry.compressedSize, &entry.localOffset};
      ReadZip64Fields(extra.data(), extraLength, fields, 3, false);
    }
    entries.push_back(entry);
    at += kCentralHeaderSize + nameLength + extraLength + Le16(h + 32);
  }
  std::sort(entries.begin(), entries.end(),
            [](const CentralEntry& a, const CentralEntry& b) { return a.localOffset < b.localOffset; });
  central_ = std::move(entries);
  centralUsable_ = true;
  return true;
}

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
      std::string bytes(key.size(), '\0');
      for (size_t i = 0; i < key.size(); ++i) bytes[i] = static_cast<char>(key[i]);
      const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
      const uint32_t n = static_cast<uint32_t>(bytes.size());
      // Info-ZIP on Linux and many other tools write UTF-8 names without the flag; a name in
      // a single-byte code page is rarely well-formed UTF-8 with multi-byte letters in it. A
      // name flagged as UTF-8 that is not (an overlong "/", a lone lead byte) is read as the
      // names without the flag are.
      const bool multiByte = IsMultiByteUtf8(b, n);
      const bool utf8 = child.second->utf8Name ? multiByte || IsAscii(b, n) : chosen < 0 && multiByte;
      const int use = utf8 && utf8Page >= 0 ? utf8Page : page;
      std::u16string text = key;
      if (use >= 0) {
        SharedArray<char16_t> units = DecodeToText(use, b, n);
        text.assign(units.Data() ? units.Data() : u"", units.Count());
        // A name must stay one name: left empty, ".", ".." or holding a "/", it would be
        // listed but lead somewhere else when entered.
        if (text.empty() || text == u"." || text == u".." || text.find(u'/') != std::u16string::npos) text = key;
      }
      decoded[text] = std::move(child.second);  // two names that decode alike: the later one stays
    }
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

std::unique_ptr<ZipMemberStream> ZipArchive::OpenMember(const std::u16string& name, uint32_t blockSize) const {
  auto found = currentDirectory->children.find(name);
  if (found == currentDirectory->children.end() || found->second->isDirectory) return nullptr;
  const Node& member = *found->second;
  // Shown cut short, the member would look whole.
  if (member.uncompressedSize > kLongestStream) return nullptr;
  return std::unique_ptr<ZipMemberStream>(new ZipMemberStream(file, member.dataOffset, member.compressedSize,
                                                              member.uncompressedSize, blockSize));
}

bool ZipArchive::MemberSize(const std::u16string& name, uint64_t& size) const {
  auto found = currentDirectory->children.find(name);
  if (found == currentDirectory->children.end() || found->second->isDirectory) return false;
  size = found->second->uncompressedSize;
  return true;
}

void ZipArchive::MemberPaths(std::vector<std::u16string>& paths) const {
  // The walk follows the tree's own links rather than names, so each directory is entered
  // once whatever it is called; and without recursion, as directories nest thousands deep.
  struct Step {
    const Node* directory;
    std::map<std::u16string, std::unique_ptr<Node>>::const_iterator next;
    size_t prefixLength;  // of the path of the directory above
  };
  std::u16string prefix;
  std::vector<Step> steps{{root.get(), root->children.begin(), 0}};
  while (!steps.empty()) {
    Step& step = steps.back();
    if (step.next == step.directory->children.end()) {
      prefix.resize(step.prefixLength);
      steps.pop_back();
      continue;
    }
    const auto& [name, node] = *step.next++;
    if (!node->isDirectory) {
      paths.push_back(prefix + name);
      continue;
    }
    const size_t above = prefix.size();
    prefix += name + u'/';
    steps.push_back({node.get(), node->children.begin(), above});
  }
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
