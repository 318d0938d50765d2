/*
 * Reads an EPUB package document in two stages. While ReadXml runs, PackageHandler only collects
 * strings, since an element may refer to an id that comes later. Afterwards BuildMetadata chooses
 * among the collected metadata entries, and ReadPackageDocument resolves hrefs to manifest items
 * and turns ids into manifest indexes for the cover, the NCX and the spine. The manifest must be
 * complete before those lookups, and the navigation index must be known before the fallback that
 * makes a spine from the manifest.
 */
#include "epub/package_document.h"

#include <unordered_map>
#include <unordered_set>

#include "epub/epub_archive.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// More than any book has; a package that lists more is garbage, whose memory must not grow with it.
constexpr size_t kMostItems = 100000;
// Entries beyond these counts are dropped without a message. The text limits work together:
// kLongestField goes with each append to a field, kMostText with the one budget of the whole
// reading.
constexpr size_t kMostMetadata = 10000;
constexpr size_t kLongestField = 256 * 1024;
constexpr size_t kMostText = 4 << 20;

constexpr char16_t kNcxType[] = u"application/x-dtbncx+xml";

// A missing attribute reads as an empty one, so the code after this need not tell them apart.
std::string Value(const char** attributes, const char* name) {
  const char* value = XmlAttribute(attributes, name);
  return value ? value : "";
}

bool IsDocumentType(const std::u16string& mediaType, const std::u16string& path) {
  if (mediaType == u"application/xhtml+xml" || mediaType == u"text/html") return true;
  // The extension counts only when no media type is given: "text/css" on a file named a.html is
  // not a document.
  if (!mediaType.empty()) return false;
  const size_t dot = path.rfind(u'.');
  const std::u16string extension = dot == std::u16string::npos ? std::u16string() : path.substr(dot);
  return extension == u".xhtml" || extension == u".html" || extension == u".htm";
}

// What the document says, gathered as it stands; the package is built from it at the end.
class PackageHandler : public XmlHandler {
 public:
  // A Dublin Core element of the metadata, or an EPUB 3 "meta" that refines one.
  struct Entry {
    std::string element;  // "title", "creator", … or "meta"
    std::string id;
    std::string text;
    std::string role, fileAs, event;  // EPUB 2 attributes
    std::string property, refines;    // EPUB 3 "meta"
    std::string name, content;        // EPUB 2 "meta"
  };
  // The strings are as the document gives them, apart from collapsed spaces in id and mediaType;
  // href is not yet resolved.
  struct Item {
    std::string id, href, mediaType, properties;
  };
  struct Itemref {
    std::string idref;
    bool linear;
  };

  // A fresh handler drops what was gathered along with the depths and the text budget, so that a
  // reading begun again does not add to the first.
  void Restart() override { *this = PackageHandler(); }

