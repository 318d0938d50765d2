/*
 * Edits element styles on a private copy and merges the result into the live table only once the
 * dialog is accepted. The controls hold one style at a time: Show fills them from the copy and
 * StoreShown writes them back, so a store has to come before any switch to another style, change
 * of preset or reading of the copy. A second list, parallel to the copy, holds each style as the
 * current preset has it and tells which ones the user changed. ApplyStyles then carries over the
 * differences, saves the table, rebuilds the open book and restyles the view, in that order.
 */
#include "dialogs/styles_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <numeric>

#include "dialogs/dialog_layout.h"
#include "dialogs/number_edit.h"
#include "document/book.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

// The size list holds one item for each step, so its index is the step minus kSmallestStep: -5 is
// item 0, 0 is item 5 and +10 is item 15, with "Inherit" after them at 16.
constexpr int kSmallestStep = -5;
constexpr int kLargestStep = 10;

struct AlignChoice {
  const char* name;
  int8_t value;
};
// The order here is the order on screen, which is not that of the stored values: "Justified" is
// item 3 with value 4, "Left" is item 4 with value 3. Show and StoreShown therefore translate
// through this table and never use the index as the value.
constexpr AlignChoice kAlignments[] = {{"Default", 0}, {"Right", 1}, {"Center", 2}, {"Justified", 4}, {"Left", 3}};

// "Inherit" has to stay the last item, because IsInherit and ShowIndex recognise it by that
// position alone.
QComboBox* Choices(QWidget* parent, int id, QStringList items) {
  auto* list = WithId(new QComboBox(parent), id);
  items.append(QStringLiteral("Inherit"));
  list->addItems(items);
  return list;
}

QStringList OffOn() { return {QStringLiteral("Off"), QStringLiteral("On")}; }

bool IsInherit(const QComboBox* list) { return list->currentIndex() == list->count() - 1; }

// A switch or colour: its item, or "Inherit" for 127 and for a value the list does not hold.
void ShowIndex(QComboBox* list, int value) {
  // With Off, On and Inherit in the list, 1 selects "On", while 127 or 2 selects item 2,
  // "Inherit".
  list->setCurrentIndex(value >= 0 && value < list->count() - 1 ? value : list->count() - 1);
}
int StoredIndex(const QComboBox* list) { return IsInherit(list) ? kInherit : list->currentIndex(); }

void ShowIndent(NumberEdit* field, int32_t value) { field->setValue(value == kInherit ? 0 : value); }
// An indent of 0 and an inherited one look the same in the field, and both are stored as kInherit.
// The limit of 100 keeps a real indent from reaching that marker, 127.
int32_t StoredIndent(const NumberEdit* field) { return field->value() == 0 ? kInherit : field->value(); }

NumberEdit* Indent(QWidget* parent, int id) {
  return WithId(new NumberEdit(parent, -StylesDialog::kIndentLimit, StylesDialog::kIndentLimit), id);
}

bool SameStyle(const ElementStyle& a, const ElementStyle& b) { return SameFormatting(a, b) && a.flags == b.flags; }

// Leaves the name, by which styles are matched, and the flags alone. A new formatting field has to
// be copied here too, or preset changes and ApplyStyles would drop it.
void CopyFormatting(const ElementStyle& from, ElementStyle& to) {
  to.sizeDelta = from.sizeDelta;
  to.bold = from.bold;
  to.italic = from.italic;
  to.colour = from.colour;
  to.align = from.align;
  to.underline = from.underline;
  to.leftIndent = from.leftIndent;
  to.rightIndent = from.rightIndent;
  to.firstIndent = from.firstIndent;
}

// The preset list is filled in this order and its handler indexes this array, so the constructor's
// choice of item 1 for kDesktop depends on it as well.
constexpr StylePreset kPresets[] = {StylePreset::kHandheld, StylePreset::kDesktop};

}  // namespace

