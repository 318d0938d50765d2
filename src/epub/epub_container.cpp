/*
 * Picks the package path out of the container XML in one pass, holding one candidate with the
 * right media type and one fallback; the typed one wins wherever it stands.
 */
#include "epub/epub_container.h"

#include <cctype>

namespace korvo {

namespace {

constexpr char kPackageType[] = "application/oebps-package+xml";

bool EndsWithOpf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".opf";
}

class ContainerHandler : public XmlHandler {
 public:
  // Drops both candidates, so nothing found before a restart survives it.
  void Restart() override { *this = ContainerHandler(); }

  void Start(const char* name, const char** attributes) override {
    // The first typed rootfile settles the choice, and later ones are ignored.
    if (!typed.empty() || !SameName(name, "rootfile")) return;
    const char* fullPath = XmlAttribute(attributes, "full-path");
    if (!fullPath || CollapseSpaces(fullPath).empty()) return;
    const char* mediaType = XmlAttribute(attributes, "media-type");
    if (mediaType && CollapseSpaces(mediaType) == kPackageType) {
      typed = fullPath;
    } else if (untyped.empty() && (!mediaType || EndsWithOpf(CollapseSpaces(fullPath)))) {
      // A rootfile without its media type, or with a wrong one, that still names a package.
      untyped = fullPath;
    }
  }

  std::string typed, untyped;
};

}  // namespace

// The path is set whatever the outcome, so one found before a failure is still handed over.
XmlOutcome ReadContainer(const std::string& bytes, std::string* packagePath) {
  ContainerHandler handler;
  const XmlOutcome outcome = ReadXml(bytes, handler);
  *packagePath = !handler.typed.empty() ? handler.typed : handler.untyped;
  return outcome;
}

}  // namespace korvo
