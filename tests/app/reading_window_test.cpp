// The stylus, the wheel, the selection's menu and the "Find text" dialog on the real window:
// what the widget hands on to the view, and the Qt parts the view reaches through its host.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "app/reader_widget.h"
#include "bookmarks/bookmark_store.h"
#include "dialogs/find_dialog.h"
#include "document/book.h"
#include "document/opener.h"
#include "gtest/gtest.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"
#include "view/command_queue.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

// Puts a newline between the lines and none at the end; a count of zero gives an empty text. Line
// i carries its own number, which lets a test work out where a search should land.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\nLine number " : "Line number ") + std::to_string(i);
  return text;
}

class ReadingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    bookOptions_.records = &BookmarkStore::Load;
    // Set before the widget and the view exist, so whatever they read while starting finds these
    // values.
    Settings::SetString(param::kSection, param::kFontFace, u"DejaVu Sans");
    Settings::SetInt(param::kSection, param::kShowProgress, 0);
    widget_ = std::make_unique<ReaderWidget>(nullptr, &queue_);
    widget_->resize(300, 200);
    widget_->show();
    view_ = std::make_unique<ReaderView>(widget_.get());
    widget_->SetView(view_.get());
    view_->FirstShow();
    view_->SetBook(OpenBook(dir_.WriteFile16("lines.txt", Lines(200)), bookOptions_));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The widget drops its plain pointer before the view dies, and the view goes before the widget
    // it was built on.
    widget_->SetView(nullptr);
    view_.reset();
    widget_.reset();
  }

  // Returns only when the widget's handler has, with any menu loop run inside it. As in Qt, the
  // held buttons are those after the event: a left press reports left, its release none, and a
  // move keeps the button down, which makes it a drag.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget_->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget_.get(), &event);
  }
  // Qt counts in eighths of a degree: 120 is one notch of 15 degrees, and a negative delta turns
  // towards the user.
  void Wheel(int delta) {
    QWheelEvent event(QPointF(100, 100), widget_->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget_.get(), &event);
  }
  // Empties the queue, so each call reports only what came since the last one, in order.
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> out;
    uint32_t id;
    while (queue_.Pop(&id)) out.push_back(id);
    return out;
  }
  // The middle of a character of the page's first line.
  QPoint OnFirstLine(int32_t index) const {
    // Margin, line offset, advance up to the character and half its width: 10 + 0 + 24 + 8 / 2
    // gives x = 38. The index must lie within the line.
    const LayoutLine& line = view_->Formatter()->Lines()[0];
    return QPoint(view_->Display().margins + line.x + line.Advance(index) + line.widths[index] / 2, line.height / 2);
  }

  testing::TempRegistry registry_;
  testing::TempDir dir_;
  BookOptions bookOptions_;
  // Declared before the widget, which is given its address, so that it is destroyed after it.
  CommandQueue queue_;
  std::unique_ptr<ReaderWidget> widget_;
  std::unique_ptr<ReaderView> view_;
};

TEST_F(ReadingWindowTest, TheLeftButtonIsTheStylusAndATapTurnsThePage) {
  // Touches reach the view as the stylus only while the window leaves them to Qt to turn into
  // mouse events.
  EXPECT_FALSE(widget_->testAttribute(Qt::WA_AcceptTouchEvents));
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents));
  const TextPosition first = view_->Formatter()->Top();
  Mouse(QEvent::MouseButtonPress, QPoint(150, 190));
  EXPECT_TRUE(view_->Tracking());
  Mouse(QEvent::MouseButtonRelease, QPoint(150, 190));
  EXPECT_FALSE(view_->Tracking());
  EXPECT_GT(view_->Formatter()->Top(), first) << "a tap in the lower half";
  // The right button is not the stylus: its release opens the page's menu, which Escape closes.
  QString seen;
  // Armed before the click because the release below blocks in the menu's own event loop; the
  // timer fires in there, and without its Escape the test would hang.
  QTimer::singleShot(0, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      seen = popup->objectName();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(popup, &press);
    }
  });
  Mouse(QEvent::MouseButtonPress, QPoint(150, 20), Qt::RightButton);
  EXPECT_FALSE(view_->Tracking());
  Mouse(QEvent::MouseButtonRelease, QPoint(150, 20), Qt::RightButton);  // returns once the menu has gone
  EXPECT_EQ(seen.toStdString(), "ContextMenu");
  EXPECT_EQ(view_->SelectionLength(), 0);
  EXPECT_TRUE(Queued().empty());
  // The mouse's side buttons are Back and Forward.
  Mouse(QEvent::MouseButtonPress, QPoint(150, 20), Qt::BackButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(150, 20), Qt::BackButton);
  Mouse(QEvent::MouseButtonPress, QPoint(150, 20), Qt::ForwardButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(150, 20), Qt::ForwardButton);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{command::kBack, command::kForward}));
  // A double click above the status bar asks for full screen.
  Mouse(QEvent::MouseButtonDblClick, QPoint(150, 20));
  EXPECT_EQ(Queued(), std::vector<uint32_t>{command::kFullscreen});
}

