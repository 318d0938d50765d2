#include "epub/epub_contents.h"

#include <cstring>

#include "epub/epub_archive.h"
#include "platform/utf.h"

namespace korvo {

namespace {

constexpr size_t kMostEntries = 100000;
constexpr size_t kLongestTitle = 4096;
constexpr size_t kMostText = 4 << 20;

// An entry as the document writes it; hrefs are found in the archive at the end.
struct RawEntry {
  std::string title;
  std::string alternative;  // a link's "title" attribute, for a link that shows no text
  std::string href;
  int32_t level = 1;
};

void Finish(const std::vector<RawEntry>& raw, const std::u16string& path, const EpubArchive& archive,
            std::vector<EpubContentsEntry>* entries) {
  entries->clear();
  for (const RawEntry& r : raw) {
    EpubContentsEntry entry;
    std::string title = CollapseSpaces(r.title);
    if (title.empty()) title = CollapseSpaces(r.alternative);
    entry.title = FromUtf8(title);
    entry.level = r.level;
    if (!CollapseSpaces(r.href).empty()) {
      const EpubTarget target = archive.Locate(path, r.href);
      if (!target.external) {
        entry.path = target.path;
        entry.fragment = target.fragment;
      }
    }
    if (entry.title.empty() && entry.path.empty()) continue;
    entries->push_back(std::move(entry));
  }
}

// The first nav of the document whose type is "toc": each list item is an entry, its label
// the first link or heading in it that is not inside a list of its own; a list inside an
// item holds the entries one level down.
class NavigationHandler : public XmlHandler {
 public:
  void Restart() override { *this = NavigationHandler(); }

  void Start(const char* name, const char** attributes) override {
    if (depth_ == 0) {
      if (done_ || !SameName(name, "nav")) return;
      const char* type = XmlAttribute(attributes, "type");
      const char* role = XmlAttribute(attributes, "role");
      if (!(type && HasToken(type, "toc")) && !(role && HasToken(role, "doc-toc"))) return;
      depth_ = 1;
      return;
    }
    ++depth_;
    const bool list = SameName(name, "ol") || SameName(name, "ul");
    if (list) {
      ++lists_;
      // An item's label comes before its list: what follows the list labels nothing.
      if (!items_.empty() && items_.back().label == 0) items_.back().labelled = true;
      return;
    }
    if (SameName(name, "li")) {
      items_.push_back(Item{lists_ > 0 ? lists_ : 1});
      return;
    }
    const bool link = SameName(name, "a");
    if (items_.empty() || !(link || SameName(name, "span"))) return;
    Item& item = items_.back();
    if (item.label > 0) {
      // A heading that wraps a link: the link's target is the entry's.
      if (link && raw[item.entry].href.empty()) {
        const char* href = XmlAttribute(attributes, "href");
        if (href) raw[item.entry].href = href;
      }
      return;
    }
    if (item.labelled || raw.size() >= kMostEntries) return;
    RawEntry entry;
    entry.level = item.level;
    if (link) {
      const char* href = XmlAttribute(attributes, "href");
      const char* title = XmlAttribute(attributes, "title");
      if (href) entry.href = href;
      if (title) budget_.Append(&entry.alternative, title, std::strlen(title), kLongestTitle);
    }
    item.label = depth_;
    item.entry = static_cast<int32_t>(raw.size());
    raw.push_back(std::move(entry));
  }

  void End(const char* name) override {
    if (depth_ == 0) return;
    if (!items_.empty() && items_.back().label == depth_) {
      items_.back().label = 0;
      items_.back().labelled = true;
    }
    if (--depth_ == 0) {
      done_ = true;
      return;
    }
    if (SameName(name, "li") && !items_.empty()) {
      items_.pop_back();
    } else if ((SameName(name, "ol") || SameName(name, "ul")) && lists_ > 0) {
      --lists_;
    }
  }

  void Text(const char* text, size_t length) override {
    if (depth_ == 0 || items_.empty() || items_.back().label == 0) return;
    budget_.Append(&raw[items_.back().entry].title, text, length, kLongestTitle);
  }

  std::vector<RawEntry> raw;

 private:
  struct Item {
    int32_t level;
    size_t label = 0;  // the depth of its label while that is open
    bool labelled = false;
    int32_t entry = -1;
  };
  size_t depth_ = 0;  // within the contents nav; 0 outside it
  bool done_ = false;
  int32_t lists_ = 0;
  std::vector<Item> items_;
  XmlTextBudget budget_{kMostText};
};

// The NCX's navigation map: every navigation point an entry one level below the point that
// holds it, named by its first label and leading where its first content points.
class NcxHandler : public XmlHandler {
 public:
  void Restart() override { *this = NcxHandler(); }

  void Start(const char* name, const char** attributes) override {
    ++depth_;
    if (map_ == 0) {
      if (!done_ && SameName(name, "navMap")) map_ = depth_;
      return;
    }
    if (SameName(name, "navPoint")) {
      Point point;
      if (raw.size() < kMostEntries) {
        point.entry = static_cast<int32_t>(raw.size());
        RawEntry entry;
        entry.level = static_cast<int32_t>(points_.size()) + 1;
        raw.push_back(std::move(entry));
      }
      points_.push_back(point);
      return;
    }
    if (points_.empty() || points_.back().entry < 0) return;
    Point& point = points_.back();
    if (SameName(name, "navLabel")) {
      if (!point.labelled && label_ == 0) label_ = depth_;
    } else if (SameName(name, "text")) {
      if (label_ > 0 && text_ == 0) text_ = depth_;
    } else if (SameName(name, "content") && !point.pointed) {
      const char* src = XmlAttribute(attributes, "src");
      if (src) raw[point.entry].href = src;
      point.pointed = true;
    }
  }

  void End(const char* name) override {
    if (text_ == depth_) text_ = 0;
    if (label_ == depth_) {
      label_ = 0;
      if (!points_.empty()) points_.back().labelled = true;
    }
    if (map_ > 0 && map_ == depth_) {
      map_ = 0;
      done_ = true;
    } else if (map_ > 0 && SameName(name, "navPoint") && !points_.empty()) {
      points_.pop_back();
    }
    --depth_;
  }

  void Text(const char* text, size_t length) override {
    if (text_ > 0 && !points_.empty() && points_.back().entry >= 0)
      budget_.Append(&raw[points_.back().entry].title, text, length, kLongestTitle);
  }

  std::vector<RawEntry> raw;

 private:
  struct Point {
    int32_t entry = -1;  // none once the entries are too many
    bool labelled = false;
    bool pointed = false;
  };
  size_t depth_ = 0;
  size_t map_ = 0;  // the depth of the navigation map while it is open
  bool done_ = false;
  size_t label_ = 0, text_ = 0;
  std::vector<Point> points_;
  XmlTextBudget budget_{kMostText};
};

}  // namespace

XmlOutcome ReadNavigationContents(const std::string& bytes, const std::u16string& path, const EpubArchive& archive,
                                  std::vector<EpubContentsEntry>* entries) {
  NavigationHandler handler;
  const XmlOutcome outcome = ReadXml(bytes, handler);
  Finish(handler.raw, path, archive, entries);
  return outcome;
}

XmlOutcome ReadNcxContents(const std::string& bytes, const std::u16string& path, const EpubArchive& archive,
                           std::vector<EpubContentsEntry>* entries) {
  NcxHandler handler;
  const XmlOutcome outcome = ReadXml(bytes, handler);
  Finish(handler.raw, path, archive, entries);
  return outcome;
}

}  // namespace korvo
