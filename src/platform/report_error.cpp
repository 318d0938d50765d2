#include "platform/report_error.h"

#include <cstdio>

#include "platform/utf.h"

namespace korvo {

namespace {
ErrorSink& Sink() {
  static ErrorSink sink;
  return sink;
}
}  // namespace

ErrorSink SetErrorSink(ErrorSink sink) {
  ErrorSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

void ReportError(const std::u16string& message) {
  // Messages are cut at 2048 characters, as the error box always did.
  std::u16string text = message.size() > 2047 ? message.substr(0, 2047) : message;
  if (Sink()) {
    Sink()(text);
  } else {
    std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
  }
}

}  // namespace korvo
