// Appending records to the per-partner daily history files.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "HistoryWriter.h"
#include "TestEnvironment.h"
#include "UcClasses.h"
#include "WideSysUtils.h"

namespace {

// Two seconds before midnight, so adding three seconds (3.0 / 86400 of a day) in the midnight test
// moves the second record to the next day's file.
const TDateTime kDay = EncodeDate(2026, 12, 12) + EncodeTime(23, 59, 58, 0);

// Copies the wide string's storage byte for byte, two bytes per character, which matches UTF-16LE
// file contents where wchar_t is two bytes, as on Windows.
std::string Utf16(const std::wstring& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// The names in a folder, "." and ".." excepted.
std::set<std::wstring> Entries(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  // The folder must end in a backslash, since only "*" is appended; a folder that cannot be
  // searched gives an empty set.
  const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..") names.insert(found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class HistoryWriter : public testing::Test {
 protected:
  // TempDir is a member, so each test gets its own program directory.
  void SetUp() override { InitializeWideSysUtils(); }
  TempDir dir;
};

}  // namespace

// Each append writes its own byte-order mark before its record, so two records give two marks; a
// record is the date, a space and the text, ended by CR LF, and a lone CR inside the text stays as
// it is.
TEST_F(HistoryWriter, RecordsOfOneDayGoToOneFileEachWithItsOwnMark) {
  AppendHistoryRecord(dir.Path(), L"bob", L"12:00:00 I say:\rhi", kDay);
  AppendHistoryRecord(dir.Path(), L"bob", L"\x4E2D\x6587", kDay);
  std::string bytes = ReadFileBytes(dir.File(L"History\\bob\\2026-12-12.dat"));
  EXPECT_EQ(bytes, "\xFF\xFE" + Utf16(L"2026-12-12 12:00:00 I say:\rhi\r\n") + "\xFF\xFE" +
                       Utf16(L"2026-12-12 \x4E2D\x6587\r\n"));
}

// The file is chosen by each record's own timestamp: the later record lands in the next day's file
// while the earlier one stays in its own.
TEST_F(HistoryWriter, RecordsAroundMidnightGoToTheFilesOfTheirDays) {
  AppendHistoryRecord(dir.Path(), L"bob", L"late", kDay);
  AppendHistoryRecord(dir.Path(), L"bob", L"early", kDay + 3.0 / 86400);
  EXPECT_EQ(ReadFileBytes(dir.File(L"History\\bob\\2026-12-13.dat")), "\xFF\xFE" + Utf16(L"2026-12-13 early\r\n"));
  EXPECT_EQ(ReadFileBytes(dir.File(L"History\\bob\\2026-12-12.dat")), "\xFF\xFE" + Utf16(L"2026-12-12 late\r\n"));
}

TEST_F(HistoryWriter, AnEmptyPartnerWritesIntoTheHistoryFolderItself) {
  AppendHistoryRecord(dir.Path(), L"", L"x", kDay);
  EXPECT_EQ(ReadFileBytes(dir.File(L"History\\2026-12-12.dat")), "\xFF\xFE" + Utf16(L"2026-12-12 x\r\n"));
}

TEST_F(HistoryWriter, AFileHeldByTheViewerMakesTheAppendFailWithTheOpenError) {
  AppendHistoryRecord(dir.Path(), L"bob", L"first", kDay);
  const std::wstring path = dir.File(L"History\\bob\\2026-12-12.dat");
  // The viewer reads denying writers.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    AppendHistoryRecord(dir.Path(), L"bob", L"lost", kDay);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    // Only the start of the message is fixed: rfind at position 0 tests for a prefix, so the
    // system's reason text after the quoted path may be anything.
    EXPECT_EQ(e.Message().rfind(L"Cannot open file \"" + path + L"\". ", 0), 0u) << e.what();
  }
  CloseHandle(held);
  // The failed append leaves the held file with its first record only.
  EXPECT_EQ(ReadFileBytes(path), "\xFF\xFE" + Utf16(L"2026-12-12 first\r\n"));
}

