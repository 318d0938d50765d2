#pragma once
// Where an href of an EPUB document leads: a member path from the archive's root and a
// fragment. Hrefs are URLs relative to the document that holds them, so "../Images/a.png"
// from "OEBPS/Text/ch1.xhtml" is "OEBPS/Images/a.png", and "%20" is a space.
#include <string>

namespace korvo {

struct EpubHref {
  std::u16string path;      // the document itself for a link within it ("#note1")
  std::u16string fragment;  // without its "#"
  bool external = false;    // another scheme ("http:", "mailto:"): nothing in the book
};

// `document` is the path of the document the href is written in (its folder is the base);
// with `decode` false, percent signs are taken as they stand (some books name files so).
EpubHref ResolveHref(const std::u16string& document, const std::string& href, bool decode = true);

// The folder part of a member path with its final "/", or empty at the root.
std::u16string FolderOf(const std::u16string& path);

}  // namespace korvo
