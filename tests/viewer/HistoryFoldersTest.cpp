// The folder searches behind the partner list and the full-history query.
#include <gtest/gtest.h>

#include <set>

#include "BrevlonForm.h"
#include "TestEnvironment.h"

namespace {

// Builds small folder trees in a temporary directory and checks two functions. ListFolderEntries
// lists a folder's direct entries, either by name or by full path. CollectFiles gathers matching
// files from a whole tree. gtest builds the fixture afresh for each test, so each one gets its own
// TempDir, creates entries with optional attributes and compares the results as sets. Only the
// order checks in the second test depend on the order of the walk.
const WideString kZhangSan = L"\x5F20\x4E09";  // 张三

// Copies the entries into a vector in index order, so a result can be compared as a set.
std::vector<WideString> Items(const TUcStrings& list) {
  std::vector<WideString> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.Get(i));
  return items;
}

class HistoryFolders : public testing::Test {
 protected:
  TempDir dir;
  // Attributes are set only when non-zero, so the default leaves the folder as CreateDirectoryW
  // made it.
  void Folder(const WideString& name, DWORD attributes = 0) const {
    CreateDirectoryW(dir.File(name).c_str(), nullptr);
    if (attributes) SetFileAttributesW(dir.File(name).c_str(), attributes);
  }
  // Every file gets the same two bytes of content; only its name and attributes matter to these
  // tests.
  void File(const WideString& name, DWORD attributes = 0) const {
    WriteFileBytes(dir.File(name), "\xFF\xFE");
    if (attributes) SetFileAttributesW(dir.File(name).c_str(), attributes);
  }
};

TEST_F(HistoryFolders, PartnersAreTheFoldersAndPlainFilesButNotHiddenOrSystemOnes) {
  Folder(L"alice");
  Folder(kZhangSan);
  Folder(L"Bob Smith");
  File(L"2024-01-01.dat");
  Folder(L"hidden", FILE_ATTRIBUTE_HIDDEN);
  File(L"system.dat", FILE_ATTRIBUTE_SYSTEM);

  const TOwn<TUcStringList> names = Make<TUcStringList>();
  // Hidden and system entries are skipped here, while a plain file counts as a partner alongside
  // the folders.
  ListFolderEntries(dir.Path(), false, *names);
  const std::vector<WideString> found = Items(*names);
  EXPECT_EQ(std::set<WideString>(found.begin(), found.end()),
            (std::set<WideString>{L"alice", kZhangSan, L"Bob Smith", L"2024-01-01.dat"}));

  const TOwn<TUcStringList> paths = Make<TUcStringList>();
  ListFolderEntries(dir.Path(), true, *paths);
  ASSERT_EQ(paths->GetCount(), 4);
  // The full-path listing yields the entries in the same order as the name listing, each checked
  // by plain concatenation with the folder path.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(paths->Get(i), dir.Path() + names->Get(i));

  const TOwn<TUcStringList> none = Make<TUcStringList>();
  // A folder that does not exist gives an empty list rather than an error.
  ListFolderEntries(dir.File(L"missing\\"), false, *none);
  EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(HistoryFolders, CollectFilesFindsMatchingFilesInTheWholeTreeFolderByFolder) {
  Folder(L"alice");
  File(L"alice\\2024-01-02.dat");
  File(L"alice\\2024-01-01.dat", FILE_ATTRIBUTE_HIDDEN);
  File(L"alice\\notes.txt");
  Folder(L"alice\\archive");
  File(L"alice\\archive\\2020-05-05.dat");
  Folder(L"alice\\archive\\deep");
  File(L"alice\\archive\\deep\\2019-01-01.dat");
  Folder(L"alice\\folder.dat");  // a folder is walked, never listed
  File(L"alice\\folder.dat\\2018-01-01.dat");

  const TOwn<TUcStringList> files = Make<TUcStringList>();
  // CollectFiles clears its output first, so this entry must be gone from the result.
  files->Add(L"left over");
  const WideString alice = dir.File(L"alice\\");
  // Unlike the partner listing, hidden files are collected here; notes.txt is dropped by the
  // pattern, and folder.dat is only descended into.
  CollectFiles(alice, L"*.dat", *files);
  const std::vector<WideString> found = Items(*files);
  EXPECT_EQ(std::set<WideString>(found.begin(), found.end()),
            (std::set<WideString>{alice + L"2024-01-02.dat", alice + L"2024-01-01.dat",
                                  alice + L"archive\\2020-05-05.dat", alice + L"archive\\deep\\2019-01-01.dat",
                                  alice + L"folder.dat\\2018-01-01.dat"}));
  // A folder's own files come before those of its sub-folders.
  auto position = [&](const WideString& name) { return files->IndexOf(alice + name); };
  EXPECT_LT(position(L"2024-01-01.dat"), position(L"archive\\2020-05-05.dat"));
  EXPECT_LT(position(L"2024-01-02.dat"), position(L"folder.dat\\2018-01-01.dat"));
  EXPECT_LT(position(L"archive\\2020-05-05.dat"), position(L"archive\\deep\\2019-01-01.dat"));

  // A missing tree also empties the list, dropping the five earlier results.
  CollectFiles(dir.File(L"nobody\\"), L"*.dat", *files);
  EXPECT_EQ(files->GetCount(), 0);
}

}  // namespace
