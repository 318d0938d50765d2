#pragma once
// The program's error box. Where the message goes is replaceable: the command-line modes
// print it to standard error, the window shows a message box captioned "Error", tests
// capture it.
#include <functional>
#include <string>

namespace korvo {

using ErrorSink = std::function<void(const std::u16string& message)>;

// Installs a sink and returns the previous one; an empty sink restores standard error.
ErrorSink SetErrorSink(ErrorSink sink);
void ReportError(const std::u16string& message);

}  // namespace korvo
