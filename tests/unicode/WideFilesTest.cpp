// The wide file-system routines on real files and folders with names
// outside the system code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestEnvironment.h"
#include "WideSysUtils.h"

namespace {

// Each test gets its own TempDir and calls InitializeWideSysUtils before it runs.
class WideFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
  TempDir dir;
};

// Closes the handle once when it goes out of scope; -1 marks a failed open and is never closed.
// Copying is deleted, so no second owner can close it again.
class FileHandle {
 public:
  explicit FileHandle(THandle h) : h_(h) {}
  ~FileHandle() {
    if (h_ != -1) CloseHandle(reinterpret_cast<HANDLE>(h_));
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return h_ != -1; }
  HANDLE Get() const { return reinterpret_cast<HANDLE>(h_); }

 private:
  THandle h_;
};

// Collects every name the search returns. The search is closed even when the first call fails, and
// the handle must then read INVALID_HANDLE_VALUE.
std::set<WideString> FindAll(const WideString& pattern, Integer attr) {
  std::set<WideString> names;
  TSearchRecW f;
  if (WideFindFirst(pattern, attr, f) == 0) {
    do names.insert(f.Name);
    while (WideFindNext(f) == 0);
  }
  WideFindClose(f);
  EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE);
  return names;
}

// Attributes of 0 leave the file as written.
void MakeFile(const std::wstring& path, const std::string& bytes, DWORD attributes = 0) {
  WriteFileBytes(path, bytes);
  if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

}  // namespace

TEST_F(WideFilesTest, CreatesOpensAndTestsFilesWithWideNames) {
  // The name holds a character outside code page 1252 and an accented letter.
  const std::wstring name = dir.File(L"\x65B0 caf\x00E9.txt");
  {
    const FileHandle created(WideFileCreate(name));
    ASSERT_TRUE(created.Valid());
    DWORD written = 0;
    WriteFile(created.Get(), "hello", 5, &written, nullptr);
  }
  EXPECT_TRUE(WideFileExists(name));
  EXPECT_FALSE(WideDirectoryExists(name));
  // A newly created file has the archive bit set.
  EXPECT_NE(WideFileGetAttr(name) & FILE_ATTRIBUTE_ARCHIVE, 0);
  EXPECT_EQ(ReadFileBytes(name), "hello");

  // A folder is not a file, with or without its trailing backslash.
  EXPECT_FALSE(WideFileExists(dir.Path()));
  EXPECT_FALSE(WideFileExists(WideExcludeTrailingBackslash(dir.Path())));
  EXPECT_TRUE(WideDirectoryExists(dir.Path()));
  EXPECT_FALSE(WideFileExists(dir.File(L"missing.txt")));
  EXPECT_FALSE(WideDirectoryExists(dir.File(L"missing")));
  // A missing file gives -1, both for its attributes and when it is opened.
  EXPECT_EQ(WideFileGetAttr(dir.File(L"missing.txt")), -1);
  EXPECT_EQ(WideFileOpen(dir.File(L"missing.txt"), fmOpenRead), -1);

  {
    const FileHandle readOnly(WideFileOpen(name, fmOpenRead | fmShareDenyNone));
    ASSERT_TRUE(readOnly.Valid());
    DWORD written = 0;
    // A handle opened for reading refuses writes.
    EXPECT_FALSE(WriteFile(readOnly.Get(), "x", 1, &written, nullptr));
  }
  {
    // WideFileCreate on an existing file cuts it to zero length.
    const FileHandle recreated(WideFileCreate(name));  // an existing file starts empty
    EXPECT_TRUE(recreated.Valid());
  }
  EXPECT_EQ(ReadFileBytes(name), "");
}