TEST_F(ReadingWindowTest, TheWheelTurnsPagesANotchAtATime) {
  Wheel(-120);
  Wheel(120);
  Wheel(-60);  // half a notch waits for the other half
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{command::kPageForward, command::kPageBackward}));
  // The earlier half notch queued nothing. This one brings the sum to -120, which makes one page
  // forward.
  Wheel(-60);
  EXPECT_EQ(Queued(), std::vector<uint32_t>{command::kPageForward});
}

TEST_F(ReadingWindowTest, ADragOpensTheMenuAsAWindowThatTakesTheKeys) {
  QString seen;
  bool keyboard = false;
  bool hover = false;
  // Runs inside the menu's loop, while the release further down is still waiting. With no popup it
  // returns early, leaving the name empty so that the checks fail.
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return;
    seen = popup->objectName();
    keyboard = popup->hasFocus() || QWidget::keyboardGrabber() == popup || popup->isActiveWindow();
    hover = popup->hasMouseTracking();  // a mouse lights items without a button held
    // Down moves to an item and Return chooses it, which ends the menu's loop.
    for (int key : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(popup, &press);
    }
  });
  Mouse(QEvent::MouseButtonPress, OnFirstLine(0));
  Mouse(QEvent::MouseMove, OnFirstLine(8));
  Mouse(QEvent::MouseButtonRelease, OnFirstLine(8));  // returns once the menu has gone
  EXPECT_EQ(seen.toStdString(), "ContextMenu");
  EXPECT_TRUE(keyboard);
  EXPECT_TRUE(hover);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // From the middle of character 0 to the middle of character 8 takes 0 to 7, "Line num"; the one
  // under the release stays out.
  EXPECT_EQ(view_->SelectionLength(), 8);
  const std::vector<uint32_t> chosen = Queued();
  ASSERT_EQ(chosen, std::vector<uint32_t>{command::kCopy});
  if (QGuiApplication::clipboard()->supportsSelection()) {
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString(), "Line num")
        << "offered for a middle click as soon as it is made";
  } else {
    EXPECT_FALSE(widget_->SetPrimarySelection(u"Line num")) << "no primary selection: said so";
  }
  // Choosing only queued the command; the view copies the text when it is given it here.
  view_->OnCommand(chosen[0]);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Line num");

  // A press outside the menu closes it and chooses nothing.
  QTimer::singleShot(0, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // The point is in the popup's own coordinates, up and to the left of its corner.
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(-20, -20), popup->mapToGlobal(QPointF(-20, -20)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(popup, &press);
    }
  });
  Mouse(QEvent::MouseButtonPress, OnFirstLine(2));
  Mouse(QEvent::MouseMove, OnFirstLine(6));
  Mouse(QEvent::MouseButtonRelease, OnFirstLine(6));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(ReadingWindowTest, TheFindDialogNamesItsControlsAndGivesBackWhatWasTyped) {
  FindDialog dialog(nullptr, u"needle", true);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Find text");
  QLineEdit* text = dialog.findChild<QLineEdit*>("1099");
  QCheckBox* matchCase = dialog.findChild<QCheckBox*>("1100");
  // Asserted, because the lines below use both pointers.
  ASSERT_NE(text, nullptr);
  ASSERT_NE(matchCase, nullptr);
  ASSERT_NE(dialog.findChild<QPushButton*>("1"), nullptr);
  ASSERT_NE(dialog.findChild<QPushButton*>("2"), nullptr);
  EXPECT_EQ(text->text().toStdString(), "needle");
  EXPECT_TRUE(matchCase->isChecked());

  // Through the window: "Find..." fills the dialog, OK queues the search.
  QTimer::singleShot(0, [] {
    auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!open) return;
    open->findChild<QLineEdit*>("1099")->setText(QStringLiteral("Number 7"));
    open->findChild<QPushButton*>("1")->click();
  });
  view_->OnCommand(command::kFind);
  // The capital typed above comes back folded.
  EXPECT_EQ(view_->Pattern(), u"number 7");
  EXPECT_EQ(Queued(), std::vector<uint32_t>{command::kRunSearch});
  view_->OnCommand(command::kRunSearch);
  // Lines count from zero and the first match is in "Line number 7", where "number 7" starts after
  // the five characters of "Line ".
  EXPECT_EQ(view_->FindPosition(), TextPosition(7, 5));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor has gone";
}

}  // namespace
}  // namespace korvo
