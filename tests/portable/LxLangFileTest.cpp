// The language-file line rules: splitting at the first "=", the header
// test of the folder scan, and "<BR>" as a line break.
#include <gtest/gtest.h>

#include "LxLangFile.h"

TEST(LxLangFile, ALineSplitsAtItsFirstEqualsSignWithoutTrimming) {
  struct Case {
    WideString line, key, value;
  };
  // The line splits at the first '=', so "a=b=c" keeps "b=c" as its value; spaces stay, and a line
  // without '=' gives an empty key and value, the same as an empty line.
  const Case cases[] = {
      {WIDE("TfrmConfirm.btnOk.Caption=OK"), WIDE("TfrmConfirm.btnOk.Caption"), WIDE("OK")},
      {WIDE("a=b=c"), WIDE("a"), WIDE("b=c")},
      {WIDE(" key = value "), WIDE(" key "), WIDE(" value ")},
      {WIDE("key="), WIDE("key"), WIDE("")},
      {WIDE("=value"), WIDE(""), WIDE("value")},
      {WIDE("no separator"), WIDE(""), WIDE("")},
      {WIDE(""), WIDE(""), WIDE("")},
  };
  for (const Case& c : cases) {
    const TLxLangEntry entry = SplitLangLine(c.line);
    EXPECT_EQ(entry.Key, c.key);
    EXPECT_EQ(entry.Value, c.value);
  }
}

TEST(LxLangFile, ALaterLineWithTheSameKeyWins) {
  const TOwn<TLxStrToStrHashMap> table = Make<TLxStrToStrHashMap>(16, 2);
  // A later "k" replaces the earlier value, while "K" is a key of its own, so the table holds 3
  // entries.
  for (const WideString line : {WIDE("k=first"), WIDE("other=x"), WIDE("k=second"), WIDE("K=upper")})
    AddLangLine(*table, line);
  WideString value;
  ASSERT_TRUE(table->Find(WIDE("k"), value));
  EXPECT_EQ(value, WIDE("second"));
  EXPECT_EQ(table->Count(), 3);
}

TEST(LxLangFile, OnlyAFirstLineBeginningWithTheIdentifierKeyMarksALanguageFile) {
  // A prefix test: "!LanguageIDs" passes, but a lower-case key, a leading space or a shorter text
  // does not.
  EXPECT_TRUE(IsLangHeaderLine(WIDE("!LanguageID=2052")));
  EXPECT_TRUE(IsLangHeaderLine(WIDE("!LanguageIDs")));
  EXPECT_FALSE(IsLangHeaderLine(WIDE("!languageid=2052")));
  EXPECT_FALSE(IsLangHeaderLine(WIDE(" !LanguageID=2052")));
  EXPECT_FALSE(IsLangHeaderLine(WIDE("!LanguageI")));
  EXPECT_FALSE(IsLangHeaderLine(WIDE("")));
}

TEST(LxLangFile, BreakTagsInAnyCaseBecomeLineBreaksAndBack) {
  // "<br>" in any letter case becomes CRLF; near misses stay as they are, and in "<<BR>>" only the
  // inner tag is replaced.
  EXPECT_EQ(ExpandLineBreaks(WIDE("one<br>two<BR>three<bR>four<Br>")), WIDE("one\r\ntwo\r\nthree\r\nfour\r\n"));
  EXPECT_EQ(ExpandLineBreaks(WIDE("<B R> <BR <BRR> <<BR>>")), WIDE("<B R> <BR <BRR> <\r\n>"));
  // Only a CR LF pair becomes "<BR>"; a lone CR or LF is kept, and a round trip turns any tag into
  // upper case.
  EXPECT_EQ(CollapseLineBreaks(WIDE("one\r\ntwo\rthree\nfour")), WIDE("one<BR>two\rthree\nfour"));
  EXPECT_EQ(CollapseLineBreaks(ExpandLineBreaks(WIDE("a<br>b"))), WIDE("a<BR>b"));
}
