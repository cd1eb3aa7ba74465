// The portable wide routines: file names, command-line arguments, search
// and replace, line breaks, splitting and the 8-bit result copier.
#include <gtest/gtest.h>

#include "WideStrUtils.h"

namespace {

// These are the characters that end a word in the whole-word replacements below. Letters are not
// among them, so "cat" inside "concat" or "catcat" is no word.
bool AsciiBoundary(WideChar c) {
  return c == 0 || c == WideChar(' ') || c == WideChar(',') || c == WideChar('.') || c == WideChar('!');
}

}  // namespace

TEST(WidePathNames, ExtractAndChangeTheirParts) {
  struct Case {
    WideString name, path, dir, file, ext;
  };
  // The path keeps its trailing delimiter, and the directory drops it except after a drive root or
  // a lone backslash. Where two backslashes end the name, the directory keeps both. The extension
  // is taken from the file part only, so "C:\a.b\c" has none.
  const Case cases[] = {
      {WIDE("C:\\a\\b.txt"), WIDE("C:\\a\\"), WIDE("C:\\a"), WIDE("b.txt"), WIDE(".txt")},
      {WIDE("C:"), WIDE("C:"), WIDE("C:"), WIDE(""), WIDE("")},
      {WIDE("C:\\"), WIDE("C:\\"), WIDE("C:\\"), WIDE(""), WIDE("")},
      {WIDE("\\"), WIDE("\\"), WIDE("\\"), WIDE(""), WIDE("")},
      {WIDE("C:x.y"), WIDE("C:"), WIDE("C:"), WIDE("x.y"), WIDE(".y")},
      {WIDE("\\\\srv\\share\\"), WIDE("\\\\srv\\share\\"), WIDE("\\\\srv\\share"), WIDE(""), WIDE("")},
      {WIDE("C:\\a.b\\c"), WIDE("C:\\a.b\\"), WIDE("C:\\a.b"), WIDE("c"), WIDE("")},
      {WIDE("name"), WIDE(""), WIDE(""), WIDE("name"), WIDE("")},
      {WIDE("d\\a\\\\"), WIDE("d\\a\\\\"), WIDE("d\\a\\\\"), WIDE(""), WIDE("")},
      {WIDE("\x4E2D\\\x6587.ini"), WIDE("\x4E2D\\"), WIDE("\x4E2D"), WIDE("\x6587.ini"), WIDE(".ini")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideExtractFilePath(c.name), c.path);
    EXPECT_EQ(WideExtractFileDir(c.name), c.dir);
    EXPECT_EQ(WideExtractFileName(c.name), c.file);
    EXPECT_EQ(WideExtractFileExt(c.name), c.ext);
  }
  // An extension is added when there is none and otherwise replaces the last one. An empty
  // extension removes only the last, so "x.tar.gz" gives "x.tar".
  EXPECT_EQ(WideChangeFileExt(WIDE("C:\\a.b\\c"), WIDE(".txt")), WIDE("C:\\a.b\\c.txt"));
  EXPECT_EQ(WideChangeFileExt(WIDE("C:\\a\\CHS.ini"), WIDE(".txt")), WIDE("C:\\a\\CHS.txt"));
  EXPECT_EQ(WideChangeFileExt(WIDE("x.tar.gz"), WIDE("")), WIDE("x.tar"));
}

TEST(WidePathNames, AddAndRemoveTrailingBackslashesAndFindDelimiters) {
  // An empty name becomes a lone backslash rather than staying empty.
  EXPECT_EQ(WideIncludeTrailingBackslash(WIDE("")), WIDE("\\"));
  EXPECT_EQ(WideIncludeTrailingBackslash(WIDE("C:\\a")), WIDE("C:\\a\\"));
  EXPECT_EQ(WideIncludeTrailingPathDelimiter(WIDE("C:\\a\\")), WIDE("C:\\a\\"));
  // Only one trailing backslash is removed.
  EXPECT_EQ(WideExcludeTrailingBackslash(WIDE("C:\\a\\\\")), WIDE("C:\\a\\"));
  EXPECT_EQ(WideExcludeTrailingPathDelimiter(WIDE("")), WIDE(""));

  const WideString withZero(WIDE("a\0b"), 3);
  // The result is the 1-based position of the last character found in the delimiter set: in
  // "C:\a:b" the second colon is at 5. Zero means none was found.
  EXPECT_EQ(WideLastDelimiter(WIDE("\\:"), WIDE("C:\\a:b")), 5);
  EXPECT_EQ(WideLastDelimiter(WIDE("xyz"), WIDE("abc")), 0);
  // withZero holds a zero unit at position 2, yet a zero in the delimiter set is still not found.
  EXPECT_EQ(WideLastDelimiter(WideString(1, WideChar(0)), withZero), 0);  // zero characters never match
  // Positions are 1-based: 2 is the colon of "C:", while 0 and 3 lie outside the text and give
  // false.
  EXPECT_TRUE(WideIsDelimiter(WIDE(":"), WIDE("C:"), 2));
  EXPECT_FALSE(WideIsDelimiter(WIDE(":"), WIDE("C:"), 3));
  EXPECT_FALSE(WideIsDelimiter(WIDE(":"), WIDE("C:"), 0));
  EXPECT_TRUE(WideIsPathDelimiter(WIDE("a\\"), 2));
  EXPECT_FALSE(WideIsPathDelimiter(WIDE("a\\"), 1));
  EXPECT_FALSE(WideIsPathDelimiter(WIDE("a\\"), 3));
}

