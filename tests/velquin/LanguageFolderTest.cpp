// Velquin.exe started over a program folder whose "*.txt" entries, which
// every form's language storage scans while the form is read, cannot all
// be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramDriver.h"

namespace {

const wchar_t kMainClass[] = L"TfrmSkype_Main.UnicodeClass";

// A file held open without sharing for the object's lifetime.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::vector<std::wstring> ComboBoxItems(HWND combo) {
  std::vector<std::wstring> items;
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t item[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(item);
  }
  return items;
}

}  // namespace

TEST(VelquinLanguageFolder, AnUnreadableLanguageFileOrAFolderSoNamedDoesNotStopTheStart) {
  VelquinProgram program;
  WriteFileBytes(program.Path() + L"ConfigEN.ini", "[Option]\r\nLangIndex=1\r\n");
  const std::wstring held = program.Path() + L"Held.txt";
  WriteFileBytes(held, "!LanguageID=1033\r\n!LanguageName=Held\r\n!TranslationAuthor=\r\n"
                       "!TranslationAuthorEmail=\r\n!TranslationDefaultFont=\r\n");
  const HeldFile holder(held);
  ASSERT_TRUE(holder.Held());
  ASSERT_TRUE(CreateDirectoryW((program.Path() + L"Folder.txt").c_str(), nullptr));

  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  // The readable language file gives the English interface, and the
  // language boxes list the English names of the translation languages.
  const HWND exitButton = ChildWindow(main, L"TUcBitBtn.UnicodeClass", L"Exit");
  EXPECT_NE(exitButton, nullptr);
  const HWND sendBox = ChildWindow(main, L"TUcComboBox.UnicodeClass", std::wstring());
  ASSERT_NE(sendBox, nullptr);
  const std::vector<std::wstring> languages = ComboBoxItems(sendBox);
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front(), L"Chinese (Simplified)");
  EXPECT_EQ(program.Window(L"#32770"), nullptr);

  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, nullptr);
  EXPECT_EQ(program.WaitForExit(), 0);
}
