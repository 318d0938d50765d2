// What an event handler's failure leaves behind once it has been caught.
#include "app/guarded.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

// A failure with a text of its own goes to standard error behind the name of the activity,
// exhausted memory goes to the error box, and success leaves both empty.
TEST(Guarded, AFailureIsSaidWithWhatWasBeingDone) {
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string log;      // on standard error
    std::u16string box;   // in the error box
  };
  const Case cases[] = {
      {"a failed read", [] { throw FileException(FileErrorCause::Other); },
       "Error while painting the page: file read failed\n", u""},
      {"any other failure", [] { throw std::runtime_error("damaged table"); },
       "Error while painting the page: damaged table\n", u""},
      {"exhausted memory", [] { throw std::bad_alloc(); }, "", u"Out of memory."},
      {"no failure", [] {}, "", u""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so Last() can't answer with a box from the case before.
    testing::CapturedErrors errors;
    ::testing::internal::CaptureStderr();
    // Guarded has to swallow the exception: one let through would end the test with standard error
    // still captured.
    Guarded("painting the page", c.action);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log) << c.name;
    EXPECT_EQ(errors.Last(), c.box) << c.name;
  }
}

}  // namespace
}  // namespace korvo
