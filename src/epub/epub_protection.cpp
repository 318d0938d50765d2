#include "epub/epub_protection.h"

#include <unordered_set>

#include "epub/epub_archive.h"
#include "platform/utf.h"

namespace korvo {

namespace {

constexpr size_t kMostMembers = 100000;
constexpr char16_t kIdpfObfuscation[] = u"http://www.idpf.org/2008/embedding";
constexpr char16_t kAdobeObfuscation[] = u"http://ns.adobe.com/pdf/enc#RC";

// Each EncryptedData names its algorithm in an EncryptionMethod of its own and the member in
// a CipherReference; what its KeyInfo holds (the key's own encryption) is not the member's.
class EncryptionHandler : public XmlHandler {
 public:
  struct Data {
    std::string algorithm;
    std::vector<std::string> uris;
  };

  void Restart() override { *this = EncryptionHandler(); }

  void Start(const char* name, const char** attributes) override {
    ++depth_;
    if (data_ == 0) {
      if (SameName(name, "EncryptedData") && read.size() < kMostMembers) {
        data_ = depth_;
        read.emplace_back();
      }
      return;
    }
    if (key_ > 0) return;
    if (SameName(name, "KeyInfo")) {
      key_ = depth_;
    } else if (SameName(name, "EncryptionMethod") && depth_ == data_ + 1) {
      const char* algorithm = XmlAttribute(attributes, "Algorithm");
      if (algorithm) read.back().algorithm = CollapseSpaces(algorithm);
    } else if (SameName(name, "CipherReference")) {
      const char* uri = XmlAttribute(attributes, "URI");
      if (uri && read.back().uris.size() < kMostMembers) read.back().uris.push_back(uri);
    }
  }

  void End(const char*) override {
    if (key_ == depth_) key_ = 0;
    if (data_ == depth_) data_ = 0;
    --depth_;
  }

  std::vector<Data> read;

 private:
  size_t depth_ = 0;
  size_t data_ = 0;  // the depth of the open EncryptedData
  size_t key_ = 0;   // the depth of its open KeyInfo
};

}  // namespace

XmlOutcome ReadEncryption(const std::string& bytes, const EpubArchive& archive,
                          std::vector<EpubEncryptedMember>* members) {
  EncryptionHandler handler;
  const XmlOutcome outcome = ReadXml(bytes, handler);
  members->clear();
  for (const EncryptionHandler::Data& data : handler.read) {
    for (const std::string& uri : data.uris) {
      // The references are relative to the root of the archive, not to META-INF.
      const EpubTarget target = archive.Locate(std::u16string(), uri);
      if (target.external || target.path.empty() || members->size() >= kMostMembers) continue;
      members->push_back(EpubEncryptedMember{target.path, FromUtf8(data.algorithm)});
    }
  }
  return outcome;
}

EpubProtection JudgeProtection(const std::vector<EpubEncryptedMember>& members, const EpubPackage& package) {
  std::unordered_set<std::u16string> spine;
  for (const EpubSpineItem& s : package.spine) spine.insert(package.manifest[s.item].path);
  EpubProtection protection;
  for (const EpubEncryptedMember& m : members) {
    if (m.algorithm == kIdpfObfuscation || m.algorithm == kAdobeObfuscation) {
      ++protection.obfuscatedResources;
    } else if (spine.count(m.path)) {
      if (!protection.protectedBook) protection.algorithm = m.algorithm;
      protection.protectedBook = true;
      ++protection.encryptedDocuments;
    }
  }
  return protection;
}

}  // namespace korvo
