// UTF-7: the encoder's run rules, the decoder's validity rules, round trips.
#include <gtest/gtest.h>

#include "UcExceptions.h"
#include "Utf7.h"

TEST(Utf7, EncodesDirectCharactersAsTheyAreAndClosesRunsOnlyWhereNeeded) {
  struct Case {
    WideString text;
    AnsiString utf7;
  };
  const Case cases[] = {
      {WIDE(""), ""},
      {WIDE("A+B"), "A+-B"},
      {WIDE("~"), "+AH4"},            // no closing minus at the end of the text
      {WIDE("~a"), "+AH4-a"},         // a base64 letter follows
      {WIDE("~ "), "+AH4 "},          // a space does not need the minus
      {WIDE("~-"), "+AH4--"},         // nor would a minus be read as itself
      {WIDE("~+"), "+AH4-+-"},
      {WIDE("\\"), "+AFw"},
      {WIDE("Hi Mom -\x263A-!"), "Hi Mom -+Jjo--!"},
      {WIDE("A\x2262\x0391."), "A+ImIDkQ."},
      {WIDE("Item 3 is \x00A3" "1."), "Item 3 is +AKM-1."},
      {WIDE("\x65E5\x672C\x8A9E"), "+ZeVnLIqe"},
      {WIDE("!\"#$%&*;<=>@[]^_`{|}"), "!\"#$%&*;<=>@[]^_`{|}"},
      {WIDE("a\tb\r\nc'(),-./:?"), "a\tb\r\nc'(),-./:?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUTF7(c.text), c.utf7);
    EXPECT_EQ(UTF7ToWide(c.utf7), c.text) << c.utf7;
  }
  WideString zero(1, WideChar(0));
  EXPECT_EQ(WideToUTF7(zero), "+AAA");
  EXPECT_EQ(UTF7ToWide("+AAA"), zero);
}

TEST(Utf7, DecodesRunsEndingAtAnyNonBase64Byte) {
  EXPECT_EQ(UTF7ToWide("+AH4-"), WIDE("~"));
  EXPECT_EQ(UTF7ToWide("+AH4."), WIDE("~."));
  EXPECT_EQ(UTF7ToWide("+-"), WIDE("+"));
  EXPECT_EQ(UTF7ToWide("+--"), WIDE("+-"));
  EXPECT_EQ(UTF7ToWide("a~b\\"), WIDE("a~b\\"));  // bytes outside a run are taken as they are
}

TEST(Utf7, RejectsInvalidInput) {
  const AnsiString invalid[] = {
      "+",       // a run that gives no character
      "+A-",     // six bits are no character
      "+!",
      "x+",
      "+AH5",    // bits left over that are not zero
      "+AH4-\x80",
      "\xE9",    // a byte above 127
  };
  for (const AnsiString& text : invalid) {
    try {
      UTF7ToWide(text);
      ADD_FAILURE() << "no exception for " << text;
    } catch (const EUcGeneralError& e) {
      EXPECT_EQ(e.Message(), WIDE("Invalid UTF7")) << text;
    }
  }
}

TEST(Utf7, RoundTripsEveryCodeUnit) {
  WideString all;
  for (unsigned c = 0; c <= 0xFFFF; ++c) all += static_cast<WideChar>(c);
  const AnsiString utf7 = WideToUTF7(all);
  for (char b : utf7) ASSERT_LT(static_cast<unsigned char>(b), 128u);
  EXPECT_EQ(UTF7ToWide(utf7), all);

  // Every short mix of direct, special and base64-run characters.
  const WideChar pieces[] = {WideChar('a'), WideChar('-'), WideChar('+'), WideChar(' '), WideChar('~'),
                             WideChar(0x4E2D), WideChar(0xD83D)};
  for (WideChar x : pieces)
    for (WideChar y : pieces)
      for (WideChar z : pieces) {
        const WideString text{x, y, z};
        EXPECT_EQ(UTF7ToWide(WideToUTF7(text)), text) << WideToUTF7(text);
      }
}
