/*
 * Builds its texts as UTF-16 with CR LF line ends and shows two of them by turns in one read-only
 * edit. RunAbout has the report made before the dialog opens; the dialog keeps it in report_,
 * while the notices are put together afresh at each switch to them. Toggle swaps the two, with
 * reportShown_ telling which is on screen. Whatever goes into a widget from these texts passes
 * through Lines first. The notices join fixed wording to version numbers, some asked of the
 * library at run time, others set by its headers at compile time.
 */
#include "dialogs/about_dialog.h"

#include <expat.h>
#include <png.h>
#include <sqlite3.h>
#include <unicode/uvernum.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/image_list.h"
#include "dialogs/dialog_layout.h"
#include "document/book.h"
#include "document/file_report.h"
#include "platform/utf.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

// A notice ends without a line break, so the first CR LF ends its last line and the second leaves
// the empty one.
constexpr char16_t kBlankLine[] = u"\r\n\r\n";

// The edit shows lines ended by LF; the reader's texts end them with CR LF.
QString Lines(const std::u16string& text) {
  QString lines = QString::fromStdU16String(text);
  // Only whole CR LF pairs are replaced; a lone CR or LF stays as it is.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

std::u16string Text(const char* utf8) { return FromUtf8(utf8); }

std::u16string VersionOf(const char* library, const std::string& version) {
  return Text(library) + u" " + Text(version.c_str()) + u"\r\n";
}

// Expat names itself in its version text.
std::string ExpatVersion() {
  const std::string version = XML_ExpatVersion();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: "expat_2.5.0" gives "2.5.0", and a text without the prefix is returned whole.
  return version.rfind("expat_", 0) == 0 ? version.substr(6) : version;
}

// Room for a report line without wrapping, where the screen has it.
class ReportText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  QSize sizeHint() const override {
    // Measured from the widget's current font at each call, so the wished size of 52 average
    // characters by 11 lines grows with the font.
    const QFontMetrics metrics(font());
    return QSize(metrics.averageCharWidth() * 52, metrics.lineSpacing() * 11);
  }
};

}  // namespace

std::u16string AboutDialog::VersionText() {
  return FormatText("Korvo Reader v2.0b%d", kBuild) +
         u"\r\nAn e-book and text reader for Linux desktops and handhelds.";
}

std::u16string AboutDialog::LibraryNotices() {
  // The number packs three parts in decimal, three digits for each of the last two: 2001005 gives
  // 2001005 / 1000000 = 2, 2001 % 1000 = 1 and 2001005 % 1000 = 5, so "2.1.5". As a macro it tells
  // of the headers compiled against, not of the library loaded.
  const unsigned jpeg = LIBJPEG_TURBO_VERSION_NUMBER;
  const std::u16string jpegVersion = FormatText("%u.%u.%u", jpeg / 1000000, jpeg / 1000 % 1000, jpeg % 1000);
  std::u16string notices;
  notices += VersionOf("Expat", ExpatVersion()) +
             u"Copyright (c) 1998-2000 Thai Open Source Software Center Ltd and Clark Cooper\r\n"
             u"Copyright (c) 2001-2022 Expat maintainers\r\n"
             u"Permission is hereby granted, free of charge, to any person obtaining a copy of this software "
             u"and associated documentation files (the \"Software\"), to deal in the Software without "
             u"restriction, including without limitation the rights to use, copy, modify, merge, publish, "
             u"distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the "
             u"Software is furnished to do so, subject to the following conditions: The above copyright notice "
             u"and this permission notice shall be included in all copies or substantial portions of the "
             u"Software. THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.";
  notices += kBlankLine;
  // JPEG_LIB_VERSION is the level of the libjpeg interface, such as 62 or 80, and is a separate
  // number from the library's own version.
  notices += u"libjpeg-turbo " + jpegVersion + FormatText(" (JPEG library version %d)\r\n", JPEG_LIB_VERSION) +
             u"This software is based in part on the work of the Independent JPEG Group.\r\n"
             u"Copyright (C) 1991-2020, Thomas G. Lane, Guido Vollbeding.\r\n"
             u"Copyright (C) 2009-2023 D. R. Commander and the libjpeg-turbo contributors.";
  notices += kBlankLine;
  // libpng does not use the argument here, so no png_struct has to be made just to ask for the
  // version.
  notices += VersionOf("libpng version", png_get_libpng_ver(nullptr)) +
             u"Copyright (c) 1995-2023 The PNG Reference Library Authors.\r\n"
             u"Copyright (c) 2000-2002, 2004, 2006-2018 Glenn Randers-Pehrson.\r\n"
             u"Copyright (c) 1996-1997 Andreas Dilger. Copyright (c) 1995-1996 Guy Eric Schalnat, Group 42, Inc.\r\n"
             u"The software is supplied \"as is\", without warranty of any kind. Permission is hereby granted to "
             u"use, copy, modify, and distribute this software, or portions hereof, for any purpose, without "
             u"fee, subject to the following restrictions: 1. The origin of this software must not be "
             u"misrepresented. 2. Altered versions must be plainly marked as such and must not be "
             u"misrepresented as being the original software. 3. This Copyright notice may not be removed or "
             u"altered from any source or altered source distribution.";
  notices += kBlankLine;
  // Asked of the library in use at run time, so a newer shared zlib shows its own number without a
  // rebuild; SQLite and Qt below are asked the same way.
  notices += VersionOf("zlib", zlibVersion()) +
             u"Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\r\n"
             u"This software is provided 'as-is', without any express or implied warranty. In no event will the "
             u"authors be held liable for any damages arising from the use of this software. Permission is "
             u"granted to anyone to use this software for any purpose, including commercial applications, and "
             u"to alter it and redistribute it freely, subject to the following restrictions: 1. The origin of "
             u"this software must not be misrepresented; you must not claim that you wrote the original "
             u"software. 2. Altered source versions must be plainly marked as such, and must not be "
             u"misrepresented as being the original software. 3. This notice may not be removed or altered from "
             u"any source distribution.";
  notices += kBlankLine;
  notices += VersionOf("SQLite", sqlite3_libversion()) +
             u"The author disclaims copyright to this source code. In place of a legal notice, here is a "
             u"blessing: May you do good and not evil. May you find forgiveness for yourself and forgive "
             u"others. May you share freely, never taking more than you give.";
  notices += kBlankLine;
  // A string macro from ICU's header, fixed when the program is compiled.
  notices += VersionOf("ICU", U_ICU_VERSION) +
             u"Copyright (C) 2016 and later Unicode, Inc. and others. Distributed under the terms of the "
             u"Unicode License (https://www.unicode.org/copyright.html).";
  notices += kBlankLine;
  notices += VersionOf("Qt", qVersion()) +
             u"Copyright (C) The Qt Company Ltd. and other contributors. Used under the terms of the GNU Lesser "
             u"General Public License version 3.";
  // No blank line follows the last notice, so a library added after it has to put kBlankLine in
  // front of its own text.
  return notices;
}

