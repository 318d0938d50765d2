#pragma once
// The small window that shows a long load: hidden for the first 0.7 s, then a progress bar
// and "%d KB  %d KB/s". No event loop runs while a book loads, so every change is painted
// at once.
#include <memory>
#include <string>

#include "document/book_options.h"
#include "sources/load_progress_meter.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace korvo {

class LoadProgressDialog : public LoadProgressMeter {
 public:
  LoadProgressDialog(const std::u16string& name, QWidget* parent, TickSource ticks = nullptr);
  ~LoadProgressDialog() override;

  QDialog* Window() const { return dialog_.get(); }

  // What makes every book load report through a dialog owned by `parent` (may be null).
  static ProgressFactory Factory(QWidget* parent);

 protected:
  void SetRange(uint32_t total) override;
  void SetPosition(uint32_t position) override;
  void Show() override;
  void ShowText(const std::u16string& text) override;

 private:
  std::unique_ptr<QDialog> dialog_;
  QProgressBar* bar_ = nullptr;
  QLabel* text_ = nullptr;
  uint32_t scale_ = 0;  // the bar counts in steps of 2^scale bytes, so 4 GB fit its int range
};

}  // namespace korvo
