// The Unicode INI file over real files in a temporary directory: the file
// made before the first read, UTF-16 kept across the system's rewrites,
// typed values, sections and the write errors.
#include <gtest/gtest.h>

#include <vector>

#include "EightBitPlatform.h"
#include "TestEnvironment.h"
#include "UcIniFiles.h"

namespace {

// The exact bytes a newly made file must hold: the UTF-16 little-endian byte-order mark and one CR
// LF pair, six bytes in all. The length is passed because of the embedded zero bytes, where a
// plain C string would stop.
const std::string kEmptyFile("\xFF\xFE\r\0\n\0", 6);

// Copies the wide string's code units as raw bytes with no conversion, so the result follows the
// size of wchar_t; with 2-byte units L"k" becomes "k\0".
std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Inverse of Utf16: an odd trailing byte is lost to the integer division, and a byte-order mark
// stays as the first character.
std::wstring FileText(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Copies a wide list into a vector so a whole list compares, and prints, in one EXPECT_EQ.
std::vector<std::wstring> Items(const TWideStrings& list) {
  std::vector<std::wstring> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

std::string Bytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

class UcIniFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
  // The byte-order mark goes first so the file reads as UTF-16; text carries the INI lines with
  // their CR LF breaks.
  void WriteIni(const std::wstring& text) { WriteFileBytes(file, "\xFF\xFE" + Utf16(text)); }
  TOwn<TUcIniFile> Open() { return Make<TUcIniFile>(file); }
  TempDir dir;
  // Declared after dir, so dir is already constructed when this initializer calls File on it;
  // swapping the two members would use an unconstructed TempDir. The name is not ASCII, so each
  // test also goes through a wide path.
  const std::wstring file = dir.File(L"\x8BBE\x7F6E.ini");
};

}  // namespace

TEST_F(UcIniFilesTest, AMissingFileIsCreatedEmptyBeforeTheFirstRead) {
  {
    const auto ini = Open();
    // Constructing alone has made the file, before any read or write.
    EXPECT_EQ(ReadFileBytes(file), kEmptyFile);
    EXPECT_EQ(ini->ReadString(L"Hint", L"HINT_CAPTION", L"default"), L"default");
    const auto list = Make<TUcStringList>();
    ini->ReadSectionValues(L"Hint", *list);
    EXPECT_EQ(list->Count(), 0);
  }
  EXPECT_EQ(ReadFileBytes(file), kEmptyFile);  // reading and freeing write nothing

  WriteIni(L"[A]\r\nk=v\r\n");
  // The temporary object is freed at the end of this statement, so only opening and freeing happen
  // here.
  Open();
  EXPECT_EQ(ReadFileBytes(file), "\xFF\xFE" + Utf16(L"[A]\r\nk=v\r\n"));  // an existing file is left alone
}

TEST_F(UcIniFilesTest, WritesKeepTheFileUtf16AndChineseReadsBack) {
  {
    const auto ini = Open();
    ini->WriteString(L"\x63D0\x793A", L"\x6807\x9898", L"\x4E2D\x6587 text");
    ini->WriteInteger(L"Option", L"Count", -7);
    ini->WriteBool(L"Option", L"On", true);
  }
  const std::wstring text = FileText(file);
  // ASSERT rather than EXPECT: without the mark in front, the searches below would not be
  // meaningful.
  ASSERT_EQ(text.substr(0, 1), L"\xFEFF");
  // Searching for runs of lines instead of comparing the whole file pins each section's header and
  // its keys in write order, but not where the sections sit.
  EXPECT_NE(text.find(L"[\x63D0\x793A]\r\n\x6807\x9898=\x4E2D\x6587 text\r\n"), std::wstring::npos);
  // Integers are written in signed decimal and true as 1.
  EXPECT_NE(text.find(L"[Option]\r\nCount=-7\r\nOn=1\r\n"), std::wstring::npos);

  const auto ini = Open();
  EXPECT_EQ(ini->ReadString(L"\x63D0\x793A", L"\x6807\x9898", L""), L"\x4E2D\x6587 text");
  EXPECT_EQ(ini->ReadInteger(L"Option", L"Count", 0), -7);
  EXPECT_TRUE(ini->ReadBool(L"Option", L"On", false));
}

TEST_F(UcIniFilesTest, SectionsAndKeysComeInFileOrder) {
  WriteIni(L"[List]\r\nb=2\r\na=1\r\nempty=\r\n[AB1]\r\n[abc]\r\nx=1\r\n[xab]\r\n");
  const auto ini = Open();
  const auto list = Make<TUcStringList>();
  // The stale entry must be gone afterwards: each read replaces what the target list held.
  list->Add(L"old");
  ini->ReadSectionValues(L"List", *list);
  // A key with an empty value still appears, as "empty=".
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"b=2", L"a=1", L"empty="}));
  ini->ReadSection(L"List", *list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"b", L"a", L"empty"}));
  ini->ReadSections(*list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"List", L"AB1", L"abc", L"xab"}));
  // The filter behaves as a case-insensitive prefix: "AB1" and "abc" pass, "xab" holds the letters
  // but not at the start, and "List" lacks them.
  ini->ReadSections(L"ab", *list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"AB1", L"abc"}));
  // An absent section gives an empty list, not an error, and still clears the earlier contents.
  ini->ReadSection(L"none", *list);
  EXPECT_EQ(list->Count(), 0);

  ini->DeleteKey(L"List", L"a");
  ini->EraseSection(L"abc");
  ini->ReadSections(*list);
  // Erasing a section leaves the others in their file order.
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"List", L"AB1", L"xab"}));
  ini->ReadSectionValues(L"List", *list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"b=2", L"empty="}));
}