TEST_F(WideFilesTest, OpenModesShareAsTheModeWordSays) {
  const std::wstring name = dir.File(L"shared.dat");
  MakeFile(name, "data");
  // The first mode stays open while the second is tried. For example, the first row opens a writer
  // that denies nothing; the reader then asks to deny writes, which conflicts with the open
  // writer, so it fails.
  struct Case {
    Word first, second;
    bool secondOpens;
  };
  const Case cases[] = {
      {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},  // writer first: the reader fails
      {fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
  };
  // Both handles close at the end of each pass, so no case affects the next one.
  for (const Case& c : cases) {
    const FileHandle first(WideFileOpen(name, c.first));
    ASSERT_TRUE(first.Valid()) << std::hex << c.first;
    const FileHandle second(WideFileOpen(name, c.second));
    EXPECT_EQ(second.Valid(), c.secondOpens) << std::hex << c.first << " then " << c.second;
    if (!c.secondOpens) {
      // Read straight after the failed open, before any other call can change the last error.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
}

TEST_F(WideFilesTest, ForceDirectoriesCreatesEveryMissingLevel) {
  // A trailing backslash and a level named outside the code page; every missing level must be
  // made.
  const WideString deep = dir.File(L"x\\\x4E2D\\y\\");
  EXPECT_TRUE(WideForceDirectories(deep));
  EXPECT_TRUE(WideDirectoryExists(dir.File(L"x")));
  EXPECT_TRUE(WideDirectoryExists(deep));
  EXPECT_TRUE(WideForceDirectories(deep));  // nothing left to create
  // The root of a drive already exists, so the call succeeds.
  EXPECT_TRUE(WideForceDirectories(L"C:\\"));

  MakeFile(dir.File(L"file.txt"), "x");
  // A file stands where a folder is needed: the result is false.
  EXPECT_FALSE(WideForceDirectories(dir.File(L"file.txt\\sub")));  // false, no exception

  // An empty name raises EUcGeneralError instead of returning false.
  try {
    WideForceDirectories(L"");
    ADD_FAILURE() << "no exception";
  } catch (const EUcGeneralError& e) {
    EXPECT_EQ(e.Message(), L"Unable to create directory");
  }

  // A relative name is created below the current folder.
  wchar_t previous[MAX_PATH];
  // The current folder is restored before any check, so the following tests run where they
  // started.
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(dir.Path().c_str());
  const bool relative = WideForceDirectories(L"rel\\deeper");
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(relative);
  EXPECT_TRUE(WideDirectoryExists(dir.File(L"rel\\deeper")));
}

TEST_F(WideFilesTest, FindFirstSkipsEntriesWithAttributesNotAskedFor) {
  MakeFile(dir.File(L"plain \x4E2D.txt"), "12345");
  MakeFile(dir.File(L"hidden.txt"), "", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(dir.File(L"system.txt"), "", FILE_ATTRIBUTE_SYSTEM);
  CreateDirectoryW(dir.File(L"folder").c_str(), nullptr);
  const WideString all = dir.File(L"*");
  using Names = std::set<WideString>;
  // Attributes of 0 return plain files only: no folders, no hidden files and no system files.
  EXPECT_EQ(FindAll(all, 0), (Names{L"plain \x4E2D.txt"}));
  // Asking for folders adds ".", ".." and "folder" to the plain file.
  EXPECT_EQ(FindAll(all, FILE_ATTRIBUTE_DIRECTORY), (Names{L".", L"..", L"folder", L"plain \x4E2D.txt"}));
  EXPECT_EQ(FindAll(all, FILE_ATTRIBUTE_HIDDEN), (Names{L"hidden.txt", L"plain \x4E2D.txt"}));
  // Six entries: the plain, hidden and system files, the folder, "." and "..".
  EXPECT_EQ(FindAll(all, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY).size(), 6u);

  TSearchRecW f;
  ASSERT_EQ(WideFindFirst(dir.File(L"plain*"), 0, f), 0);
  EXPECT_EQ(f.Name, L"plain \x4E2D.txt");
  // The size comes from the five bytes "12345".
  EXPECT_EQ(f.Size, 5);
  EXPECT_EQ(static_cast<DWORD>(f.Attr), f.FindData.dwFileAttributes);
  FILETIME local;
  WORD date, time;
  FileTimeToLocalFileTime(&f.FindData.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &date, &time);
  // Time packs the local write time as a DOS date in the high word and a DOS time in the low word.
  EXPECT_EQ(static_cast<DWORD>(f.Time), MAKELONG(time, date));
  EXPECT_EQ(WideFindNext(f), ERROR_NO_MORE_FILES);
  WideFindClose(f);
  WideFindClose(f);  // a second close does nothing
  EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE);

  // No entry at all, or only entries that are skipped: the error, the search closed.
  EXPECT_EQ(WideFindFirst(dir.File(L"*.none"), 0, f), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WideFindFirst(dir.File(L"hidden.*"), 0, f), ERROR_NO_MORE_FILES);
  EXPECT_EQ(f.FindHandle, INVALID_HANDLE_VALUE);
}

TEST_F(WideFilesTest, TheEightBitPathFindsAndCreatesThroughConvertedNames) {
  const bool saved = IsUnicodePlatform;
  // Forces the 8-bit path; é exists in code page 1252, so the name survives the conversion. The
  // results are kept in locals, and the flag is restored before the checks.
  IsUnicodePlatform = false;
  MakeFile(dir.File(L"caf\x00E9.txt"), "abc");
  TSearchRecW f;
  const int found = WideFindFirst(dir.File(L"caf*"), 0, f);
  const WideString name = f.Name;
  const std::int64_t size = f.Size;
  WideFindClose(f);
  const bool exists = WideFileExists(dir.File(L"caf\x00E9.txt"));
  const bool created = WideForceDirectories(dir.File(L"\x00E9t\x00E9\\sub"));
  IsUnicodePlatform = saved;
  EXPECT_EQ(found, 0);
  EXPECT_EQ(name, L"caf\x00E9.txt");
  EXPECT_EQ(size, 3);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(created);
  EXPECT_TRUE(WideDirectoryExists(dir.File(L"\x00E9t\x00E9\\sub")));
}