  // The depth is raised before anything else, so that capture_ holds the depth End sees when the
  // same element closes. The sections are counted rather than flagged, so that one nested in
  // another of its name does not close it early.
  void Start(const char* name, const char** attributes) override {
    ++depth_;
    if (SameName(name, "package") && !packageSeen_) {
      packageSeen_ = true;
      version = Value(attributes, "version");
      uniqueIdentifier = CollapseSpaces(Value(attributes, "unique-identifier"));
    } else if (SameName(name, "metadata")) {
      ++metadata_;
    } else if (SameName(name, "manifest")) {
      ++manifest_;
    } else if (SameName(name, "spine")) {
      ++spine_;
      // Only the first spine gives the toc and the direction, but the itemrefs of a later one are
      // still collected.
      if (!spineSeen) {
        spineSeen = true;
        toc = CollapseSpaces(Value(attributes, "toc"));
        progression = CollapseSpaces(Value(attributes, "page-progression-direction"));
      }
    } else if (manifest_ > 0 && SameName(name, "item")) {
      if (items.size() < kMostItems)
        items.push_back(Item{CollapseSpaces(Value(attributes, "id")), Value(attributes, "href"),
                             CollapseSpaces(Value(attributes, "media-type")), Value(attributes, "properties")});
    } else if (spine_ > 0 && SameName(name, "itemref")) {
      const std::string linear = CollapseSpaces(Value(attributes, "linear"));
      // Anything but "no" counts as linear, a missing attribute included.
      if (itemrefs.size() < kMostItems)
        itemrefs.push_back(Itemref{CollapseSpaces(Value(attributes, "idref")), !SameName(linear.c_str(), "no")});
    } else if (metadata_ > 0 && capture_ == 0 && entries.size() < kMostMetadata) {
      static const char* const kElements[] = {"title", "creator", "contributor", "language", "identifier",
                                              "date", "publisher", "description", "meta"};
      // While one element is captured, no other opens an entry; the text of elements nested in it
      // joins its own. In a title "A <i>B</i>" both letters go to the title.
      for (const char* element : kElements) {
        if (!SameName(name, element)) continue;
        Entry entry;
        entry.element = element;
        entry.id = CollapseSpaces(Value(attributes, "id"));
        entry.role = CollapseSpaces(Value(attributes, "role"));
        entry.fileAs = Value(attributes, "file-as");
        entry.event = CollapseSpaces(Value(attributes, "event"));
        entry.property = CollapseSpaces(Value(attributes, "property"));
        entry.refines = CollapseSpaces(Value(attributes, "refines"));
        entry.name = CollapseSpaces(Value(attributes, "name"));
        entry.content = Value(attributes, "content");
        entries.push_back(std::move(entry));
        capture_ = depth_;
        break;
      }
    }
  }

  void End(const char* name) override {
    // This is compared before the depth is lowered, while depth_ is still that of the closing
    // element.
    if (capture_ == depth_) capture_ = 0;
    --depth_;
    // The tests against zero keep the unsigned counts from wrapping round when an end comes
    // without its counted start.
    if (SameName(name, "metadata") && metadata_ > 0) --metadata_;
    if (SameName(name, "manifest") && manifest_ > 0) --manifest_;
    if (SameName(name, "spine") && spine_ > 0) --spine_;
  }

  void Text(const char* text, size_t length) override {
    // The last entry is the captured one, because Start adds none while capture_ is set.
    if (capture_ > 0) budget_.Append(&entries.back().text, text, length, kLongestField);
  }

  std::string version, uniqueIdentifier, toc, progression;
  std::vector<Entry> entries;
  std::vector<Item> items;
  std::vector<Itemref> itemrefs;
  bool spineSeen = false;  // a spine, even one that names nothing

 private:
  bool packageSeen_ = false;
  size_t depth_ = 0;
  size_t metadata_ = 0, manifest_ = 0, spine_ = 0;
  size_t capture_ = 0;  // the depth of the metadata element whose text is taken
  XmlTextBudget budget_{kMostText};
};

