// The 8-bit INI file over the system's private-profile functions, on real
// files: the integer rule, the section reads, the write error.
#include <gtest/gtest.h>

#include "IniFiles.h"
#include "TestEnvironment.h"

namespace {

// Each test gets its own temporary folder. Open writes the content as raw bytes, so CR LF and
// 8-bit characters reach test.ini as given, and then opens it by its ANSI path.
class IniFileTest : public ::testing::Test {
 protected:
  TOwn<TIniFile> Open(const std::string& content) {
    WriteFileBytes(dir.File(L"test.ini"), content);
    return Make<TIniFile>(dir.AnsiPath() + "test.ini");
  }
  TempDir dir;
};

}  // namespace

TEST_F(IniFileTest, ReadsIntegersAsDecimalOrHexAndFallsBackToTheDefault) {
  struct Case {
    const char* value;
    int expected;
  };
  // Values count only when the whole text is a decimal, or a hex number after "0x", "0X" or "$".
  // Anything else returns the default 7. "$FFFFFFFF" reads as -1, while the decimal 99999999999
  // overflows and falls back to 7.
  const Case cases[] = {
      {"30", 30},  {"-1", -1},    {"0x1E", 30}, {"0X1f", 31},     {"$1E", 30},
      {"0x1", 1},  {"0x", 7},     {"abc", 7},   {"12abc", 7},     {"", 7},
      {"$", 7},    {"1.5", 7},    {"99999999999", 7}, {"$FFFFFFFF", -1},
  };
  std::string content = "[S]\r\n";
  // Keys k0, k1 and so on sit in one section, so each case is read back through its own index.
  for (std::size_t i = 0; i < std::size(cases); ++i) content += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
  const auto ini = Open(content);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini->ReadInteger("S", "k" + std::to_string(i), 7), cases[i].expected) << cases[i].value;
  EXPECT_EQ(ini->ReadInteger("S", "missing", 7), 7);
  EXPECT_EQ(ini->ReadInteger("Missing", "k0", 7), 7);
  // IniStrToIntDef applies the same rule directly, without a file: a bare "0x" gives the default
  // 3.
  EXPECT_EQ(IniStrToIntDef("0x", 3), 3);
}

TEST_F(IniFileTest, ReadsStringsAndBooleans) {
  const auto ini =
      Open("[S]\r\nname = caf\xE9 \r\nlong=" + std::string(3000, 'x') + "\r\ntwo=2\r\nzero=0\r\nempty=\r\n");
  // The spaces around the name and its value are dropped, and the 8-bit byte comes back unchanged.
  EXPECT_EQ(ini->ReadString("S", "name", "d"), "caf\xE9");
  EXPECT_EQ(ini->ReadString("S", "none", "d"), "d");
  // A 3000-character value is read back as only its first 2047 characters.
  EXPECT_EQ(ini->ReadString("S", "long", ""), std::string(2047, 'x'));
  // Any non-zero number reads as true. An empty value returns whichever default is given, as the
  // two reads of "empty" show.
  EXPECT_TRUE(ini->ReadBool("S", "two", false));
  EXPECT_FALSE(ini->ReadBool("S", "zero", true));
  EXPECT_TRUE(ini->ReadBool("S", "empty", true));
  EXPECT_FALSE(ini->ReadBool("S", "empty", false));
}

TEST_F(IniFileTest, WritesEachValueToTheFileAtOnce) {
  const std::string path = dir.AnsiPath() + "new.ini";
  const auto ini = Make<TIniFile>(path);
  ini->WriteInteger("Option", "TimeOut", -15);
  ini->WriteString("Option", "Host", "h\xE9");
  ini->WriteBool("Option", "On", true);
  // Another reader sees the values without the first being freed.
  EXPECT_EQ(Make<TIniFile>(path)->ReadInteger("Option", "TimeOut", 0), -15);
  // Every write reaches the file at once, in call order. The integer is written in decimal and the
  // boolean as 1.
  EXPECT_EQ(ReadFileBytes(dir.File(L"new.ini")), "[Option]\r\nTimeOut=-15\r\nHost=h\xE9\r\nOn=1\r\n");

  ini->DeleteKey("Option", "Host");
  // Deleting a key that is not there raises nothing.
  ini->DeleteKey("Option", "NotThere");
  EXPECT_EQ(ini->ReadString("Option", "Host", "gone"), "gone");
  ini->EraseSection("Option");
  EXPECT_EQ(ini->ReadInteger("Option", "TimeOut", 0), 0);
}

TEST_F(IniFileTest, ReadsSectionsInFileOrder) {
  const auto ini = Open("[xab]\r\n[AB1]\r\nb=2\r\na=1\r\nc=\r\n[abc]\r\nk=v\r\n");
  const auto list = Make<TStringList>();
  list->Add("stale");
  // The stale entry is replaced, and sections come back in file order rather than sorted.
  ini->ReadSections(*list);
  EXPECT_EQ(list->Text(), "xab\r\nAB1\r\nabc\r\n");
  // The prefix "ab" matches AB1 and abc regardless of case, but not xab, where "ab" is not at the
  // start.
  ini->ReadSections("ab", *list);
  EXPECT_EQ(list->Text(), "AB1\r\nabc\r\n");
  ini->ReadSection("AB1", *list);
  EXPECT_EQ(list->Text(), "b\r\na\r\nc\r\n");
  ini->ReadSectionValues("AB1", *list);
  EXPECT_EQ(list->Text(), "b=2\r\na=1\r\nc=\r\n");
  // A missing section leaves the list empty, and UpdateCount of 0 shows that no update is left
  // open.
  ini->ReadSectionValues("Missing", *list);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->UpdateCount(), 0);
}

TEST_F(IniFileTest, RefusedWritesRaiseTheFileName) {
  // A folder where the file should be: the system refuses every write.
  CreateDirectoryW(dir.File(L"taken.ini").c_str(), nullptr);
  const std::string path = dir.AnsiPath() + "taken.ini";
  const auto ini = Make<TIniFile>(path);
  const auto expectRefused = [&](auto write) {
    try {
      write();
      ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), AnsiStringToWide("Unable to write to " + path));
    }
  };
  // Both writes and EraseSection raise EIniFileException naming the path, but DeleteKey and
  // UpdateFile raise nothing even though the file is refused.
  expectRefused([&] { ini->WriteString("S", "k", "v"); });
  expectRefused([&] { ini->WriteInteger("S", "k", 1); });
  expectRefused([&] { ini->EraseSection("S"); });
  EXPECT_NO_THROW(ini->DeleteKey("S", "k"));
  EXPECT_NO_THROW(ini->UpdateFile());
}
