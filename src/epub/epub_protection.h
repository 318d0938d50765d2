#pragma once
// Whether an EPUB book can be read: META-INF/encryption.xml lists the members that are
// encrypted and by what. Fonts obfuscated after the IDPF's or Adobe's scheme are no
// protection (the reader does without the book's fonts); anything else that covers a
// document of the spine (Adobe ADEPT, Readium LCP, Apple FairPlay, Kobo, an algorithm nobody
// knows) is DRM. Licence files (rights.xml, license.lcpl, sinf.xml) without an encryption
// list are left over from protection that was taken off: they decide nothing.
#include <string>
#include <vector>

#include "epub/epub_package.h"
#include "epub/xml_reader.h"

namespace korvo {

class EpubArchive;

struct EpubEncryptedMember {
  std::u16string path;
  std::u16string algorithm;
};

XmlOutcome ReadEncryption(const std::string& bytes, const EpubArchive& archive,
                          std::vector<EpubEncryptedMember>* members);
// What the encrypted members mean for the book whose spine is in `package`.
EpubProtection JudgeProtection(const std::vector<EpubEncryptedMember>& members, const EpubPackage& package);

}  // namespace korvo
