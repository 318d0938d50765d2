// The program's own list with a hundred thousand rows whose texts come from a provider: from
// an empty list to its first painted page, and a jump to its last row painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <optional>
#include <string>

#include "controls/x_list_box.h"

namespace korvo::bench {
namespace {

constexpr int kRows = 100000;

std::u16string Name(int32_t data) { return u"Chapter " + std::u16string(1, char16_t(u'A' + data % 26)) + u" of the book"; }

void Fill(XListBox& list) {
  list.SetImageList(ApplicationImages());
  list.SetTextProvider([](int which, int32_t, int32_t data) {
    return which == 0 ? Name(data) : std::u16string(u"42%");
  });
  for (int32_t i = 0; i < kRows; ++i) list.AddItem(std::nullopt, std::nullopt, icon::kContentsEntry, i % 3, i);
  list.Rebuild();
}

void Paint(XListBox& list, QImage& image) { list.viewport()->render(&image); }

// The application object is made by the app benchmarks before any benchmark runs.
void BM_ListOf100000RowsToFirstPaint(benchmark::State& state) {
  QImage image(480, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    XListBox list;
    list.resize(480, 600);
    Fill(list);
    Paint(list, image);
  }
}
BENCHMARK(BM_ListOf100000RowsToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListOf100000RowsEndKeyToPaint(benchmark::State& state) {
  QImage image(480, 600, QImage::Format_RGB32);
  XListBox list;
  list.resize(480, 600);
  Fill(list);
  Paint(list, image);
  bool atEnd = false;
  for (auto _ : state) {
    QKeyEvent key(QEvent::KeyPress, atEnd ? Qt::Key_Home : Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &key);
    Paint(list, image);
    atEnd = !atEnd;
  }
}
BENCHMARK(BM_ListOf100000RowsEndKeyToPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvo::bench
