// The platform switch and the wide system routines that are not about
// files: command line, module name, messages, code pages, characters,
// the 8-bit paths of the wrappers, the COM server check and shell items.
#include <gtest/gtest.h>

#include <shobjidl.h>

#include <cstring>
#include <memory>

#include "EightBitPlatform.h"
#include "TestEnvironment.h"
#include "WideSysUtils.h"

namespace {

// Each test runs InitializeWideSysUtils first, so the platform flags and code pages are set before
// any check reads them.
class WideSysUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWideSysUtils(); }
};

// Deleter for UniqueHandle: process and thread handles get closed even when an ASSERT leaves the
// test early.
struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Carries the dump file's path from the parent test into the child process through the inherited
// environment.
const wchar_t kDumpVariable[] = L"VELQUIN_TEST_PARAM_DUMP";

}  // namespace

TEST_F(WideSysUtilsTest, StartUpSetsThePlatformFlags) {
  // Wine reports the NT family, version 6.1.
  EXPECT_TRUE(IsUnicodePlatform);
  EXPECT_TRUE(IsXPOrLater);
  EXPECT_TRUE(IsServer2003OrLater);
  EXPECT_TRUE(IsVistaOrLater);
  EXPECT_EQ(DefaultAnsiCodePage, GetACP());
}

// Run by the test below in a copy of this program; writes what it sees.
TEST(WideParamStrChild, DISABLED_WriteArguments) {
  wchar_t target[MAX_PATH];
  // Without the variable the child stops here, so the disabled test does nothing useful when run
  // on its own.
  ASSERT_NE(GetEnvironmentVariableW(kDumpVariable, target, MAX_PATH), 0u);
  InitializeWideSysUtils();
  WideString report;
  // Arguments 0 to 5 are the program path, the two gtest flags, the quoted phrase, the two
  // ideographs and the empty argument, each ended by a newline.
  for (int i = 0; i <= 5; ++i) report += WideParamStr(i) + L"\n";
  // Raw wchar_t bytes with no conversion, so the parent can reinterpret them as UTF-16 directly.
  WriteFileBytes(target, std::string(reinterpret_cast<const char*>(report.data()), report.size() * sizeof(wchar_t)));
}