TEST(WideCommandLine, SplitsArgumentsAtBlanksAndJoinsQuotedParts) {
  // The line holds leading blanks, a quoted path with spaces, an empty "" pair, a"b c"d whose
  // quoted part joins its neighbours into "ab cd", and a quote never closed, which runs to the
  // end.
  const WideString line =
      WIDE("  \"C:\\Program Files\\Velquin\\Velquin.exe\" first \"\" a\"b c\"d \"two words\"  \"unterminated x");
  const WideString expected[] = {WIDE("C:\\Program Files\\Velquin\\Velquin.exe"), WIDE("first"), WIDE("ab cd"),
                                 WIDE("two words"), WIDE("unterminated x")};
  // Each call returns the point after the argument it read. The empty pair yields no argument, so
  // the expected list has no empty entry.
  const WideChar* p = line.c_str();
  for (const WideString& e : expected) {
    WideString param;
    p = WideGetParam(p, param);
    EXPECT_EQ(param, e);
  }
  // Past the last argument the output is cleared, not left as it was.
  WideString last = WIDE("not cleared");
  WideGetParam(p, last);
  EXPECT_EQ(last, WIDE(""));

  // Index 0 is the program, and the empty pair is not counted, so index 2 is "ab cd". An index
  // past the last argument gives an empty string.
  EXPECT_EQ(WideCommandLineParam(line.c_str(), 1), WIDE("first"));
  EXPECT_EQ(WideCommandLineParam(line.c_str(), 2), WIDE("ab cd"));  // the "" pair is not counted
  EXPECT_EQ(WideCommandLineParam(line.c_str(), 5), WIDE(""));
  EXPECT_EQ(WideCommandLineParam(WIDE("prog.exe a b"), 5), WIDE(""));
  EXPECT_EQ(WideCommandLineParam(WIDE("prog.exe a b"), 0), WIDE("prog.exe"));
  EXPECT_EQ(WideCommandLineParam(WIDE("prog.exe\t\x4E2D\x6587 \"\""), 1), WIDE("\x4E2D\x6587"));
  // Two adjacent empty pairs give no argument either, so index 1 is "x".
  EXPECT_EQ(WideCommandLineParam(WIDE("prog.exe \"\"\"\" x"), 1), WIDE("x"));
  EXPECT_EQ(WideCommandLineParam(WIDE(""), 0), WIDE(""));
}

TEST(WideStrings, DeleteAndFindFromAnOffset) {
  struct DeleteCase {
    WideString s;
    int index, count;
    WideString result;
  };
  // The index is 1-based: ("abcdef", 2, 3) removes "bcd" and leaves "aef". A count past the end
  // stops at the end, and an index of 0, an index past the length or a count of 0 change nothing.
  const DeleteCase deletes[] = {
      {WIDE("abcdef"), 2, 3, WIDE("aef")}, {WIDE("abcdef"), 4, 99, WIDE("abc")}, {WIDE("abc"), 0, 1, WIDE("abc")},
      {WIDE("abc"), 4, 1, WIDE("abc")},    {WIDE("abc"), 1, 0, WIDE("abc")},     {WIDE(""), 1, 1, WIDE("")},
  };
  for (const DeleteCase& c : deletes) {
    WideString s = c.s;
    WideDelete(s, c.index, c.count);
    EXPECT_EQ(s, c.result);
  }
  // The offset is the number of leading characters skipped, and results are 1-based. From 2 the
  // search starts at the third character and finds the second "ab" at 5; from 5 only "b" remains,
  // so the result is 0.
  EXPECT_EQ(WidePosFrom(WIDE("ab"), WIDE("xabxab"), 0), 2);
  EXPECT_EQ(WidePosFrom(WIDE("ab"), WIDE("xabxab"), 2), 5);
  EXPECT_EQ(WidePosFrom(WIDE("ab"), WIDE("xabxab"), 5), 0);
  EXPECT_EQ(WidePosFrom(WIDE("ab"), WIDE("xab"), 10), 0);
  EXPECT_EQ(WidePosFrom(WIDE(""), WIDE("xab"), 0), 0);
  // The text searches ignore case and return the same 1-based positions.
  EXPECT_EQ(WideTextPos(WIDE("AB"), WIDE("xaB")), 2);
  EXPECT_EQ(WideTextPosFrom(WIDE("ab"), WIDE("ABxAb"), 1), 4);
  // The second case shows the character after the brace need not be a backslash, while the third
  // shows a leading blank makes the test fail.
  EXPECT_TRUE(IsRTFText(WIDE("{\\rtf1\\ansi x}")));
  EXPECT_TRUE(IsRTFText(WIDE("{urtf1 x}")));
  EXPECT_FALSE(IsRTFText(WIDE(" {\\rtf1")));
  EXPECT_FALSE(IsRTFText(WIDE("plain")));
}