StylesDialog::StylesDialog(QWidget* parent, const StyleTable& table) : QDialog(parent), preset_(table.Preset()) {
  setObjectName(QStringLiteral("Styles"));
  setWindowTitle(QStringLiteral("Styles"));
  copy_.reserve(static_cast<size_t>(table.Count()));
  for (int32_t i = 0; i < table.Count(); ++i) {
    copy_.push_back(table.At(i));
    // Looked up by name but stored at the same index as the copy, which ChoosePreset relies on
    // when it walks both lists together.
    base_.push_back(table.Base(table.At(i).name));
  }

  auto* body = new QWidget(this);
  const bool narrow = NarrowScreen(parent);
  DialogGrid grid(body, narrow);

  preset_list_ = WithId(new QComboBox(body), kPreset);
  for (StylePreset p : kPresets) preset_list_->addItem(QString::fromStdU16String(StylePresetName(p)));
  preset_list_->setCurrentIndex(preset_ == StylePreset::kDesktop ? 1 : 0);
  preset_list_->setToolTip(QStringLiteral("The styles you changed keep your values under either preset"));
  grid.AddLong(BuddyLabel(QStringLiteral("&Preset:"), preset_list_, body), preset_list_);

  element_ = WithId(new QComboBox(body), kElement);
  std::vector<int32_t> offered;
  for (int32_t i = 0; i < static_cast<int32_t>(copy_.size()); ++i) {
    if ((copy_[i].flags & style::kFormatted) && !copy_[i].name.empty()) offered.push_back(i);
  }
  // Only the indexes are sorted, so the copy stays in table order, as ApplyStyles needs when it
  // matches by position. Names that differ only in case keep their table order.
  std::stable_sort(offered.begin(), offered.end(), [this](int32_t a, int32_t b) {
    return QString::fromStdU16String(copy_[a].name).compare(QString::fromStdU16String(copy_[b].name),
                                                             Qt::CaseInsensitive) < 0;
  });
  // The item carries the style's index in the copy, since its place in the sorted list says
  // nothing about it.
  for (int32_t i : offered) element_->addItem(QString::fromStdU16String(copy_[i].name), i);
  grid.AddLong(BuddyLabel(QStringLiteral("&Element:"), element_, body), element_);

  QStringList steps;
  for (int step = kSmallestStep; step <= kLargestStep; ++step) steps.append(QString::asprintf("%+d", step));
  size_ = Choices(body, kSize, steps);
  grid.Add(BuddyLabel(QStringLiteral("Font &size:"), size_, body), size_);
  QStringList colours{QStringLiteral("Normal")};
  for (int n = 1; n <= 7; ++n) colours.append(QStringLiteral("HL %1").arg(n));
  colour_ = Choices(body, kColour, colours);
  grid.Add(BuddyLabel(QStringLiteral("&Color:"), colour_, body), colour_);
  grid.EndRow();
  QStringList alignments;
  for (const AlignChoice& a : kAlignments) alignments.append(QString::fromLatin1(a.name));
  align_ = Choices(body, kAlign, alignments);
  grid.Add(BuddyLabel(QStringLiteral("&Align:"), align_, body), align_);
  bold_ = Choices(body, kBold, OffOn());
  grid.Add(BuddyLabel(QStringLiteral("&Bold:"), bold_, body), bold_);
  grid.EndRow();
  italic_ = Choices(body, kItalic, OffOn());
  grid.Add(BuddyLabel(QStringLiteral("&Italic:"), italic_, body), italic_);
  underline_ = Choices(body, kUnderline, OffOn());
  grid.Add(BuddyLabel(QStringLiteral("&Underline:"), underline_, body), underline_);
  grid.EndRow();
  leftIndent_ = Indent(body, kLeftIndent);
  grid.Add(BuddyLabel(QStringLiteral("&Left indent:"), leftIndent_, body), leftIndent_);
  rightIndent_ = Indent(body, kRightIndent);
  grid.Add(BuddyLabel(QStringLiteral("&Right indent:"), rightIndent_, body), rightIndent_);
  grid.EndRow();
  firstIndent_ = Indent(body, kFirstIndent);
  grid.Add(BuddyLabel(QStringLiteral("&First line:"), firstIndent_, body), firstIndent_);
  grid.Layout()->setColumnStretch(1, 1);
  if (!narrow) grid.Layout()->setColumnStretch(3, 1);

  // The first style is shown by hand because no handler is connected yet. With nothing to offer,
  // shown_ stays -1 and StoreShown does nothing.
  if (element_->count() > 0) {
    element_->setCurrentIndex(0);
    Show(element_->itemData(0).toInt());
  }
  // When this runs the list has already moved to the new item, but shown_ still names the old
  // style. Storing first therefore puts the controls' values into the style they belong to;
  // showing first would overwrite them.
  connect(element_, &QComboBox::currentIndexChanged, this, [this](int item) {
    StoreShown();
    if (item >= 0) Show(element_->itemData(item).toInt());
  });
  connect(preset_list_, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (item >= 0 && item < static_cast<int>(std::size(kPresets))) ChoosePreset(kPresets[item]);
  });

  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  element_->setFocus();
}

void StylesDialog::Show(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(copy_.size())) return;
  const ElementStyle& s = copy_[static_cast<size_t>(index)];
  // A step of -2 selects item 3 (-2 + 5). Steps beyond the list show as its nearest end, and
  // kInherit is tested first because clamping would turn 127 into +10.
  size_->setCurrentIndex(s.sizeDelta == kInherit ? size_->count() - 1
                                                 : std::clamp<int>(s.sizeDelta, kSmallestStep, kLargestStep) -
                                                       kSmallestStep);
  ShowIndex(colour_, s.colour);
  ShowIndex(bold_, s.bold);
  ShowIndex(italic_, s.italic);
  ShowIndex(underline_, s.underline);
  // Starts at "Inherit", which remains selected when no alignment in the table has the stored
  // value.
  int align = align_->count() - 1;
  for (int i = 0; i < static_cast<int>(std::size(kAlignments)); ++i) {
    if (s.align == kAlignments[i].value) {
      align = i;
      break;
    }
  }
  align_->setCurrentIndex(align);
  ShowIndent(leftIndent_, s.leftIndent);
  ShowIndent(rightIndent_, s.rightIndent);
  ShowIndent(firstIndent_, s.firstIndent);
  // Set together with the controls, as StoreShown trusts it to say whose values they hold.
  shown_ = index;
}

