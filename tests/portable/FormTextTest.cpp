// The text reader of form descriptions on hostile input.
#include <gtest/gtest.h>

#include "FormText.h"

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

TEST(FormText, NestingIsBoundedInsteadOfExhaustingTheStack) {
  const int deep = 100000;
  const std::string texts[] = {
      "object A: T\n  P = " + Repeat("(", deep) + "\nend\n",
      Repeat("object A: T\n", deep),
      "object A: T\n  P = " + Repeat("<item P = ", deep) + "\nend\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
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
