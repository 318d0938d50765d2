#pragma once
// A reader view on an offscreen window with a book written for the test, and the stylus
// played on it in page coordinates, for the tests of reading by hand: autoscroll, search,
// history and taps, selection and its menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo::testing {

// One short paragraph a line, "Line 0", "Line 1", …, so each line of a page is a paragraph.
inline std::string NumberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\nLine " : "Line ") + std::to_string(i);
  return text;
}

// A FictionBook file of the given bodies (and binaries).
inline std::string FictionBookOf(const std::string& bodies) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
         "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
         "<description/>" +
         bodies + "</FictionBook>";
}

inline std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

class ReadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApplication(); }
  void SetUp() override {
    bookOptions_.records = &BookmarkStore::Load;
    KeyMap::ResetToDefaults();
    Set(param::kFontFace, u"DejaVu Sans");
    Set(param::kFontSize, 12);
    Set(param::kFontCleartype, 0);
    Set(param::kFontBold, 0);
    Set(param::kShowProgress, 0);
  }

  static void Set(const char16_t* name, int32_t value) { Settings::SetInt(param::kSection, name, value); }
  static void Set(const char16_t* name, const char16_t* value) { Settings::SetString(param::kSection, name, value); }

  std::u16string Write(const std::string& name, const std::string& bytes) { return dir_.WriteFile16(name, bytes); }
  // The view on the host with the book open, painted once, the window holding the focus.
  std::unique_ptr<ReaderView> Show(OffscreenHost& host, const std::u16string& path) {
    auto view = std::make_unique<ReaderView>(&host);
    view->FirstShow();
    view->SetBook(OpenBook(path, bookOptions_));
    host.SetFocus();
    host.Invalidate(nullptr);
    view->OnPaint();
    return view;
  }
  static TextPosition Top(ReaderView& view) { return view.Formatter()->Top(); }
  static BookmarkStore* Store(ReaderView& view) { return dynamic_cast<BookmarkStore*>(view.GetBook()->Record()); }

  // The device pixel that shows a page point.
  static Point Screen(ReaderView& view, Point page) {
    view.Surface().PointToScreen(page, view.ClientRect());
    return page;
  }
  // The page point in the middle of character `index` of line `line` of a column.
  static Point CharPoint(ReaderView& view, int32_t column, int32_t line, int32_t index) {
    const ColumnView lines = view.Formatter()->ColumnLines(column);
    int32_t y = 0;
    for (int32_t k = 0; k < line; ++k) y += lines.Line(k).height;
    const LayoutLine& l = lines.Line(line);
    const int32_t x = column * view.ColumnWidth() + view.Display().margins + l.x + l.Advance(index) +
                      l.widths[index] / 2;
    return {x, y + l.height / 2};
  }
  // The page point in the middle of the character at a position on the page.
  static Point PointOf(ReaderView& view, const TextPosition& position) {
    for (int32_t c = 0; c < view.Formatter()->Columns(); ++c) {
      const ColumnView lines = view.Formatter()->ColumnLines(c);
      for (int32_t k = 0; k < lines.Count(); ++k) {
        const LayoutLine& l = lines.Line(k);
        if (l.start.part == position.part && l.start.paragraph == position.paragraph &&
            l.start.offset <= position.offset && position.offset < l.start.offset + l.length) {
          return CharPoint(view, c, k, position.offset - l.start.offset);
        }
      }
    }
    ADD_FAILURE() << "not on the page: " << position.paragraph << ":" << position.offset;
    return {};
  }
  // A press and a lift at one page point, as the window would hand them on.
  static void Tap(ReaderView& view, Point page) {
    const Point at = Screen(view, page);
    view.OnLButtonDown(at);
    view.OnLButtonUp(at);
  }
  static void Drag(ReaderView& view, Point from, Point to) {
    view.OnLButtonDown(Screen(view, from));
    view.OnMouseMove(Screen(view, to));
    view.OnLButtonUp(Screen(view, to));
  }

  TempRegistry registry_;
  TempDir dir_;
  BookOptions bookOptions_;
};

}  // namespace korvo::testing
