// The test binary is linked from the subsystem libraries, which leave out the program's own
// folder; the application's classes are compiled in here so the tests drive the real ones.
#include "../../src/app/absolute_path.cpp"
#include "../../src/app/ctv_frame.cpp"
#include "../../src/app/message_box.cpp"
#include "../../src/app/reader_app.cpp"
#include "../../src/app/reader_widget.cpp"
#include "../../src/app/single_instance.cpp"
#include "../../src/app/virtual_key.cpp"
#include "../../src/dialogs/load_progress_dialog.cpp"