// The parameter is moved into report_ and must not be read after that; the body uses the member.
// An empty report is allowed and leaves the edit blank.
AboutDialog::AboutDialog(QWidget* parent, std::u16string report) : QDialog(parent), report_(std::move(report)) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("About Korvo Reader"));
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(body);
  // The local label named icon does not get in the way of icon::kBookFile: before "::" the
  // language looks up only namespaces, types and templates, not variables.
  QPixmap book = ApplicationImages()->Pixmap(icon::kBookFile);
  // Ratio 1 makes one image pixel one logical pixel. It has to be set before setPixmap, which
  // gives the label its own copy.
  book.setDevicePixelRatio(1);
  icon->setPixmap(book);
  icon->setAlignment(Qt::AlignTop);
  auto* version = WithId(new QLabel(Lines(VersionText()), body), kVersion);
  version->setWordWrap(true);
  top->addWidget(icon);
  top->addWidget(version, 1);
  column->addLayout(top);

  text_ = WithId(new ReportText(body), kReport);
  text_->setReadOnly(true);
  text_->setPlainText(Lines(report_));
  // Lets the dialog shrink well below the edit's sizeHint on a small screen; the text then
  // scrolls.
  text_->setMinimumSize(120, 80);
  column->addWidget(text_, 1);

  QDialogButtonBox* buttons = FinishDialog(this, body, QDialogButtonBox::Ok);
  toggle_ = WithId(new QPushButton(QStringLiteral("&Copyrights"), this), kToggle);
  // A push button in a dialog is auto-default unless told otherwise and would then answer Enter
  // when it has the focus.
  toggle_->setAutoDefault(false);
  // The action role neither accepts nor rejects, so a click leaves the dialog open and just
  // reaches Toggle.
  buttons->addButton(toggle_, QDialogButtonBox::ActionRole);
  connect(toggle_, &QPushButton::clicked, this, [this] { Toggle(); });
}

// The flag still describes the old text while the branch is chosen and is flipped last. The button
// names the text the next click will bring, so it reads "File Info" while the notices are shown.
void AboutDialog::Toggle() {
  if (reportShown_) {
    text_->setPlainText(Lines(LibraryNotices()));
    toggle_->setText(QStringLiteral("&File Info"));
  } else {
    text_->setPlainText(Lines(report_));
    toggle_->setText(QStringLiteral("&Copyrights"));
  }
  reportShown_ = !reportShown_;
}

void RunAbout(QWidget* parent, const ReaderView& view) {
  const Book* book = view.CurrentBook();
  // Without an open book the report is empty. The reading position is taken here, once, and
  // switching the text back and forth does not ask for it again.
  AboutDialog dialog(parent, book ? FileReport(*book, view.ReadingPosition()) : std::u16string());
  dialog.exec();
}

}  // namespace korvo
