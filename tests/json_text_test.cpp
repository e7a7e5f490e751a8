// Paths in JSON: exact for every byte string, readable where they are text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/json_text.h"

namespace pchdupes {
namespace {

TEST(JsonText, Utf8ValidityAndItsDisplayForm) {
  struct Case {
    std::string text;
    bool valid;
    std::string display;
  };
  for (const Case& c : {Case{"", true, ""}, Case{"K\xc3\xa4se", true, "K\xc3\xa4se"},
                        Case{"caf\xe9.pch", false, "caf\xef\xbf\xbd.pch"},
                        Case{"\xf0\x9f\x8e\xb9", true, "\xf0\x9f\x8e\xb9"},
                        Case{"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},          // overlong
                        Case{"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
                        Case{"\xe2\x82", false, "\xef\xbf\xbd\xef\xbf\xbd"},          // cut short
                        Case{"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}}) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    EXPECT_EQ(Utf8ForDisplay(c.text), c.display) << ::testing::PrintToString(c.text);
  }
}

TEST(JsonText, Base64RoundTripsAndRejectsWhatIsNotBase64) {
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                  std::string("foob"), std::string("\0\xff\x80 x", 5)}) {
    const std::string encoded = Base64Encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(Base64Decode(encoded), bytes) << encoded;
  }
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=Zm9"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

// Every path comes back byte for byte through a JSON parser, and the two
// names that the text reports show alike stay apart.
TEST(JsonText, PathsComeBackExactly) {
  const std::vector<std::string> paths = {
      "/plain/Pad.pch", std::string("/ctrl/\x01.pch"), "/literal/\\x01.pch", "/q/\"quoted\" back\\slash.pch",
      "/lf/new\nline.pch", "/latin1/caf\xe9.pch", std::string("/nul/a\0b.pch", 12), "/del/\x7f.pch"};
  std::string document = "{";
  AppendJsonPathField(document, "one", paths[5]);
  document += ", ";
  std::vector<std::string_view> views(paths.begin(), paths.end());
  AppendJsonPathList(document, "all", views, "  ");
  document += "}";
  const nlohmann::json parsed = nlohmann::json::parse(document);
  EXPECT_EQ(ReadJsonPath(parsed, "one"), paths[5]);
  EXPECT_EQ(parsed["one"], "/latin1/caf\xef\xbf\xbd.pch");
  EXPECT_EQ(ReadJsonPathList(parsed, "all"), paths);
  EXPECT_EQ(parsed["all"][1], "/ctrl/\x01.pch");
  EXPECT_EQ(parsed["all"][2], "/literal/\\x01.pch");
  EXPECT_TRUE(parsed["all_base64"][0].is_null());
  EXPECT_NE(document.find("\\u0001"), std::string::npos);
  EXPECT_EQ(document.find('\x7f'), std::string::npos);

  // A list of text only has no twin.
  std::string plain = "{";
  AppendJsonPathList(plain, "all", {"/a.pch"}, "  ");
  EXPECT_EQ(nlohmann::json::parse(plain + "}").contains("all_base64"), false);

  // Twins that do not fit are refused rather than guessed at.
  EXPECT_FALSE(ReadJsonPathList(nlohmann::json::parse(R"({"all": ["a"], "all_base64": [null, null]})"), "all"));
  EXPECT_FALSE(ReadJsonPath(nlohmann::json::parse(R"({"one": "a", "one_base64": "***"})"), "one"));
  EXPECT_FALSE(ReadJsonPath(nlohmann::json::parse(R"({"one": 3})"), "one"));
}

}  // namespace
}  // namespace pchdupes
