#include "app/console_modes.h"
#include "app/qt_modules.h"
#include "app/render_mode.h"
#include "platform/settings.h"
#include "platform/utf.h"

extern "C" int KorvoRenderMain(int argc, char** argv) {
  // The module has the program's settings code of its own.
  korvo::Settings::SetProgramName(korvo::FromUtf8(argv[0]));
  const korvo::CommandLine line = korvo::ParseCommandLine(argc, argv);
  return line.mode == "--page-text" ? korvo::RunPageText(line.options) : korvo::RunRender(line.options);
}
