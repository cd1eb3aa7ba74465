// 8-bit text in the system code page to UTF-16.
#include <gtest/gtest.h>

#include "AnsiToWide.h"
#include "TestEnvironment.h"

TEST(AnsiToWide, WidensEveryByteInTheSystemCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the test expects Wine's default code page";
  EXPECT_EQ(AnsiToWide(""), L"");
  EXPECT_EQ(AnsiToWide("CHS.ini"), L"CHS.ini");
  EXPECT_EQ(AnsiToWide("caf\xE9 \x80 \x9F"), L"caf\x00E9 \x20AC \x0178");
  const WideString withZero = AnsiToWide(std::string("a\0b", 3));
  EXPECT_EQ(withZero, WideString(L"a\0b", 3));
}

TEST(AnsiToWide, FollowsItsCodePageVariable) {
  const Cardinal saved = AnsiToWideCodePage;
  AnsiToWideCodePage = 936;
  // Each double-byte character becomes one code unit; a zero byte stays.
  const WideString chinese = AnsiToWide(std::string("\xD6\xD0\xCE\xC4\0x", 6));
  AnsiToWideCodePage = saved;
  EXPECT_EQ(chinese, WideString(L"\x4E2D\x6587\0x", 4));
}
