// The text reader of form descriptions on hostile input: nesting and
// numbers beyond what they can hold.
#include <gtest/gtest.h>

#include "FormText.h"

namespace {

TFormValue ValueOf(const std::string& text) {
  // Wraps the text as the value of property P in a one-object description; at(0) throws if no
  // property was read.
  return ParseFormText("object A: T\n  P = " + text + "\nend\n").properties.at(0).value;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

TEST(FormText, NestingIsBoundedInsteadOfExhaustingTheStack) {
  // 100000 levels of each kind: parentheses, nested objects, and nested items.
  const int deep = 100000;
  const std::string texts[] = {
      "object A: T\n  P = " + Repeat("(", deep) + "\nend\n",
      Repeat("object A: T\n", deep),
      "object A: T\n  P = " + Repeat("<item P = ", deep) + "\nend\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    // Each text must raise EParserError naming the depth limit rather than recursing until the
    // stack runs out; any other exception type escapes and fails the test.
    try {
      ParseFormText(text);
      ADD_FAILURE() << "no exception";
    } catch (const EParserError& e) {
      EXPECT_NE(std::string(e.what()).find("nesting too deep"), std::string::npos) << e.what();
    }
  }
  // Descriptions as deep as real forms get are read.
  const TFormObject shallow = ParseFormText(Repeat("object A: T\n", 20) + "  P = ((((1))))\n" + Repeat("end\n", 20));
  EXPECT_EQ(shallow.children.size(), 1u);
}

TEST(FormText, NumbersAndCharacterCodesMustFit) {
  // Hexadecimal is read as a 64-bit pattern and then negated, so -$8000000000000000 gives
  // INT64_MIN and $FFFFFFFFFFFFFFFF gives -1; decimal reaches exactly INT64_MIN and no further.
  EXPECT_EQ(ValueOf("-$8000000000000000").integer, INT64_MIN);
  EXPECT_EQ(ValueOf("$FFFFFFFFFFFFFFFF").integer, -1) << "hexadecimal is a 64-bit pattern";
  EXPECT_EQ(ValueOf("-9223372036854775808").integer, INT64_MIN);
  // Code 65535 comes out as three UTF-8 bytes; 65536 is already refused.
  EXPECT_EQ(ValueOf("#65535").text, "\xEF\xBF\xBF");
  // A code too long for any integer still gets the character-code message, not the number message.
  const std::pair<const char*, const char*> refused[] = {
      {"$10000000000000000", "number out of range"},
      {"9223372036854775808", "number out of range"},
      {"-9223372036854775809", "number out of range"},
      {"#65536", "character code out of range"},
      {"'a'#99999999999999999999", "character code out of range"},
  };
  for (const auto& [text, message] : refused) {
    try {
      ValueOf(text);
      ADD_FAILURE() << text << ": no exception";
    } catch (const EParserError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << text << ": " << e.what();
    }
  }
}
