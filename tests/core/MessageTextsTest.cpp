// Message texts and translation-language lists read from real files in a
// temporary program directory, and the data files shipped beside the
// programs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "MessageTexts.h"
#include "TestEnvironment.h"

namespace {

// Keys for which the shipped files of language indexes 0 and 1 must both give a non-empty text, as
// the shipped-files test checks.
const char* const kHintKeys[] = {"HINT_CAPTION",         "NOT_SELECT_SENDLANG",       "NOT_SELECT_RECVLANG",
                                 "SKYPE_NOT_INSTALL",    "TRAYINCON_BALLOON_CAPTION", "TRAYINCON_BALLOON_CONTENT",
                                 "MESSAGE_CANNOT_EMPTY", "CONTENT_OVER_LENGTH",       "I_SAY",
                                 "SAY_WORD",             "TANSLATE_TIMEOUT",          "NOT_SELECT_FRIEND"};

// Prepends the byte-order mark and copies the characters' bytes; with two-byte wchar_t this is
// UTF-16LE.
std::string Utf16File(const std::wstring& text) {
  return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Copies the list into a vector so that one EXPECT_EQ compares, and prints, the whole list.
std::vector<std::wstring> Items(const TWideStrings& list) {
  std::vector<std::wstring> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

class MessageTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
  void Write(const wchar_t* name, const std::wstring& text) { WriteFileBytes(dir.File(name), Utf16File(text)); }
  TempDir dir;
};

}  // namespace

TEST_F(MessageTextsTest, LooksUpTheFileOfTheInterfaceLanguage) {
  // Index 0 reads CHS.ini and any other index, 7 and -1 included, reads ENU.ini; only the [Hint]
  // section counts, so I_SAY under [Other] reads empty, as do an empty value and an unknown key.
  Write(L"CHS.ini", L"[Hint]\r\nHINT_CAPTION=\x63D0\x793A\r\nI_SAY=\r\n");
  Write(L"ENU.ini", L"[Hint]\r\nHINT_CAPTION=Information\r\n[Other]\r\nI_SAY=wrong section\r\n");
  struct Case {
    Integer langIndex;
    const wchar_t* key;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L"HINT_CAPTION", L"\x63D0\x793A"}, {1, L"HINT_CAPTION", L"Information"}, {7, L"HINT_CAPTION", L"Information"},
      {-1, L"HINT_CAPTION", L"Information"}, {0, L"I_SAY", L""},                    {1, L"I_SAY", L""},
      {0, L"UNKNOWN", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetHintText(dir.Path(), c.langIndex, c.key), c.text) << c.langIndex << c.key;
}

TEST_F(MessageTextsTest, AMissingFileIsCreatedEmptyAndGivesEmptyTexts) {
  // Index 3 picks ENU.ini; the missing file is created holding only a byte-order mark and CR LF,
  // and the other language's file is not touched.
  EXPECT_EQ(GetHintText(dir.Path(), 3, L"HINT_CAPTION"), L"");
  EXPECT_EQ(ReadFileBytes(dir.File(L"ENU.ini")), std::string("\xFF\xFE\r\0\n\0", 6));
  EXPECT_FALSE(WideFileExists(dir.File(L"CHS.ini")));

  const auto lines = Make<TUcStringList>();
  lines->Add(L"old");
  // The list is cleared before reading, so the old line goes; index 0 creates LangsCN.ini, not
  // LangsEn.ini.
  ReadLanguageList(dir.Path(), 0, *lines);
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(ReadFileBytes(dir.File(L"LangsCN.ini")), std::string("\xFF\xFE\r\0\n\0", 6));
  EXPECT_FALSE(WideFileExists(dir.File(L"LangsEn.ini")));
}

// Each lookup here reads the file again: an edit shows at once and a deleted file gives an empty
// text.
TEST_F(MessageTextsTest, AFileEditedBetweenTwoLookupsShowsTheNewText) {
  Write(L"CHS.ini", L"[Hint]\r\nI_SAY=\x6211\x8BF4\xFF1A\r\n");
  EXPECT_EQ(GetHintText(dir.Path(), 0, L"I_SAY"), L"\x6211\x8BF4\xFF1A");
  Write(L"CHS.ini", L"[Hint]\r\nI_SAY=\x6211\r\nSAY_WORD=\x8BF4\r\n");
  EXPECT_EQ(GetHintText(dir.Path(), 0, L"I_SAY"), L"\x6211");
  EXPECT_EQ(GetHintText(dir.Path(), 0, L"SAY_WORD"), L"\x8BF4");
  ASSERT_TRUE(DeleteFileW(dir.File(L"CHS.ini").c_str()));
  EXPECT_EQ(GetHintText(dir.Path(), 0, L"I_SAY"), L"");
}

TEST_F(MessageTextsTest, KeptTextsFollowTheLanguageAndEveryChangeOfTheirFile) {
  // Keeps looked-up texts between calls; the steps below show when a kept text is used and when
  // the file is read again.
  THintTexts texts;
  // The first lookup still makes the missing file.
  EXPECT_EQ(texts.Get(dir.Path(), 1, L"I_SAY"), L"");
  EXPECT_EQ(ReadFileBytes(dir.File(L"ENU.ini")), std::string("\xFF\xFE\r\0\n\0", 6));

  Write(L"ENU.ini", L"[Hint]\r\nI_SAY=I say:\r\nSAY_WORD=says:\r\n");
  Write(L"CHS.ini", L"[Hint]\r\nI_SAY=\x6211\x8BF4\xFF1A\r\n");
  EXPECT_EQ(texts.Get(dir.Path(), 1, L"I_SAY"), L"I say:");
  EXPECT_EQ(texts.Get(dir.Path(), 0, L"I_SAY"), L"\x6211\x8BF4\xFF1A");
  // Index 7 shares ENU.ini with index 1.
  EXPECT_EQ(texts.Get(dir.Path(), 7, L"I_SAY"), L"I say:");

  {
    // Kept: the unchanged file is not read again, even when it cannot be.
    const HANDLE held = CreateFileW(dir.File(L"ENU.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Share mode 0 makes every other open of the file fail while held, yet the kept text still
    // comes back.
    EXPECT_EQ(texts.Get(dir.Path(), 1, L"I_SAY"), L"I say:");
    // A text first looked up meanwhile cannot be read: it is not kept.
    EXPECT_EQ(texts.Get(dir.Path(), 1, L"SAY_WORD"), L"");
    CloseHandle(held);
  }
  // The failed lookup kept nothing, so once the handle is closed the file is read and the text
  // found.
  EXPECT_EQ(texts.Get(dir.Path(), 1, L"SAY_WORD"), L"says:");

  // An edit of the same size, saved a moment later, shows.
  Write(L"ENU.ini", L"[Hint]\r\nI_SAY=I tell\r\n");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
  // FILETIME counts 100-nanosecond units; moving the write time forward makes the change
  // detectable even where the file system stores times coarsely.
  later.QuadPart += 20'000'000;  // two seconds
  const FILETIME saved{later.LowPart, later.HighPart};
  const HANDLE file =
      CreateFileW(dir.File(L"ENU.ini").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &saved));
  CloseHandle(file);
  EXPECT_EQ(texts.Get(dir.Path(), 1, L"I_SAY"), L"I tell");

  // A file removed gives empty texts and is made again.
  ASSERT_TRUE(DeleteFileW(dir.File(L"ENU.ini").c_str()));
  EXPECT_EQ(texts.Get(dir.Path(), 1, L"I_SAY"), L"");
  // A lookup of a missing file recreates it here too, as GetHintText does.
  EXPECT_TRUE(WideFileExists(dir.File(L"ENU.ini")));
}

TEST_F(MessageTextsTest, LanguageLinesGiveNamesAndCodes) {
  // The name is the value before its first colon and the code is the rest: a value without a colon
  // is all code, "zh:CN" stays whole after the first colon, and an empty value gives two empty
  // parts.
  Write(L"LangsEn.ini",
        L"[List]\r\nL01=English:en\r\nL02=NoColon\r\nL03=Chinese:zh:CN\r\nL04=:xx\r\nL05=\r\nL01=Again:ag\r\n");
  Write(L"LangsCN.ini", L"[List]\r\nL01=\x82F1\x8BED:en\r\n");
  const auto lines = Make<TUcStringList>();
  ReadLanguageList(dir.Path(), 7, *lines);
  std::vector<std::wstring> names, codes;
  for (int i = 0; i < lines->Count(); ++i) {
    names.push_back(LanguageName((*lines)[i]));
    codes.push_back(LanguageCode((*lines)[i]));
  }
  // A repeated key reads the first line's value again.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"English", L"", L"Chinese", L"", L"", L"English"}));
  EXPECT_EQ(codes, (std::vector<std::wstring>{L"en", L"NoColon", L"zh:CN", L"xx", L"", L"en"}));

  // Index 1 also reads LangsEn.ini; each call replaces the list's contents, as the single line
  // after index 0 shows.
  ReadLanguageList(dir.Path(), 1, *lines);
  EXPECT_EQ(lines->Count(), 6);
  ReadLanguageList(dir.Path(), 0, *lines);
  EXPECT_EQ(Items(*lines), (std::vector<std::wstring>{L"L01=\x82F1\x8BED:en"}));
  // The key ends at the first '=', so a later '=' belongs to the name.
  EXPECT_EQ(LanguageName(L"L01=a=b:c"), L"a=b");
  EXPECT_EQ(LanguageCode(L"L01=a=b:c"), L"c");
}

TEST_F(MessageTextsTest, TheShippedDataFilesAreUtf16AndComplete) {
  // The data files are looked for in the directory of parameter 0, beside the test executable.
  const std::wstring programDir = WideExtractFilePath(WideParamStr(0));
  for (const wchar_t* name : {L"CHS.ini", L"ENU.ini", L"LangsCN.ini", L"LangsEn.ini"}) {
    ASSERT_TRUE(WideFileExists(programDir + name)) << name;
    const std::string bytes = ReadFileBytes(programDir + name);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << name;
    // An odd byte count could not be whole UTF-16 units.
    EXPECT_EQ(bytes.size() % 2, 0u) << name;
  }
  for (Integer langIndex : {0, 1})
    for (const char* key : kHintKeys)
      EXPECT_NE(GetHintText(programDir, langIndex, AnsiStringToWide(key)), L"") << langIndex << key;
  // Differing captions show the two files are not copies of one another.
  EXPECT_NE(GetHintText(programDir, 0, L"HINT_CAPTION"), GetHintText(programDir, 1, L"HINT_CAPTION"));

  const auto chinese = Make<TUcStringList>(), english = Make<TUcStringList>();
  ReadLanguageList(programDir, 0, *chinese);
  ReadLanguageList(programDir, 1, *english);
  ASSERT_EQ(chinese->Count(), 14);
  ASSERT_EQ(english->Count(), 14);
  std::set<std::wstring> keys;
  // Both lists hold the same 14 keys in the same order with the same codes, and every name and
  // code is filled.
  for (int i = 0; i < 14; ++i) {
    keys.insert(chinese->Names(i));
    EXPECT_EQ(chinese->Names(i), english->Names(i)) << i;
    EXPECT_EQ(LanguageCode((*chinese)[i]), LanguageCode((*english)[i])) << i;
    EXPECT_NE(LanguageName((*chinese)[i]), L"") << i;
    EXPECT_NE(LanguageName((*english)[i]), L"") << i;
    EXPECT_NE(LanguageCode((*english)[i]), L"") << i;
  }
  EXPECT_EQ(keys.size(), 14u);
  // The stored defaults: send Chinese (0), receive English (2).
  EXPECT_EQ(LanguageCode((*english)[0]), L"zh-CN");
  EXPECT_EQ(LanguageCode((*english)[2]), L"en");
}