// The other program holds the day file for a moment, as an append or a
// read does: the open waits for it instead of failing.
TEST_F(HistoryWriter, AFileHeldForAMomentIsWaitedFor) {
  const std::wstring path = dir.File(L"History\\bob\\2026-12-12.dat");
  struct Case {
    const char* holder;
    DWORD access, share;
    bool appending;  // else reading as the viewer does
  };
  // Each holder conflicts with the operation it is paired with: a reader that denies writers
  // blocks the append, and a writer, or a holder sharing nothing, blocks a read that denies
  // writers.
  const Case cases[] = {
      {"the viewer reading", GENERIC_READ, FILE_SHARE_READ, true},
      {"an append", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"the append that creates the file", GENERIC_READ | GENERIC_WRITE, 0, false},
  };
  AppendHistoryRecord(dir.Path(), L"bob", L"first", kDay);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    const HANDLE held = CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is closed only after 300 ms, so the call below passes only if it keeps retrying
    // for at least that long; joining before the next case keeps holders from overlapping.
    std::thread release([held] {
      Sleep(300);
      CloseHandle(held);
    });
    const std::string before = ReadFileBytes(path);
    if (c.appending) {
      AppendHistoryRecord(dir.Path(), L"bob", L"next", kDay);
      EXPECT_EQ(ReadFileBytes(path), before + "\xFF\xFE" + Utf16(L"2026-12-12 next\r\n"));
    } else {
      const TOwn<TUcStringList> lines = Make<TUcStringList>();
      // The loaded line carries neither the byte-order mark nor the CR LF.
      lines->LoadFromStream(*OpenHistoryFile(path, Word(fmOpenRead | fmShareDenyWrite)));
      EXPECT_EQ(lines->Get(0), L"2026-12-12 first");
    }
    release.join();
  }
}

TEST_F(HistoryWriter, AFolderThatCannotBeMadeRaisesTheDirectoryErrorWithTheFolderAndTheReason) {
  // A file stands where the partner folder should go.
  CreateDirectoryW(dir.File(L"History").c_str(), nullptr);
  // The plain file stands where the folder would be made, so the expected reason is the system
  // text for ERROR_ALREADY_EXISTS.
  WriteFileBytes(dir.File(L"History\\bob"), "x");
  try {
    AppendHistoryRecord(dir.Path(), L"bob", L"lost", kDay);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"Unable to create directory \"" + dir.File(L"History\\bob") + L"\". " +
                               WideSysErrorMessage(ERROR_ALREADY_EXISTS));
  }
}

// Handles that cannot be folder names as they stand get a folder of their
// own inside the history folder, and nothing is written outside it.
TEST_F(HistoryWriter, PartnersThatCannotBeFolderNamesWriteIntoFoldersOfTheirOwn) {
  struct Case {
    std::wstring partner, folder;
  };
  // Escapes are a percent sign and two hex digits of the character: here a colon, backslash or
  // slash, a dot at the start or end of the name, and the first letter of a reserved device name
  // such as CON.
  const Case cases[] = {{L"live:alice", L"live%3Aalice"}, {L"..", L"%2E%2E"},       {L".", L"%2E"},
                        {L"a\\b", L"a%5Cb"},            {L"../out", L"%2E.%2Fout"}, {L"CON", L"%43ON"},
                        {L"end.", L"end%2E"}};
  std::set<std::wstring> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideStringToAnsi(c.partner));
    // The partner is also the record text, so each file's content shows which partner it belongs
    // to.
    AppendHistoryRecord(dir.Path(), c.partner, c.partner, kDay);
    EXPECT_EQ(ReadFileBytes(dir.File(L"History\\" + c.folder + L"\\2026-12-12.dat")),
              "\xFF\xFE" + Utf16(L"2026-12-12 " + c.partner + L"\r\n"));
    expected.insert(c.folder);
  }
  // The top level holds only History and History holds only the expected folders, so neither ".."
  // nor "../out" wrote beside it.
  EXPECT_EQ(Entries(dir.Path()), std::set<std::wstring>{L"History"});
  EXPECT_EQ(Entries(dir.File(L"History\\")), expected);
}

TEST_F(HistoryWriter, AProgramDirectoryOutsideTheSystemCodePageKeepsItsName) {
  // The folder name uses characters a single-byte code page may not hold; the file must appear
  // under exactly this wide path.
  const std::wstring program = dir.File(L"\x5386\x53F2 \x0439\\");
  ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
  AppendHistoryRecord(program, L"bob", L"x", kDay);
  EXPECT_EQ(ReadFileBytes(program + L"History\\bob\\2026-12-12.dat"), "\xFF\xFE" + Utf16(L"2026-12-12 x\r\n"));
}
