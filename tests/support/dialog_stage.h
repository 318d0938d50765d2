#pragma once
// What the dialog tests share: a view showing a book over a fresh settings store, the
// dialog's controls found by their ids, the buttons and keys pressed, and what reached the
// store in the order it was written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "dialogs/dialog_layout.h"
#include "document/book.h"
#include "document/book_options.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "support/modal_dialog.h"
#include "support/temp_dir.h"
#include "view/reader_view.h"

namespace korvo::testing {

using Action = std::function<void(QDialog&)>;
using Strings = std::vector<std::string>;

inline void WhenShown(const Action& act) { WhenDialogShown(act); }

template <typename Widget>
Widget* Control(QDialog& dialog, int id) {
  auto* widget = dialog.findChild<Widget*>(ControlName(id));
  EXPECT_NE(widget, nullptr) << "control " << id;
  return widget;
}

inline void PressOk(QDialog& d) { QTest::mouseClick(Control<QPushButton>(d, kIdOkButton), Qt::LeftButton); }
inline void PressCancel(QDialog& d) { QTest::mouseClick(Control<QPushButton>(d, kIdCancelButton), Qt::LeftButton); }
inline void PressKey(QDialog& d, int key) {
  QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
  QTest::keyClick(target, Qt::Key(key));
}
inline void Type(QDialog& d, int id, const char* text) {
  auto* field = Control<QSpinBox>(d, id);
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::fromUtf8(text));
}
inline void Choose(QDialog& d, int id, int index) { Control<QComboBox>(d, id)->setCurrentIndex(index); }
// A tap on the box itself, wherever the layout has stretched the control.
inline void Click(QDialog& d, int id) {
  QCheckBox* box = Control<QCheckBox>(d, id);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A fresh store with a view showing a book on an offscreen window.
class Stage {
 public:
  explicit Stage(const std::string& bytes, const std::string& name = "book.txt", int width = 480, int height = 640,
                 const std::function<void()>& beforeView = nullptr, RecordFactory records = &BookmarkStore::Load)
      : host_(width, height) {
    bookOptions_.records = std::move(records);
    if (beforeView) beforeView();
    view_ = std::make_unique<ReaderView>(&host_);
    view_->FirstShow();
    view_->SetBook(OpenBook(dir_.WriteFile16(name, bytes), bookOptions_));
    Paint();
  }
  ~Stage() { view_.reset(); }
  ReaderView& View() { return *view_; }
  OffscreenHost& Host() { return host_; }
  void Paint() {
    host_.Invalidate(nullptr);
    view_->OnPaint();
  }

 private:
  TempRegistry registry_;  // first made, last gone: the view writes its record as it goes
  TempDir dir_;
  BookOptions bookOptions_;
  OffscreenHost host_;
  std::unique_ptr<ReaderView> view_;
};

// Every value of the section, in the order it was first written: "Name=value".
inline Strings Written(const std::u16string& section) {
  Strings out;
  for (const Registry::Value& v : Settings::OpenSection(section).Values()) {
    out.push_back(ToUtf8(v.name) + "=" +
                  (v.isNumber ? std::to_string(static_cast<int32_t>(v.number)) : ToUtf8(v.text)));
  }
  return out;
}
inline Strings Parameters() { return Written(param::kSection); }

}  // namespace korvo::testing