// Chooses one title, identifier and date from the entries, keeps every creator and contributor
// with a name, and takes the first language, publisher and description that have text.
void BuildMetadata(const PackageHandler& read, EpubMetadata* metadata) {
  using Entry = PackageHandler::Entry;
  // EPUB 3 says more of an element in "meta" elements that refine it by its id.
  std::unordered_map<std::string, std::vector<const Entry*>> refinements;
  // The key is the id without its '#': refines="#t1" is filed under "t1", and a lone "#" is passed
  // over. The pointers stay valid because the entries do not change while this runs.
  for (const Entry& e : read.entries)
    if (e.element == "meta" && e.refines.size() > 1 && e.refines[0] == '#')
      refinements[e.refines.substr(1)].push_back(&e);
  // Gives the text of the first refinement with that property, or an empty string when the element
  // has no id or nothing refines it so.
  const auto refined = [&](const Entry& e, const char* property) -> std::string {
    if (e.id.empty()) return std::string();
    const auto found = refinements.find(e.id);
    if (found == refinements.end()) return std::string();
    for (const Entry* meta : found->second)
      if (meta->property == property) return CollapseSpaces(meta->text);
    return std::string();
  };
  const Entry* title = nullptr;
  const Entry* identifier = nullptr;
  const Entry* date = nullptr;
  for (const Entry& e : read.entries) {
    const std::string text = CollapseSpaces(e.text);
    // An element without text is skipped before it can take the place of a later one that has
    // some.
    if (text.empty() || e.element == "meta") continue;
    if (e.element == "title") {
      // The first title holds until one refined as "main" comes, and then that one holds. A
      // subtitle listed before the main title thus gives way to it.
      if (!title || (refined(e, "title-type") == "main" && refined(*title, "title-type") != "main")) title = &e;
    } else if (e.element == "creator" || e.element == "contributor") {
      EpubCreator creator;
      creator.name = FromUtf8(text);
      // The EPUB 2 attribute wins over the EPUB 3 refinement when both are there.
      creator.role = FromUtf8(e.role.empty() ? refined(e, "role") : e.role);
      creator.fileAs = FromUtf8(CollapseSpaces(e.fileAs.empty() ? refined(e, "file-as") : e.fileAs));
      creator.contributor = e.element == "contributor";
      metadata->creators.push_back(std::move(creator));
    } else if (e.element == "identifier") {
      // The first identifier stands in until the one the package names as its unique identifier
      // turns up.
      if (!identifier || (e.id == read.uniqueIdentifier && identifier->id != read.uniqueIdentifier)) identifier = &e;
    } else if (e.element == "date") {
      // EPUB 2 dates the book's events; the publication is the one a reader means.
      if (!date || (SameName(e.event.c_str(), "publication") && !SameName(date->event.c_str(), "publication")))
        date = &e;
    } else if (e.element == "language" && metadata->language.empty()) {
      metadata->language = FromUtf8(text);
    } else if (e.element == "publisher" && metadata->publisher.empty()) {
      metadata->publisher = FromUtf8(text);
    } else if (e.element == "description" && metadata->description.empty()) {
      metadata->description = FromUtf8(text);
    }
  }
  if (title) metadata->title = FromUtf8(CollapseSpaces(title->text));
  if (identifier) metadata->identifier = FromUtf8(CollapseSpaces(identifier->text));
  if (date) metadata->date = FromUtf8(CollapseSpaces(date->text));
}

}  // namespace