TEST_F(WideSysUtilsTest, ParamStrReadsTheWideCommandLineOfAProgramInAFolderWithBlanksOutsideTheCodePage) {
  TempDir dir;
  // The folder name holds blanks and U+4E2D, so the path needs quoting and cannot pass through an
  // 8-bit command line.
  const std::wstring folder = dir.File(L"Program Files \x4E2D\\");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring program = folder + L"tests copy.exe";
  // The child is a copy of this test program, so it runs the same tests from the new path.
  ASSERT_TRUE(CopyFileW(WideModuleFileName(nullptr).c_str(), program.c_str(), FALSE));
  const std::wstring dump = dir.File(L"params.txt");

  // The last argument is an empty quoted string, which must come back as an empty sixth line.
  std::wstring commandLine = L"\"" + program +
                             L"\" --gtest_also_run_disabled_tests --gtest_filter=WideParamStrChild.* "
                             L"\"two words\" \x4E2D\x6587 \"\"";
  // Set just before CreateProcessW: a null environment argument makes the child inherit the
  // parent's current environment.
  SetEnvironmentVariableW(kDumpVariable, dump.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Cleared at once, so later tests and child processes don't see the variable.
  SetEnvironmentVariableW(kDumpVariable, nullptr);
  ASSERT_TRUE(started);
  // Both handles get closed even if the wait below fails.
  const UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);

  const std::string bytes = ReadFileBytes(dump);
  // The byte count is divided by sizeof(wchar_t), matching the layout the child wrote.
  const WideString report(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  // Argument 0 comes back as the bare program path, without the quotes of the command line.
  EXPECT_EQ(report, program + L"\n--gtest_also_run_disabled_tests\n--gtest_filter=WideParamStrChild.*\n"
                              L"two words\n\x4E2D\x6587\n\n");
}

TEST_F(WideSysUtilsTest, ModuleFileNameIsTheWideNameOrTheSystemError) {
  wchar_t expected[MAX_PATH];
  GetModuleFileNameW(nullptr, expected, MAX_PATH);
  EXPECT_EQ(WideModuleFileName(nullptr), expected);
  EXPECT_EQ(WideParamStr(0), expected);
  // An HMODULE the test never loaded must raise EOSError instead of returning text.
  EXPECT_THROW(WideModuleFileName(reinterpret_cast<HMODULE>(0x12340000)), EOSError);

  // The 8-bit path cuts a long name to the buffer, without terminator.
  TEightBitPlatform ansi;
  wchar_t buffer[8];
  // Filling with '#' shows which characters the call wrote.
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  // With a size of 5 the call returns 5 and writes only 5 characters; buffer[5] still holding '#'
  // proves no terminator was written.
  EXPECT_EQ(GetModuleFileNameWideOrAnsi(nullptr, buffer, 5), 5u);
  EXPECT_EQ(WideString(buffer, 6), WideString(expected, 5) + L"#");
}

TEST_F(WideSysUtilsTest, MessagesComeFromTheSystemOrNameTheCodeAndModule) {
  const WideString text = WideSysErrorMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  // The message carries no leading or trailing blanks.
  EXPECT_EQ(text, Trim(text));
  EXPECT_EQ(text, SysErrorMessage(ERROR_FILE_NOT_FOUND));
  // A code the system has no text for falls back to a fixed sentence with the decimal code
  // (0x2FFFFFFF is 805306367) and the source "system".
  EXPECT_EQ(WideSysErrorMessage(0x2FFFFFFF), L"Unspecified error (805306367) from system.");
  // The module form names the given label instead of "system".
  EXPECT_EQ(WideFormatModuleMessage(GetModuleHandleW(nullptr), L"tests", 0x2FFFFFFF),
            L"Unspecified error (805306367) from tests.");
  TEightBitPlatform ansi;
  // While TEightBitPlatform lives, the 8-bit path must produce the same text.
  EXPECT_EQ(WideSysErrorMessage(ERROR_FILE_NOT_FOUND), text);
}

TEST_F(WideSysUtilsTest, ConvertsBetweenCodePages) {
  struct Case {
    UINT codePage;
    AnsiString bytes;
    WideString text;
  };
  // Each case must convert both ways, including the empty string.
  const Case cases[] = {
      {CP_UTF7, "A+-B +Ti0-x", L"A+B \x4E2Dx"},
      {CP_UTF8, "caf\xC3\xA9 \xE4\xB8\xAD", L"caf\x00E9 \x4E2D"},
      {936, "\xD6\xD0\xCE\xC4", L"\x4E2D\x6587"},
      {1252, "caf\xE9 \x80", L"caf\x00E9 \x20AC"},
      {1252, "", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.text) << c.codePage;
    EXPECT_EQ(WideToCodePage(c.text, c.codePage), c.bytes) << c.codePage;
  }
  // A character with no place in code page 1252 becomes '?'.
  EXPECT_EQ(WideToCodePage(L"a\x4E2D", 1252), "a?");
  // A lone "+" in UTF-7 must raise EUcGeneralError instead of giving text.
  EXPECT_THROW(CodePageToWide("+", CP_UTF7), EUcGeneralError);
}

TEST_F(WideSysUtilsTest, FindsTheCodePagesOfLocalesAndTheKeyboard) {
  EXPECT_EQ(LocaleCodePage(MAKELCID(0x0804, SORT_DEFAULT)), 936u);
  EXPECT_EQ(LocaleCodePage(MAKELCID(0x0419, SORT_DEFAULT)), 1251u);
  EXPECT_EQ(LocaleCodePage(MAKELCID(0x0409, SORT_DEFAULT)), 1252u);
  // An LCID of 0xFFFF must give the system's ANSI code page.
  EXPECT_EQ(LocaleCodePage(0xFFFF), GetACP());
  EXPECT_EQ(KeyboardCodePage(), 1252u);  // the US layout
  EXPECT_EQ(KeyboardCharToWide('a'), L'a');
  EXPECT_EQ(KeyboardCharToWide(0x80), L'\x20AC');
  EXPECT_EQ(KeyboardCharToWide(0x4E2D), L'\x4E2D');
}

TEST_F(WideSysUtilsTest, WordBoundariesAreSpacesPunctuationAndZero) {
  EXPECT_TRUE(IsWideCharSpace(L' '));
  EXPECT_TRUE(IsWideCharSpace(L'\x3000'));
  EXPECT_FALSE(IsWideCharSpace(L'a'));
  EXPECT_TRUE(IsWideCharPunct(L','));
  EXPECT_FALSE(IsWideCharPunct(L'\x4E2D'));
  EXPECT_TRUE(IsWordBoundaryChar(0));
  EXPECT_FALSE(IsWordBoundaryChar(L'x'));

  // The "cat" inside "concat" stays, while both outer ones change: U+3000 counts as a space, ','
  // as punctuation, and the string's ends as boundaries.
  EXPECT_EQ(WideStringReplace(L"cat\x3000" L"concat,cat", L"cat", L"dog", {rfReplaceAll}, true),
            L"dog\x3000" L"concat,dog");
  // rfIgnoreCase lets the pattern "<BR>" match both "<br>" and "<BR>".
  EXPECT_EQ(WideStringReplace(L"a<br>b<BR>c", L"<BR>", L"\r\n", {rfReplaceAll, rfIgnoreCase}), L"a\r\nb\r\nc");

  TEightBitPlatform ansi;
  EXPECT_TRUE(IsWideCharSpace(L' '));
  EXPECT_TRUE(IsWideCharPunct(L'!'));
  EXPECT_FALSE(IsWideCharPunct(L'b'));
}

TEST_F(WideSysUtilsTest, EightBitPathsConvertTextsAndResults) {
  TempDir dir;
  // Makes the relative names below resolve inside dir.
  SetCurrentDirectoryW(dir.Path().c_str());
  wchar_t buffer[MAX_PATH];
  LPWSTR filePart = nullptr;
  {
    TEightBitPlatform ansi;
    // On the 8-bit path n is the length without terminator, and filePart points into buffer at the
    // file name.
    const DWORD n = GetFullPathNameWideOrAnsi(L"sub\\caf\x00E9.txt", MAX_PATH, buffer, &filePart);
    const WideString full = dir.Path() + L"sub\\caf\x00E9.txt";
    EXPECT_EQ(WideString(buffer, n), full);
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, L"caf\x00E9.txt");

    buffer[0] = L'#';
    // A 10-character buffer is too small, so the call returns the needed size with its terminator
    // (full.size() + 1), empties the buffer and sets filePart to null.
    EXPECT_EQ(GetFullPathNameWideOrAnsi(L"sub\\caf\x00E9.txt", 10, buffer, &filePart), full.size() + 1);
    EXPECT_EQ(buffer[0], L'\0');  // empty on overflow
    EXPECT_EQ(filePart, nullptr);
  }
  EXPECT_EQ(WideExpandFileName(L"a\\..\\b.txt"), dir.Path() + L"b.txt");
  // 3 + 100 × 4 + 5 = 408 characters, longer than MAX_PATH, yet the name must come back unchanged.
  const WideString longName = L"C:\\" + [] {
    WideString s;
    for (int i = 0; i < 100; ++i) s += L"abc\\";
    return s;
  }() + L"x.txt";
  EXPECT_EQ(WideExpandFileName(longName), longName);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Moves the current directory off dir before dir goes out of scope; Windows won't remove a
  // directory that a process holds as current.
  SetCurrentDirectoryW(temp);

  // Window text and drawing: the 8-bit form of the text, up to Count.
  const HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(wnd, nullptr);
  const HDC dc = GetDC(wnd);
  RECT wide{0, 0, 0, 0}, ansiRect{0, 0, 0, 0};
  // Baseline: the width of "ab" on the wide path, where -1 means the text ends at its terminator.
  DrawTextWideOrAnsi(dc, L"ab", -1, &wide, DT_CALCRECT | DT_SINGLELINE);
  SetWindowTextWideOrAnsi(wnd, L"caf\x00E9 \x4E2D");
  GetWindowTextW(wnd, buffer, MAX_PATH);
  EXPECT_STREQ(buffer, L"caf\x00E9 \x4E2D");
  {
    TEightBitPlatform ansi;
    // With a count of 2 only "ab" of "abcdef" is measured, so the width must equal the wide one
    // (checked below).
    DrawTextWideOrAnsi(dc, L"abcdef", 2, &ansiRect, DT_CALCRECT | DT_SINGLELINE);
    SetWindowTextWideOrAnsi(wnd, L"caf\x00E9 \x4E2D");
  }
  EXPECT_EQ(ansiRect.right, wide.right);
  EXPECT_GT(wide.right, 0);
  GetWindowTextW(wnd, buffer, MAX_PATH);
  // Set through the 8-bit path, é survives but U+4E2D, outside the 8-bit code page, reads back as
  // '?'.
  EXPECT_STREQ(buffer, L"caf\x00E9 ?");
  ReleaseDC(wnd, dc);
  DestroyWindow(wnd);
}

