// Names on the screen: nothing in a name can reorder or break the text
// around it.
#include <gtest/gtest.h>

#include "report/visible_text.h"

namespace pchdupes {
namespace {

TEST(VisibleText, EscapesControlAndBidirectionalCharactersOnly) {
  struct Case {
    std::string name;
    std::string shown;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"Bank A/Lead.pch", "Bank A/Lead.pch"},
           Case{"a\nb\tc\rd\x01.pch", "a\\nb\\tc\\rd\\x01.pch"},
           // The override that makes "evil\u202Ehcp.exe" read as "evilexe.pch".
           Case{"evil\xe2\x80\xaehcp.pch", "evil\\u202Ehcp.pch"},
           Case{"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202A\\u202B\\u202C\\u202D"},
           Case{"\xe2\x81\xa6x\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066x\\u2067\\u2068\\u2069"},
           Case{"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200E\\u200F\\u061C"},
           // Their neighbours stay, and so do bytes that are not UTF-8.
           Case{"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
           Case{"K\xc3\xa4se \xff\xe2\x80", "K\xc3\xa4se \xff\xe2\x80"},
           // A dash and an Arabic letter share the first bytes of some of them.
           Case{"a\xe2\x80\x93" "b \xd8\xa8", "a\xe2\x80\x93" "b \xd8\xa8"},
           Case{"\xe2\x80\xae\n", "\\u202E\\n"},
       })
    EXPECT_EQ(VisibleText(c.name), c.shown) << ::testing::PrintToString(c.name);
}

}  // namespace
}  // namespace pchdupes
