#pragma once
// "Buttons" (menu "Options" / "Buttons..."): which reading command each bound key and
// hardware button gives. A change of action takes effect at once in the program's key map;
// OK keeps the map in "Keys", Cancel reads it back from there. Hardware buttons are added
// with "Grab key" ("Press any key...", ended by the first button pressed) and removed with
// "Release key"; keyboard keys stay, but can be set to "None".
#include <QDialog>
#include <cstdint>
#include <functional>

#include "platform/window.h"

class QComboBox;
class QListWidget;

namespace korvo {

// The key code of the key map for a Qt key; 0 for a key it has none for.
using KeyCodeOf = std::function<uint32_t(int qtKey)>;

// Holds every hardware button while it is open and ends with the first one pressed: the
// result is its code, or Rejected (2, "Cancel"). The buttons' owner gets them back as it ends.
class GrabKeyDialog : public QDialog, public HotKeyOwner {
 public:
  GrabKeyDialog(QWidget* parent, KeyCodeOf codeOf);
  ~GrabKeyDialog() override;

  void RegisterHotKey(uint32_t) override {}
  void UnregisterHotKey(uint32_t) override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  KeyCodeOf codeOf_;
  HotKeyOwner* previousOwner_;
};

class ButtonsDialog : public QDialog {
 public:
  enum Control { kKeys = 1076, kAction = 1054, kGrab = 1078, kRelease = 1079 };

  ButtonsDialog(QWidget* parent, KeyCodeOf codeOf);

  // "Grab key" and "Release key".
  void GrabKey();
  void ReleaseKey();

  // OK keeps the map (false when a value was not written); Cancel forgets this dialog's edits.
  bool Saved() const { return saved_; }
  void accept() override;
  void reject() override;

 private:
  void ShowActionOf(uint32_t code);
  uint32_t SelectedCode() const;

  KeyCodeOf codeOf_;
  QListWidget* keys_ = nullptr;
  QComboBox* action_ = nullptr;
  HotKeyOwner* owner_;  // who held the buttons as the dialog opened
  bool saved_ = true;
};

// The menu command.
void RunButtons(QWidget* parent, const KeyCodeOf& codeOf);

}  // namespace korvo