TEST_F(WideSysUtilsTest, FindDataAnsiToWideCopiesEveryFieldAndWidensTheNames) {
  WIN32_FIND_DATAA ansi{};
  ansi.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
  ansi.ftCreationTime = {1, 2};
  ansi.ftLastAccessTime = {3, 4};
  ansi.ftLastWriteTime = {5, 6};
  ansi.nFileSizeHigh = 7;
  ansi.nFileSizeLow = 8;
  ansi.dwReserved0 = 9;
  ansi.dwReserved1 = 10;
  // The ANSI bytes 0xE9 and 0x80 must widen to é and the euro sign, as checked below.
  strcpy(ansi.cFileName, "caf\xE9 \x80.txt");
  strcpy(ansi.cAlternateFileName, "CAFE~1.TXT");
  WIN32_FIND_DATAW wide;
  // 0xCC fill: a field the conversion skipped would keep this pattern and fail its check instead
  // of passing by being zero.
  memset(&wide, 0xCC, sizeof wide);
  FindDataAnsiToWide(ansi, wide);
  EXPECT_EQ(wide.dwFileAttributes, ansi.dwFileAttributes);
  EXPECT_EQ(wide.ftCreationTime.dwLowDateTime, 1u);
  EXPECT_EQ(wide.ftCreationTime.dwHighDateTime, 2u);
  EXPECT_EQ(wide.ftLastAccessTime.dwLowDateTime, 3u);
  EXPECT_EQ(wide.ftLastAccessTime.dwHighDateTime, 4u);
  EXPECT_EQ(wide.ftLastWriteTime.dwLowDateTime, 5u);
  EXPECT_EQ(wide.ftLastWriteTime.dwHighDateTime, 6u);
  EXPECT_EQ(wide.nFileSizeHigh, 7u);
  EXPECT_EQ(wide.nFileSizeLow, 8u);
  EXPECT_EQ(wide.dwReserved0, 9u);
  EXPECT_EQ(wide.dwReserved1, 10u);
  EXPECT_STREQ(wide.cFileName, L"caf\x00E9 \x20AC.txt");
  EXPECT_STREQ(wide.cAlternateFileName, L"CAFE~1.TXT");
}

