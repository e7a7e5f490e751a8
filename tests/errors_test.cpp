// The library's errors: each kind words its sentence from its facts, and a
// catcher of the silent abort still catches a rejection.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "read/patch.h"

namespace pchdupes {
namespace {

TEST(Failure, SentencesComeFromTheFacts) {
  struct Case {
    const char* name;
    TFailure failure;
    std::string message;
    std::string withoutPath;
  };
  const Case cases[] = {
      {"with a reason", {"Cannot read", "/a/b.pch", "Permission denied"}, "Cannot read /a/b.pch: Permission denied",
       "Cannot read: Permission denied"},
      {"without a reason", {"Cannot read the folder", "/a", ""}, "Cannot read the folder /a.", "Cannot read the folder"},
      // A path that looks like a sentence of its own is still only the path.
      {"path holding a colon", {"Rejected", "/x/Pad: b.pch", "why"}, "Rejected /x/Pad: b.pch: why", "Rejected: why"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure.Message(), c.message) << c.name;
    EXPECT_EQ(c.failure.WithoutPath(), c.withoutPath) << c.name;
  }
}

TEST(Errors, EachKindCarriesItsFacts) {
  const EInOutError io("Cannot write", "/r/out.txt", "No space left on device");
  EXPECT_STREQ(io.what(), "Cannot write /r/out.txt: No space left on device");
  EXPECT_EQ(io.Facts().path, "/r/out.txt");
  EXPECT_EQ(io.Facts().reason, "No space left on device");

  const EInOutError moved = EInOutError::MovedAndReplaced("/a/x.pch", "/d/x.pch");
  EXPECT_STREQ(moved.what(), "/a/x.pch changed while it was moved, and its place has been taken since: it is at /d/x.pch");
  EXPECT_EQ(moved.Facts().action, "Cannot move");
  EXPECT_EQ(moved.Facts().path, "/a/x.pch");
}

TEST(Errors, ARejectedPatchIsASilentAbortThatNamesItsFile) {
  try {
    TPatch::FromText("/c/Info.pch", "[Header]\nInfo=converted\n");
    FAIL() << "read";
  } catch (const EAbort& abort) {
    const auto* rejected = dynamic_cast<const ERejected*>(&abort);
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(rejected->Facts().path, "/c/Info.pch");
    EXPECT_EQ(rejected->Facts().reason, kInfoHeaderReason);
    EXPECT_STREQ(rejected->what(), "Rejected /c/Info.pch: its header's first line begins with \"Info\"");
  }
}

}  // namespace
}  // namespace pchdupes
