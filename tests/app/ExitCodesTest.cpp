/*
 * Passes a table of results through report, checking both the text written to the stream and the
 * returned status. Success and failures already told print nothing.
 */
#include "app/driver/ExitCodes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vl::app {
namespace {

// The one place a failure becomes the words the user reads and the program's exit status.
TEST(ExitCodes, AFailureIsWordedOnceAndMapsToItsStatus) {
  // In the last row asFailure puts its prefix before the message and turns a bad request into
  // kFailure.
  struct Case {
    const char* what;
    Status result;
    const char* printed;
    int status;
  } cases[] = {
      {"done", Status{}, "", kOk},
      {"failed work", Failure{"could not save x: full"}, "error: could not save x: full\n", kFailure},
      {"a bad request", badRequest("no row \"Y\""), "error: no row \"Y\"\n", kBadRequest},
      {"told already", told(), "", kFailure},
      {"told, a bad request", told(FailureKind::BadRequest), "", kBadRequest},
      {"made sound work", asFailure(Status(badRequest("no button")), "pressing: "), "error: pressing: no button\n",
       kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh stream per row keeps earlier text out.
    std::ostringstream err;
    EXPECT_EQ(report(c.result, err), c.status);
    EXPECT_EQ(err.str(), c.printed);
  }
}

}  // namespace
}  // namespace vl::app