TEST_F(UcIniFilesTest, ReadsIntegersAndBooleansByTheIniRule) {
  struct Case {
    const wchar_t* value;
    int integer;  // with default 99
    bool boolean; // with default true
  };
  // Hex is read with 0x, 0X or $ in front, so "1F" gives 31. "0x" with no digits, "12abc" with
  // trailing text, "" and "abc" give the default 99. A boolean is false only for a value that
  // reads as zero; every unreadable value keeps the default true, so "0x" gives true.
  const Case cases[] = {{L"0x1F", 31, true},  {L"0X1F", 31, true}, {L"$1F", 31, true},  {L"0x", 99, true},
                        {L"12abc", 99, true}, {L"", 99, true},     {L"2", 2, true},     {L"0", 0, false},
                        {L"-5", -5, true},    {L"abc", 99, true}};
  for (const Case& c : cases) {
    // Each case rewrites the whole file and opens a new object, so nothing is carried over from
    // the previous case.
    WriteIni(std::wstring(L"[S]\r\nk=") + c.value + L"\r\n");
    const auto ini = Open();
    EXPECT_EQ(ini->ReadInteger(L"S", L"k", 99), c.integer) << c.value;
    EXPECT_EQ(ini->ReadBool(L"S", L"k", true), c.boolean) << c.value;
  }
  // A missing key returns the default as given.
  EXPECT_FALSE(Open()->ReadBool(L"S", L"missing", false));
}