TEST(WideStrings, ReplaceHonoursCaseCountAndWholeWords) {
  struct Case {
    WideString s, oldPattern, newPattern;
    TReplaceFlags flags;
    bool wholeWord;
    WideString result;
  };
  const TReplaceFlags all{rfReplaceAll}, allIgnore{rfReplaceAll, rfIgnoreCase}, once{}, onceIgnore{rfIgnoreCase};
  // Without rfIgnoreCase only the exact "<BR>" is replaced. A whole-word match skipped inside
  // "concat" does not use up the single replacement. Replacing "a" with "aa" in "aaa" gives six
  // letters, so inserted text is not searched again, and an empty pattern changes nothing.
  const Case cases[] = {
      {WIDE("a<br>b<BR>c"), WIDE("<BR>"), WIDE("\r\n"), allIgnore, false, WIDE("a\r\nb\r\nc")},
      {WIDE("a<br>b<BR>c"), WIDE("<BR>"), WIDE("\r\n"), all, false, WIDE("a<br>b\r\nc")},
      {WIDE("a<br>b<BR>c"), WIDE("<BR>"), WIDE("-"), onceIgnore, false, WIDE("a-b<BR>c")},
      {WIDE("concat cat"), WIDE("cat"), WIDE("dog"), all, true, WIDE("concat dog")},
      {WIDE("cat concat cat"), WIDE("cat"), WIDE("dog"), once, true, WIDE("dog concat cat")},
      {WIDE("concat cat"), WIDE("cat"), WIDE("dog"), once, true, WIDE("concat dog")},  // a skipped match goes on
      {WIDE("catcat"), WIDE("cat"), WIDE("dog"), all, true, WIDE("catcat")},
      {WIDE("Cat, CAT!"), WIDE("cat"), WIDE("dog"), allIgnore, true, WIDE("dog, dog!")},
      {WIDE("xCATx"), WIDE("cat"), WIDE("-"), allIgnore, false, WIDE("x-x")},
      {WIDE("aaa"), WIDE("a"), WIDE("aa"), all, false, WIDE("aaaaaa")},
      {WIDE("abc"), WIDE(""), WIDE("x"), all, false, WIDE("abc")},
      {WIDE(""), WIDE("a"), WIDE("x"), all, false, WIDE("")},
      {WIDE("keep Case"), WIDE("zzz"), WIDE("x"), allIgnore, false, WIDE("keep Case")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WideStringReplace(c.s, c.oldPattern, c.newPattern, c.flags, c.wholeWord, &AsciiBoundary), c.result)
        << "in " << ::testing::PrintToString(c.s);
}

TEST(WideStrings, AdjustLineBreaksToOneStyle) {
  // The breaks are a lone CR, CRLF, LF, U+2028, then an LF followed by a CR, which counts as two
  // breaks and so becomes two in each style.
  const WideString mixed = WIDE("a\rb\r\nc\nd\x2028" "e\n\r");
  EXPECT_EQ(WideAdjustLineBreaks(mixed, lbsCRLF), WIDE("a\r\nb\r\nc\r\nd\r\ne\r\n\r\n"));
  EXPECT_EQ(WideAdjustLineBreaks(mixed, lbsLF), WIDE("a\nb\nc\nd\ne\n\n"));
  EXPECT_EQ(WideAdjustLineBreaks(mixed, lbsCR), WIDE("a\rb\rc\rd\re\r\r"));
  // CR, CRLF, LF and U+2028 each count as one break, giving four.
  EXPECT_EQ(WideAdjustLineBreaks(WIDE("\r\r\n\n\x2028"), lbsCRLF), WIDE("\r\n\r\n\r\n\r\n"));
  EXPECT_EQ(WideAdjustLineBreaks(WIDE(""), lbsCRLF), WIDE(""));
}

TEST(WideStrings, SplitAtCharStopsAtTheFirstEmptyPiece) {
  // A file dialog's multiple selection: folder, names, then two zeros.
  const WideChar selection[] = WIDE("C:\\dir\0a.txt\0b.txt\0\0ignored\0");
  EXPECT_EQ(WideSplitAtChar(selection, WideChar(0)),
            (std::vector<WideString>{WIDE("C:\\dir"), WIDE("a.txt"), WIDE("b.txt")}));
  // The empty piece between the doubled bars ends the list before "c". A last piece with no
  // separator after it is still returned, and a trailing separator adds nothing.
  EXPECT_EQ(WideSplitAtChar(WIDE("a|b||c"), WideChar('|')), (std::vector<WideString>{WIDE("a"), WIDE("b")}));
  EXPECT_EQ(WideSplitAtChar(WIDE("a|b"), WideChar('|')), (std::vector<WideString>{WIDE("a"), WIDE("b")}));
  EXPECT_EQ(WideSplitAtChar(WIDE("a|"), WideChar('|')), (std::vector<WideString>{WIDE("a")}));
  EXPECT_TRUE(WideSplitAtChar(WIDE(""), WideChar(0)).empty());

  std::vector<WideChar> many;
  // 600 pieces of "x" followed by a final zero all come back.
  for (int i = 0; i < 600; ++i) many.insert(many.end(), {WideChar('x'), WideChar(0)});
  many.push_back(0);
  EXPECT_EQ(WideSplitAtChar(many.data(), WideChar(0)).size(), 600u);
}

TEST(WideStrings, SwapByteOrderUpToTheFirstZeroUnit) {
  WideChar text[] = {WideChar(0x4E2D), WideChar(0x0041), WideChar(0), WideChar(0x1234)};
  // Each unit is byte-swapped up to the first zero unit, so 0x4E2D becomes 0x2D4E, while the unit
  // after the zero keeps 0x1234.
  SwapUtf16ByteOrder(text);
  EXPECT_EQ(text[0], WideChar(0x2D4E));
  EXPECT_EQ(text[1], WideChar(0x4100));
  EXPECT_EQ(text[3], WideChar(0x1234));
}

TEST(WideStrings, CopyAnsiResultToWideFollowsItsRules) {
  struct Case {
    int bufferLength;
    AnsiString result;
    int rules;
    int returned;
    WideString buffer;  // what the buffer holds afterwards, up to the guard characters
  };
  // The guard characters show which units a call wrote; only the first 8 are compared.
  const WideString g(16, WideChar('#'));  // untouched buffer
  // On success the result length is returned (3 for "abc"). On overflow the length plus one is
  // returned: 4 for "abc", 12 for the 11 characters of the path. carExactFit writes "ab" and a
  // zero into 3 units. carEmptyOnOverflow writes only a zero. carPathAware cuts at the last
  // backslash that fits, writes no zero, and writes nothing below 4 units.
  const Case cases[] = {
      {8, "abc", 0, 3, WideString(WIDE("abc\0####"), 8)},
      {3, "abc", carTruncate, 3, WIDE("abc#####")},
      {3, "abc", carExactFit, 4, WideString(WIDE("ab\0#####"), 8)},
      {2, "abc", carExactFit, 4, WIDE("########")},
      {3, "abc", carEmptyOnOverflow, 4, WideString(WIDE("\0#######"), 8)},
      {0, "abc", carEmptyOnOverflow, 4, WIDE("########")},
      {3, "abc", carEmptyOnOverflow | carPathAware, 4, WideString(WIDE("\0#######"), 8)},
      {7, "C:\\ab\\cd\\ef", carPathAware, 12, WIDE("C:\\ab###")},
      {6, "C:\\ab\\cd\\ef", carPathAware, 12, WIDE("C:\\ab###")},  // the "\" at the limit still counts
      {5, "C:\\ab\\cd\\ef", carPathAware, 12, WIDE("C:######")},
      {3, "C:\\ab", carPathAware, 6, WIDE("########")},  // below 4: nothing
      {4, "abcdef", carPathAware, 7, WIDE("########")},
      {4, "abcdef", 0, 7, WIDE("########")},
  };
  // Each case starts from a fresh copy of the guard buffer.
  for (const Case& c : cases) {
    WideString buffer = g;
    EXPECT_EQ(CopyAnsiResultToWide(c.bufferLength, buffer.data(), c.result, c.rules), c.returned)
        << c.bufferLength << " " << c.result << " " << c.rules;
    EXPECT_EQ(buffer.substr(0, 8), c.buffer) << c.bufferLength << " " << c.result << " " << c.rules;
  }
}
