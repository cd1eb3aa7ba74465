// The language manager's string routines: tokens, integer texts,
// trailing numbers, character positions and class ancestry.
#include <gtest/gtest.h>

#include "Classes.h"
#include "LxStrUtils.h"

TEST(LxStrUtils, TokensRunToTheNextSeparatorAndSkipOneSeparator) {
  const TLxCharSet separators = MakeCharSet(",;");
  const WideString text = WIDE("Tahoma,9;;B");
  // Positions are 1-based; each call returns the text up to the next separator and moves pos past
  // exactly one separator, so ";;" yields an empty token.
  int pos = 1;
  std::vector<WideString> tokens;
  while (pos <= static_cast<int>(text.size())) tokens.push_back(ExtractToken(text, pos, separators));
  EXPECT_EQ(tokens, (std::vector<WideString>{WIDE("Tahoma"), WIDE("9"), WIDE(""), WIDE("B")}));
  // After the last token pos is one past the end, and a further call returns an empty token.
  EXPECT_EQ(pos, static_cast<int>(text.size()) + 1);
  EXPECT_EQ(ExtractToken(text, pos, separators), WIDE(""));

  EXPECT_TRUE(CharInSet(WideChar(';'), separators));
  EXPECT_FALSE(CharInSet(WideChar(0x12C), separators));  // 0x12C & 0xFF is ','
}

TEST(LxStrUtils, IntegerTextsAreWholeThirtyTwoBitNumbers) {
  struct Case {
    const char* text;
    bool integer;
  };
  // Leading spaces, a sign and the prefixes '$', 'x' or '0X' are accepted; trailing spaces are
  // not. $FFFFFFFF is accepted as a 32-bit pattern, but decimal 2147483648 is refused.
  const Case cases[] = {
      {"42", true},          {"  -7", true},        {"+7", true},          {"$1F", true},
      {"x1f", true},         {"0X1F", true},        {"-$10", true},        {"2147483647", true},
      {"-2147483648", true}, {"$FFFFFFFF", true},   {"2147483648", false}, {"$100000000", false},
      {"", false},           {"   ", false},        {"-", false},          {"$", false},
      {"12a", false},        {"1 2", false},        {"7 ", false},         {"0x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
}

TEST(LxStrUtils, TrailingNumbersAndNthCharacterPositions) {
  using Split = std::pair<AnsiString, Integer>;
  // Trailing digits are split off as a number; without any the whole name comes back with -1.
  EXPECT_EQ(SplitTrailingNumber("Item12"), (Split{"Item", 12}));
  EXPECT_EQ(SplitTrailingNumber("Item"), (Split{"Item", -1}));
  // Leading zeros are allowed, and all-digit names leave an empty stem.
  EXPECT_EQ(SplitTrailingNumber("007"), (Split{"", 7}));
  // A digit run too large for Integer is not split: the name stays whole with -1.
  EXPECT_EQ(SplitTrailingNumber("Item99999999999"), (Split{"Item99999999999", -1}));

  // Returns the 1-based position of the n-th occurrence, or 0 when there are fewer occurrences,
  // when n is 0, or when the text is empty.
  EXPECT_EQ(NthCharPos('.', "a.b.c", 1), 2);
  EXPECT_EQ(NthCharPos('.', "a.b.c", 2), 4);
  EXPECT_EQ(NthCharPos('.', "a.b.c", 3), 0);
  EXPECT_EQ(NthCharPos('.', "a.b.c", 0), 0);
  EXPECT_EQ(NthCharPos('.', "", 1), 0);
}

TEST(LxStrUtils, ClassNamesMatchUpTheAncestryWithoutRegardToCase) {
  const TOwn<TStringList> list = Make<TStringList>();
  // Names match the class or any ancestor without regard to case, given either an object or a
  // class; a null object matches nothing.
  EXPECT_TRUE(ClassNameInAncestry(list.get(), "tstrings"));
  EXPECT_TRUE(ClassNameInAncestry(TStringList::StaticClass(), "TPersistent"));
  EXPECT_FALSE(ClassNameInAncestry(list.get(), "TCollection"));
  EXPECT_FALSE(ClassNameInAncestry(static_cast<TObject*>(nullptr), "TObject"));
}