TEST_F(UcIniFilesTest, DatesTimesAndNumbersRoundTripInTheSystemFormats) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  const TDateTime time = EncodeTime(13, 2, 3, 0);
  const auto ini = Open();
  ini->WriteDate(L"S", L"date", day);
  ini->WriteDateTime(L"S", L"stamp", day + time);
  // A value with no time part is written as the date alone, as the midnight check shows.
  ini->WriteDateTime(L"S", L"midnight", day);
  ini->WriteTime(L"S", L"time", time);
  ini->WriteFloat(L"S", L"float", -2.5);
  // Expected texts come from DateToStr and TimeToStr, so the test follows whatever formats the
  // machine is set to.
  EXPECT_EQ(ini->ReadString(L"S", L"date", L""), AnsiStringToWide(DateToStr(day)));
  EXPECT_EQ(ini->ReadString(L"S", L"stamp", L""), AnsiStringToWide(DateToStr(day) + " " + TimeToStr(time)));
  EXPECT_EQ(ini->ReadString(L"S", L"midnight", L""), AnsiStringToWide(DateToStr(day)));
  EXPECT_EQ(ini->ReadString(L"S", L"float", L""), L"-2.5");

  EXPECT_EQ(ini->ReadDate(L"S", L"date", 0), day);
  // The time goes through text and back into a fraction of a day, so it is compared within a
  // tolerance instead of exactly.
  EXPECT_NEAR(ini->ReadDateTime(L"S", L"stamp", 0), day + time, 1e-9);
  EXPECT_EQ(ini->ReadDateTime(L"S", L"midnight", 0), day);
  EXPECT_NEAR(ini->ReadTime(L"S", L"time", 0), time, 1e-9);
  EXPECT_EQ(ini->ReadFloat(L"S", L"float", 0), -2.5);

  // Empty and unconvertible values give the default.
  ini->WriteString(L"S", L"bad", L"x1");
  // "x1" converts to none of the types and a missing key reads as empty; both give the default
  // passed.
  for (const wchar_t* key : {L"bad", L"missing"}) {
    EXPECT_EQ(ini->ReadDate(L"S", key, 7), 7) << key;
    EXPECT_EQ(ini->ReadDateTime(L"S", key, 7), 7) << key;
    EXPECT_EQ(ini->ReadTime(L"S", key, 0.25), 0.25) << key;
    EXPECT_EQ(ini->ReadFloat(L"S", key, 1.5), 1.5) << key;
  }
}

TEST_F(UcIniFilesTest, BinaryValuesAreHexAtTheStreamsPosition) {
  const auto ini = Open();
  const auto source = Make<TMemoryStream>();
  source->SetBytes("\x00\x01\xAB\xFF", 4);
  // From position 1 only the last three bytes are written: two upper-case hex digits per byte, so
  // "01ABFF".
  source->SetPosition(1);
  ini->WriteBinaryStream(L"S", L"bin", *source);
  EXPECT_EQ(ini->ReadString(L"S", L"bin", L""), L"01ABFF");
  EXPECT_EQ(source->Position(), 1);

  // Appended at the end, or placed over the bytes at the position; the
  // position stays where it was.
  const auto target = Make<TMemoryStream>();
  target->SetBytes("ab", 2);
  target->SetPosition(2);
  // The count returned is the number of bytes, six hex digits giving 3.
  EXPECT_EQ(ini->ReadBinaryStream(L"S", L"bin", *target), 3);
  // The target's position was at its end, so the bytes are appended.
  EXPECT_EQ(Bytes(*target), std::string("ab\x01\xAB\xFF", 5));
  EXPECT_EQ(target->Position(), 2);
  target->SetBytes("abcdef", 6);
  target->SetPosition(1);
  EXPECT_EQ(ini->ReadBinaryStream(L"S", L"bin", *target), 3);
  // At position 1 of "abcdef" the three bytes replace "bcd"; "ef" remains and the size stays 6.
  EXPECT_EQ(Bytes(*target), std::string("a\x01\xAB\xFF" "ef", 6));

  // Streams of other kinds go through a temporary memory stream.
  const std::wstring blob = dir.File(L"blob.bin");
  {
    // fmCreate starts an empty file; the block closes the stream before its file is read back.
    const auto stream = Make<TUcFileStream>(blob, fmCreate);
    EXPECT_EQ(ini->ReadBinaryStream(L"S", L"bin", *stream), 3);
    // Rewound so that writing takes the three bytes from the start.
    stream->SetPosition(0);
    ini->WriteBinaryStream(L"S", L"copy", *stream);
  }
  EXPECT_EQ(ReadFileBytes(blob), "\x01\xAB\xFF");
  EXPECT_EQ(ini->ReadString(L"S", L"copy", L""), L"01ABFF");

  ini->WriteBinaryStream(L"S", L"none", *Make<TMemoryStream>());
  // An empty stream stores an empty value, which is present, so the default "x" is not returned.
  EXPECT_EQ(ini->ReadString(L"S", L"none", L"x"), L"");
  EXPECT_EQ(ini->ReadBinaryStream(L"S", L"none", *target), 0);
  ini->WriteString(L"S", L"partly", L"41zz42");
  target->Clear();
  // The count 3 follows the value's six characters over two, while only the first byte is checked.
  EXPECT_EQ(ini->ReadBinaryStream(L"S", L"partly", *target), 3);
  EXPECT_EQ(Bytes(*target).substr(0, 1), "A");  // decoding stops at the first pair that is not hex
}