void StylesDialog::StoreShown() {
  if (shown_ < 0) return;
  ElementStyle& s = copy_[static_cast<size_t>(shown_)];
  // The reverse of the calculation in Show: item 8 becomes 8 - 5 = +3.
  s.sizeDelta = static_cast<int8_t>(IsInherit(size_) ? kInherit : size_->currentIndex() + kSmallestStep);
  s.colour = static_cast<uint8_t>(StoredIndex(colour_));
  s.bold = static_cast<uint8_t>(StoredIndex(bold_));
  s.italic = static_cast<uint8_t>(StoredIndex(italic_));
  s.underline = static_cast<uint8_t>(StoredIndex(underline_));
  s.align = IsInherit(align_) ? kInherit : kAlignments[align_->currentIndex()].value;
  s.leftIndent = StoredIndent(leftIndent_);
  s.rightIndent = StoredIndent(rightIndent_);
  s.firstIndent = StoredIndent(firstIndent_);
}

void StylesDialog::ChoosePreset(StylePreset preset) {
  if (preset == preset_) return;
  // An edit that is still only in the controls has to reach the copy first, or the comparison
  // below would take the style for an unchanged one.
  StoreShown();
  StyleTable chosen;
  chosen.LoadPreset(preset);
  for (size_t i = 0; i < copy_.size(); ++i) {
    const ElementStyle& base = chosen.Base(copy_[i].name);
    // A style the user changed keeps the user's values; the others follow the preset.
    if (SameFormatting(copy_[i], base_[i])) CopyFormatting(base, copy_[i]);
    // The base moves on only after the comparison above, which needs the previous preset's values.
    CopyFormatting(base, base_[i]);
  }
  preset_ = preset;
  // Refreshes the controls without storing them. Left as they were, they would put the old
  // preset's values back at the next StoreShown.
  if (shown_ >= 0) Show(shown_);
}

// The reference points into the dialog, so the dialog has to outlive its use.
const std::vector<ElementStyle>& StylesDialog::Edited() {
  StoreShown();
  return copy_;
}

bool ApplyStyles(ReaderView& view, StyleTable& table, const std::vector<ElementStyle>& edited,
                 const SaveStyleTable& save) {
  return ApplyStyles(view, table, table.Preset(), edited, save);
}

bool ApplyStyles(ReaderView& view, StyleTable& table, StylePreset preset, const std::vector<ElementStyle>& edited,
                 const SaveStyleTable& save) {
  // The edited list has to be a copy of the whole table, since styles are matched by position
  // while the preset stays the same. An empty list or one of another length changes nothing and
  // counts as success.
  if (edited.empty() || static_cast<int32_t>(edited.size()) != table.Count()) return true;
  bool changed = false;
  // One source for each style of the table; null means that the style is left as it is.
  std::vector<const ElementStyle*> from(edited.size());
  for (size_t i = 0; i < edited.size(); ++i) from[i] = &edited[i];
  if (preset != table.Preset()) {
    // The edited copy holds the user's values on top of the new preset; the presets may not
    // hold the same styles, so each is found by its name (and one the copy lacks keeps the
    // preset's values).
    table.LoadPreset(preset);
    // A new preset has to be saved and shown even if no single style differs after the reload.
    changed = true;
    // Loading the preset may have changed the number and order of the styles, so the match by
    // position no longer holds.
    from.assign(static_cast<size_t>(table.Count()), nullptr);
    for (int32_t i = 0; i < table.Count(); ++i) {
      for (const ElementStyle& style : edited) {
        if (style.name == table.At(i).name) from[static_cast<size_t>(i)] = &style;
      }
    }
  }
  for (int32_t i = 0; i < table.Count(); ++i) {
    if (!from[static_cast<size_t>(i)]) continue;
    const ElementStyle& from_style = *from[static_cast<size_t>(i)];
    ElementStyle& to = table.At(i);
    if (SameStyle(from_style, to)) continue;
    CopyFormatting(from_style, to);
    to.flags = from_style.flags;
    changed = true;
  }
  if (!changed) return true;
  // Without a save function the result is true. A failed save does not stop the steps below: the
  // table in memory has changed already, and the book has to agree with it.
  const bool written = !save || save(table);
  // The document is rebuilt before the view is told, so that the view lays out the new one. No
  // book may be open.
  if (Book* book = view.GetBook()) book->RebuildDocument();
  view.DocumentRestyled();
  return written;
}

void RunStyles(QWidget* parent, ReaderView& view, const SaveStyleTable& save) {
  StyleTable& table = TheStyleTable();
  StylesDialog dialog(parent, table);
  if (dialog.exec() == QDialog::Accepted) ApplyStyles(view, table, dialog.Preset(), dialog.Edited(), save);
}

}  // namespace korvo