XmlOutcome ReadPackageDocument(const std::string& bytes, const std::u16string& packagePath, const EpubArchive& archive,
                               EpubPackage* package, std::vector<std::u16string>* messages) {
  PackageHandler read;
  // The outcome is only handed back at the end: the package is filled with whatever was gathered,
  // so a caller has to look at the outcome as well.
  const XmlOutcome outcome = ReadXml(bytes, read);
  package->packagePath = packagePath;
  package->version = FromUtf8(CollapseSpaces(read.version));
  BuildMetadata(read, &package->metadata);

  // Maps ids to positions in package->manifest, not in read.items: items skipped below take no
  // position. The package is expected to arrive with empty lists and negative indexes, as the
  // tests below take a negative index for "not found yet".
  std::unordered_map<std::string, int32_t> ids;
  for (const PackageHandler::Item& raw : read.items) {
    const EpubTarget target = archive.Locate(packagePath, raw.href);
    // Resources on the network are no part of what the reader shows.
    if (target.external || target.path.empty() || CollapseSpaces(raw.href).empty()) continue;
    EpubManifestItem item;
    item.id = FromUtf8(raw.id);
    item.path = target.path;
    item.fragment = target.fragment;
    item.mediaType = FromUtf8(raw.mediaType);
    item.properties = FromUtf8(CollapseSpaces(raw.properties));
    item.present = target.present;
    // Taken before the item is appended, so it is the position the item is about to get.
    const int32_t index = static_cast<int32_t>(package->manifest.size());
    if (!raw.id.empty()) ids.emplace(raw.id, index);  // the first of two items of one id stays
    // The first item with the property keeps the role; later ones do not replace it.
    if (package->cover < 0 && HasToken(raw.properties.c_str(), "cover-image")) package->cover = index;
    if (package->navigation < 0 && HasToken(raw.properties.c_str(), "nav")) package->navigation = index;
    package->manifest.push_back(std::move(item));
  }
  // Gives -1 for an unknown id, and for an empty one too, since empty ids are not entered in the
  // map.
  const auto item = [&](const std::string& id) {
    const auto found = ids.find(id);
    return found == ids.end() ? -1 : found->second;
  };

  if (package->cover < 0) {
    // EPUB 2 names the cover in a "meta"; some tools write its href there instead of its id.
    for (const PackageHandler::Entry& e : read.entries) {
      if (e.element != "meta" || !SameName(e.name.c_str(), "cover")) continue;
      const std::string content = CollapseSpaces(e.content);
      package->cover = item(content);
      // The content is tried as an id first, then as an href relative to the package document. If
      // neither finds an item, the next "cover" meta gets its turn.
      if (package->cover < 0) package->cover = package->FindPath(archive.Locate(packagePath, content).path);
      if (package->cover >= 0) break;
    }
  }
  package->ncx = item(read.toc);
  // The item named by the spine's toc comes first; without it the loop stops at the first item of
  // the NCX media type.
  for (size_t i = 0; package->ncx < 0 && i < package->manifest.size(); ++i)
    if (package->manifest[i].mediaType == kNcxType) package->ncx = static_cast<int32_t>(i);

  // Any other value leaves the progression as the caller's package had it.
  if (read.progression == "rtl") package->progression = EpubPageProgression::kRightToLeft;
  if (read.progression == "ltr") package->progression = EpubPageProgression::kLeftToRight;

  // Items marked linear="no" are held back and follow the linear ones: a, b (no), c is read as a,
  // c, b.
  std::vector<EpubSpineItem> aside;
  std::unordered_set<int32_t> taken;
  size_t unknown = 0;
  for (const PackageHandler::Itemref& ref : read.itemrefs) {
    const int32_t index = item(ref.idref);
    // Unknown ids are counted here so that they make one message, not one each.
    if (index < 0) {
      ++unknown;
      continue;
    }
    // The first mention settles both the place and the linear flag.
    if (!taken.insert(index).second) continue;  // a document is read once
    (ref.linear ? package->spine : aside).push_back(EpubSpineItem{index, ref.linear});
  }
  package->spine.insert(package->spine.end(), aside.begin(), aside.end());
  if (unknown > 0) messages->push_back(FormatText("The spine names %zu item(s) the manifest does not have", unknown));
  // This also catches a spine that is there but whose ids are all unknown; spineSeen tells the two
  // cases apart in the message.
  if (package->spine.empty()) {
    // Without a spine the documents are read in the order the manifest lists them.
    for (size_t i = 0; i < package->manifest.size(); ++i) {
      const EpubManifestItem& m = package->manifest[i];
      // The navigation document is left out here and used below only if the manifest offers no
      // other document.
      if (static_cast<int32_t>(i) != package->navigation && IsDocumentType(m.mediaType, m.path))
        package->spine.push_back(EpubSpineItem{static_cast<int32_t>(i), true});
    }
    if (package->spine.empty() && package->navigation >= 0)
      package->spine.push_back(EpubSpineItem{package->navigation, true});
    if (!package->spine.empty())
      messages->push_back(read.spineSeen
                              ? u"The spine names no document: the manifest's documents are read in its order"
                              : u"The package has no spine: the manifest's documents are read in its order");
  }
  return outcome;
}

}  // namespace korvo
