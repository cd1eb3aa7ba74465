// The skin description reader's rules and the colour texts.
#include <gtest/gtest.h>

#include "QuickIni.h"

namespace {

// The stream lives only inside this helper, so every later read in these tests goes through what
// LoadText kept in the returned reader.
TQuickIni Load(const std::string& text) {
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  stream->SetBytes(text.data(), text.size());
  TQuickIni ini;
  ini.LoadText(*stream);
  return ini;
}

}  // namespace

TEST(QuickIni, LinesSectionsAndKeys) {
  // The text mixes CRLF, lone CR and lone LF breaks, leading blanks, a repeated key, a line with
  // no equals sign, two headers that differ only in case, a header with blanks inside its
  // brackets, and a zero byte.
  const TQuickIni ini = Load(
      "  ; a remark line\r\n"
      "[Buttons]\r\n"
      "  LeftWidth = 8 \r"
      "Rightwidth=9\n"
      "\r\n"
      "Trans=\r\n"
      "Trans=1\r\n"
      "Bitmap = button.bmp\r\n"
      "no equals sign\r\n"
      "[buttons]\r\n"
      "Style=7\r\n"
      "[ Spaced ]\r\n"
      "A=1\r\n"
      "[Colours]\r\n"
      "ButtonFace=235 233 237\r\n"
      "; Hidden=1\r\n"
      "After=x\0Dropped=1\r\n");
  // The name list keeps headers that differ only by case, in file order, and shows the bracketed
  // blanks trimmed, while the look-up by the trimmed name below still finds nothing.
  EXPECT_EQ(ini.SectionNames(), (std::vector<AnsiString>{"Buttons", "buttons", "Spaced", "Colours"}));
  EXPECT_EQ(ini.ReadText("BUTTONS", "leftwidth", "d"), "8") << "section and key case are ignored";
  EXPECT_EQ(ini.ReadText("Buttons", "RightWidth", "d"), "9");
  // The empty first value wins over the later "Trans=1" and reads as the default, so an empty
  // value is no value.
  EXPECT_EQ(ini.ReadText("Buttons", "Trans", "d"), "d") << "the first line counts even when empty";
  EXPECT_EQ(ini.ReadText("Buttons", "Bitmap", "d"), "button.bmp");
  EXPECT_EQ(ini.ReadText("Buttons", "Style", "d"), "d") << "only the first section of a name is searched";
  EXPECT_EQ(ini.ReadText("Buttons", "ButtonFace", "d"), "d") << "the scan stops at the next section";
  EXPECT_EQ(ini.ReadText("Spaced", "A", "d"), "d") << "headers are compared with their blanks";
  EXPECT_EQ(ini.ReadText("Colours", "Hidden", "d"), "d");
  EXPECT_EQ(ini.ReadText("Colours", "After", "d"), "x");
  EXPECT_EQ(ini.ReadText("Colours", "Dropped", "d"), "d") << "a zero byte ends the text";
  EXPECT_EQ(ini.ReadText("Missing", "A", "d"), "d");
  // An empty stream gives no sections at all, so any look-up falls back to its default.
  EXPECT_EQ(Load("").ReadText("A", "B", "d"), "d");
}

TEST(QuickIni, NumbersAreDecimalOrHexadecimal) {
  const TQuickIni ini = Load(
      "[N]\r\nDec=-12\r\nPlus=+7\r\nHex=0x1F\r\nHexUpper=0X10\r\nDollar=$FF\r\nBare0x=0x\r\n"
      "Remark=8 ; remark\r\nWord=eight\r\nHuge=99999999999\r\nAllOnes=$FFFFFFFF\r\n"
      "AllOnes64=0xFFFFFFFFFFFFFFFF\r\nUnsigned64=18446744073709551615\r\nMin64=-9223372036854775808\r\n");
  // A sign, a 0x or 0X prefix and a $ prefix are accepted, while a prefix with no digits, a
  // trailing remark, a word or a value beyond 32 bits gives the default.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"Dec", -12}, {"Plus", 7},    {"Hex", 31},    {"HexUpper", 16}, {"Dollar", 255},  {"Bare0x", -1},
      {"Remark", -1}, {"Word", -1}, {"Huge", -1},   {"AllOnes", -1},  {"Missing", -1},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(ini.ReadNumber("N", key, -1), expected) << key;
  // A default of 5 tells a parsed -1 apart from the fallback, since the -1 default above cannot.
  EXPECT_EQ(ini.ReadNumber("N", "AllOnes", 5), -1) << "$FFFFFFFF is the 32-bit pattern of -1";
  // Numbers beyond 64 bits must not wrap around to -1 on the way.
  for (const char* key : {"AllOnes64", "Unsigned64", "Min64"}) EXPECT_EQ(ini.ReadNumber("N", key, 5), 5) << key;
}

TEST(QuickIni, ColourTextsKeepTheFirstThreeNumbers) {
  // The numbers are packed low byte first: "235 233 237" puts 235 (0xEB) in the lowest byte, 233
  // (0xE9) next and 237 (0xED) on top, giving 0xEDE9EB.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"235 233 237", 0xEDE9EB},
      {"  1,2,3  ", 0x030201},
      {"255 0", 0x0000FF},          // a trailing second number is dropped
      {"-1 2 3", 0x030201},         // the minus sign only separates
      {"1 2 3 4 5", 0x030201},      // no more than three are kept
      {"256 257 258", 0x020100},    // low bytes
      {"99999999999 7 8 9", 0x090807},  // a number too large is skipped
      {"12", 0},
      {"", 0},
      {"red", 0},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(ParseColourText(text), colour) << text;
}