TEST_F(UcIniFilesTest, ValuesAreCutAt2047Characters) {
  std::wstring value;
  // 3000 characters cycling through a to z, so the cut shows in the length and in the content.
  for (int i = 0; i < 3000; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
  const auto ini = Open();
  ini->WriteString(L"S", L"long", value);
  EXPECT_EQ(ini->ReadString(L"S", L"long", L""), value.substr(0, 2047));
}

TEST_F(UcIniFilesTest, RefusedWritesRaiseTheFileName) {
  const auto ini = Open();
  // A folder in the file's place: the system refuses every write.
  ASSERT_TRUE(DeleteFileW(file.c_str()));
  ASSERT_TRUE(CreateDirectoryW(file.c_str(), nullptr));
  for (const auto& write : std::vector<std::function<void()>>{
           [&] { ini->WriteString(L"S", L"k", L"v"); }, [&] { ini->WriteInteger(L"S", L"k", 1); },
           [&] { ini->EraseSection(L"S"); }}) {
    try {
      write();
      ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
      // Each refused write raises EIniFileException whose message names the full path.
      EXPECT_EQ(e.Message(), L"Unable to write to " + file);
    }
  }
  // Removing a key, flushing, and reading do not raise; the read returns the default.
  EXPECT_NO_THROW(ini->DeleteKey(L"S", L"k"));
  EXPECT_NO_THROW(ini->UpdateFile());
  EXPECT_EQ(ini->ReadString(L"S", L"k", L"d"), L"d");
}

TEST_F(UcIniFilesTest, AFileThatCannotBeCreatedRaisesTheCreateError) {
  // The subdirectory does not exist, so creation fails with path-not-found and the message quotes
  // the path, then the system's text for that error.
  const std::wstring missing = dir.File(L"no\\such.ini");
  try {
    Make<TUcIniFile>(missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), L"Cannot create file \"" + missing + L"\". " + WideSysErrorMessage(ERROR_PATH_NOT_FOUND));
  }
}

TEST_F(UcIniFilesTest, OffTheUnicodePlatformTheEightBitIniClassIsUsed) {
  // The 8-bit platform is in force for the lifetime of this object.
  TEightBitPlatform platform;
  const std::wstring ansiFile = dir.File(L"ansi.ini");
  const auto ini = Make<TUcIniFile>(ansiFile);
  EXPECT_FALSE(WideFileExists(ansiFile));  // the 8-bit class makes the file at the first write
  ini->WriteString(L"S", L"k", L"caf\x00E9");
  ini->WriteString(L"S", L"a", L"1");
  ini->UpdateFile();
  // No byte-order mark and one byte per character; keys keep their write order.
  EXPECT_EQ(ReadFileBytes(ansiFile), "[S]\r\nk=caf\xE9\r\na=1\r\n");
  EXPECT_EQ(ini->ReadString(L"S", L"k", L""), L"caf\x00E9");
  const auto list = Make<TUcStringList>();
  ini->ReadSectionValues(L"S", *list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"k=caf\x00E9", L"a=1"}));
  ini->ReadSections(*list);
  EXPECT_EQ(Items(*list), (std::vector<std::wstring>{L"S"}));
}
