/*
 * Carries six options between the settings store, the view and a dialog. CurrentGeneralOptions
 * gathers them into a Values, the constructor shows it, Chosen reads the controls back, and
 * ApplyGeneralOptions compares the result with the current state before it writes. Two values
 * change form on the way: the flag for several instances is the inverse of the stored one, and the
 * file buffer is stored in bytes but shown in KB.
 */
#include "dialogs/general_options_dialog.h"

#include <QCheckBox>
#include <QLabel>

#include "dialogs/dialog_layout.h"
#include "dialogs/number_edit.h"
#include "layout/font_cache.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

// Falls back to the number in the defaults table, or to 0 when the table has no entry. Opening and
// applying both read through here, so an absent setting compares as its default.
int32_t Stored(const char16_t* name) {
  const ParameterDefault* fallback = FindParameterDefault(name);
  return Settings::GetInt(param::kSection, name, fallback ? fallback->number : 0);
}

// The value is held to lowest … kLargestTyped, not to the arrows' range: 100 stays 100 in the font
// field although its arrows stop at 32. A stored bookmark count of 0 shows as 1, and OK then
// writes 1 because it differs from the stored 0.
NumberEdit* Field(QWidget* parent, int id, int lowest, int spinLow, int spinHigh, int32_t value,
                  const QString& suffix) {
  auto* field = WithId(new NumberEdit(parent, lowest, GeneralOptionsDialog::kLargestTyped), id);
  field->SetSpinRange(spinLow, spinHigh);
  field->setValue(value);
  field->setSuffix(suffix);
  return field;
}

}  // namespace

GeneralOptionsDialog::GeneralOptionsDialog(QWidget* parent, const Values& initial) : QDialog(parent) {
  setObjectName(QStringLiteral("GeneralOptions"));
  setWindowTitle(QStringLiteral("Miscellaneous options"));
  auto* body = new QWidget(this);
  const bool narrow = NarrowScreen(parent);
  DialogGrid grid(body, true);

  allowSeveral_ = WithId(new QCheckBox(FitText(QStringLiteral("&Allow running multiple instances of Korvo Reader"), narrow), body),
                         kAllowSeveral);
  allowSeveral_->setChecked(initial.allowSeveral);
  grid.Add(nullptr, allowSeveral_);
  rotateButtons_ = WithId(new QCheckBox(QStringLiteral("&Rotate buttons"), body), kRotateButtons);
  rotateButtons_->setChecked(initial.rotateButtons);
  grid.Add(nullptr, rotateButtons_);
  fontCache_ = Field(body, kFontCache, 0, 2, 32, initial.fontCache, QStringLiteral(" fonts"));
  grid.Add(BuddyLabel(QStringLiteral("&Font cache size:"), fontCache_, body), fontCache_);
  fileBuffer_ = Field(body, kFileBuffer, 0, 8, 512, initial.fileBuffer, QStringLiteral(" KB"));
  grid.Add(BuddyLabel(QStringLiteral("File &buffer size:"), fileBuffer_, body), fileBuffer_);
  bookmarks_ = Field(body, kBookmarks, 1, 16, 1024, initial.bookmarks, QStringLiteral(" last files"));
  grid.Add(BuddyLabel(QStringLiteral("&Save bookmarks for"), bookmarks_, body), bookmarks_);
  autoRepeatLimit_ = WithId(new QCheckBox(FitText(QStringLiteral("&Limit keyboard autorepeat rate"), narrow), body), kAutoRepeatLimit);
  autoRepeatLimit_->setChecked(initial.autoRepeatLimit);
  grid.Add(nullptr, autoRepeatLimit_);
  grid.Layout()->setColumnStretch(1, 1);

  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  allowSeveral_->setFocus();
}

GeneralOptionsDialog::Values GeneralOptionsDialog::Chosen() const {
  Values v;
  v.allowSeveral = allowSeveral_->isChecked();
  v.rotateButtons = rotateButtons_->isChecked();
  v.fontCache = fontCache_->value();
  v.fileBuffer = fileBuffer_->value();
  v.bookmarks = bookmarks_->value();
  v.autoRepeatLimit = autoRepeatLimit_->isChecked();
  return v;
}

GeneralOptionsDialog::Values CurrentGeneralOptions(const ReaderView& view) {
  GeneralOptionsDialog::Values v;
  v.allowSeveral = Stored(param::kAllowOnlyOneInstance) == 0;
  v.rotateButtons = view.Display().rotateButtons;
  v.autoRepeatLimit = view.Display().autoRepeatLimit;
  v.fontCache = Stored(param::kFontCacheSize);
  // Shifted as unsigned, since a stored number with its top bit set would otherwise give a
  // negative size. 16384 bytes give 16; a stored -1 gives 4194303, which the field cuts to 99999.
  v.fileBuffer = static_cast<int32_t>(static_cast<uint32_t>(Stored(param::kFileBufSize)) >> 10);
  v.bookmarks = Stored(param::kNumBookmarks);
  return v;
}

bool ApplyGeneralOptions(ReaderView& view, const GeneralOptionsDialog::Values& chosen) {
  const std::u16string section = param::kSection;
  bool written = true;
  if ((Stored(param::kAllowOnlyOneInstance) == 0) != chosen.allowSeveral) {
    // The call stands to the left of && so that it runs even when an earlier write failed; the
    // other way round, one failure would skip the writes after it.
    written = Settings::SetInt(section, param::kAllowOnlyOneInstance, chosen.allowSeveral ? 0 : 1) && written;
  }
  // The copy collects the key options and the font count, so that a single ApplySettings call
  // below brings in both; when neither changed, the view is not touched.
  DisplaySettings next = view.Display();
  bool viewChanged = false;
  if (chosen.rotateButtons != next.rotateButtons || chosen.autoRepeatLimit != next.autoRepeatLimit) {
    next.rotateButtons = chosen.rotateButtons;
    next.autoRepeatLimit = chosen.autoRepeatLimit;
    written = next.SaveViewOptions() && written;
    viewChanged = true;
  }
  // Clamped before the comparison, so a typed number that clamps to the stored one causes no
  // write.
  const int32_t fonts = ClampDialogFontCacheSize(chosen.fontCache);
  if (fonts != Stored(param::kFontCacheSize)) {
    written = Settings::SetInt(section, param::kFontCacheSize, fonts) && written;
    next.fontCacheSize = fonts;
    viewChanged = true;
  }
  if (viewChanged) view.ApplySettings(next, view.Colors());
  // Compared in bytes, the stored unit, after the conversion; both sides are unsigned so that
  // large sizes compare correctly.
  const uint32_t block = FileBufSizeFromKilobytes(chosen.fileBuffer);
  if (block != static_cast<uint32_t>(Stored(param::kFileBufSize))) {
    written = Settings::SetInt(section, param::kFileBufSize, static_cast<int32_t>(block)) && written;
  }
  if (chosen.bookmarks != Stored(param::kNumBookmarks)) {
    written = Settings::SetInt(section, param::kNumBookmarks, chosen.bookmarks) && written;
  }
  return written;
}

void RunGeneralOptions(QWidget* parent, ReaderView& view) {
  GeneralOptionsDialog dialog(parent, CurrentGeneralOptions(view));
  if (dialog.exec() == QDialog::Accepted) ApplyGeneralOptions(view, dialog.Chosen());
}

}  // namespace korvo