namespace {

// A class registered for the test under HKEY_LOCAL_MACHINE, removed again.
class RegisteredClass {
 public:
  // Each object gets a fresh GUID and so its own CLSID key; 40 characters hold the 38-character
  // braced form plus terminator.
  RegisteredClass() {
    CoCreateGuid(&id);
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    key_ = std::wstring(L"Software\\Classes\\CLSID\\") + text;
  }
  // RegDeleteTreeW removes the class key together with every subkey that Set wrote.
  ~RegisteredClass() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }
  RegisteredClass(const RegisteredClass&) = delete;
  RegisteredClass& operator=(const RegisteredClass&) = delete;

  void Set(const std::wstring& subKey, const std::wstring& value) {
    HKEY key;
    // The subkey is created under the class key, so the destructor's delete removes it too.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key_ + L"\\" + subKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // A null value name writes the key's default value; the size is in bytes with the terminator,
    // e.g. "abc" gives (3 + 1) × 2 = 8.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  // Public so the test can pass it to IsComServerRegistered.
  GUID id{};

 private:
  std::wstring key_;
};

}  // namespace

TEST_F(WideSysUtilsTest, AComServerIsRegisteredWithAProgramIdAndAServerFileThatExists) {
  const WideString server = WideModuleFileName(nullptr);
  struct Case {
    const wchar_t* progId;
    WideString inProc32, inProc;
    bool registered;
  };
  const Case cases[] = {
      {L"Velquin.TestServer", server, L"", true},
      {L"Velquin.TestServer", L"", server, true},  // the older key when the first is empty
      {L"Velquin.TestServer", server + L".missing", L"", false},
      {L"Velquin.TestServer", L"", L"", false},
      {nullptr, server, L"", false},
  };
  for (const Case& c : cases) {
    RegisteredClass cls;
    // The case without a ProgID shows a valid server file alone is not enough.
    if (c.progId) cls.Set(L"ProgID", c.progId);
    // InProcServer32 is always written, even empty, which is what sends the second case to
    // InProcServer.
    cls.Set(L"InProcServer32", c.inProc32);
    if (!c.inProc.empty()) cls.Set(L"InProcServer", c.inProc);
    // The streamed paths tell which case failed.
    EXPECT_EQ(IsComServerRegistered(cls.id), c.registered) << c.inProc32 << " " << c.inProc;
  }
  GUID unknown;
  CoCreateGuid(&unknown);
  // A GUID never written to the registry must not count as registered.
  EXPECT_FALSE(IsComServerRegistered(unknown));
}

TEST_F(WideSysUtilsTest, CreatesShellItemsFromPaths) {
  // CoUninitialize below runs only when this call succeeded, S_FALSE included, so the calls stay
  // paired.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  LoadLibraryA("shell32.dll");
  TempDir dir;
  const std::wstring file = dir.File(L"\x4E2D.txt");
  WriteFileBytes(file, "x");
  IShellItem* item = nullptr;
  ASSERT_EQ(CreateShellItemFromPath(file.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)), S_OK);
  LPWSTR name = nullptr;
  // The file-system path must come back exactly, ideograph included.
  ASSERT_EQ(item->GetDisplayName(SIGDN_FILESYSPATH, &name), S_OK);
  EXPECT_EQ(std::wstring(name), file);
  // The string from GetDisplayName belongs to the caller and is freed with CoTaskMemFree.
  CoTaskMemFree(name);
  item->Release();
  item = nullptr;
  const HRESULT missing = CreateShellItemFromPath(dir.File(L"none.txt").c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&item));
  // A path that doesn't exist must give a real failure code, not E_NOTIMPL.
  EXPECT_TRUE(FAILED(missing));
  EXPECT_NE(missing, E_NOTIMPL);
  if (SUCCEEDED(init)) CoUninitialize();
}
