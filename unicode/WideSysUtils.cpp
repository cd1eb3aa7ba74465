/*
 * Wraps Windows calls so the same wide-string code runs on both platforms. Where IsUnicodePlatform
 * is set, the W function is called directly. Otherwise arguments are narrowed with
 * WideStringToAnsi, the A function is called, and results are widened back, often through
 * CopyAnsiResultToWide. IsUnicodePlatform starts false, so every wrapper takes the 8-bit path
 * until InitializeWideSysUtils has run. On top of the wrappers sit file, directory-search,
 * command-line, message, code-page and character-type helpers.
 */
#include "WideSysUtils.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "Registry.h"
#include "Utf7.h"

bool IsUnicodePlatform = false;
bool IsXPOrLater = false;
bool IsServer2003OrLater = false;
bool IsVistaOrLater = false;
UINT DefaultAnsiCodePage = CP_ACP;

// Version 6.0 sets all three version flags, 5.2 sets the XP and Server 2003 flags, and 5.1 sets
// only IsXPOrLater.
void InitializeWideSysUtils() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  IsUnicodePlatform = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  IsXPOrLater = (major == 5 && minor >= 1) || major > 5;
  IsServer2003OrLater = (major == 5 && minor >= 2) || major > 5;
  IsVistaOrLater = major > 5;
  DefaultAnsiCodePage = GetACP();
}

namespace {

// The 8-bit form of a wide argument: all of it, or its first count characters.
AnsiString ToAnsi(LPCWSTR text, int count = -1) {
  if (!text) return {};
  return WideStringToAnsi(count < 0 ? WideString(text) : WideString(text, static_cast<std::size_t>(count)));
}

// Reads up to the first zero or all N bytes, so a fixed field without a terminator still yields at
// most N characters.
template <std::size_t N> AnsiString FixedText(const char (&text)[N]) { return AnsiString(text, strnlen(text, N)); }

}  // namespace

// ---- wrappers ----

BOOL ExtTextOutWideOrAnsi(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                          const INT* dx) {
  if (IsUnicodePlatform) return ExtTextOutW(dc, x, y, options, rect, text, count, dx);
  // The narrowed length is passed, not count, because narrowing to a multi-byte code page can
  // change the number of characters.
  const AnsiString ansi = ToAnsi(text, static_cast<int>(count));
  return ExtTextOutA(dc, x, y, options, rect, ansi.data(), static_cast<UINT>(ansi.size()), dx);
}

BOOL SetWindowTextWideOrAnsi(HWND wnd, LPCWSTR text) {
  if (IsUnicodePlatform) return SetWindowTextW(wnd, text);
  return SetWindowTextA(wnd, ToAnsi(text).c_str());
}

DWORD GetFullPathNameWideOrAnsi(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (IsUnicodePlatform) return GetFullPathNameW(fileName, bufferLength, buffer, filePart);
  char ansi[520];
  LPSTR ansiFilePart = nullptr;
  const DWORD n = GetFullPathNameA(ToAnsi(fileName).c_str(), sizeof ansi, ansi, &ansiFilePart);
  // When the 8-bit call fails (0) or needs more than the 520-byte local buffer, its own count is
  // returned unchanged.
  if (n == 0 || n >= sizeof ansi) return n;
  const int copied =
      CopyAnsiResultToWide(static_cast<int>(bufferLength), buffer, AnsiString(ansi, n), carEmptyOnOverflow);
  if (filePart) {
    const bool fits = static_cast<DWORD>(copied) < bufferLength;
    // The wide offset of the file part comes from widening the 8-bit text before it and counting
    // its units. filePart is null when the result did not fit.
    const std::size_t prefix = ansiFilePart ? AnsiStringToWide(AnsiString(ansi, ansiFilePart - ansi)).size() : 0;
    *filePart = fits && ansiFilePart ? buffer + prefix : nullptr;
  }
  return static_cast<DWORD>(copied);
}

HANDLE CreateFileWideOrAnsi(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (IsUnicodePlatform) return CreateFileW(fileName, access, shareMode, security, disposition, flags, templateFile);
  return CreateFileA(ToAnsi(fileName).c_str(), access, shareMode, security, disposition, flags, templateFile);
}

HANDLE FindFirstFileWideOrAnsi(LPCWSTR fileName, WIN32_FIND_DATAW* findData) {
  if (IsUnicodePlatform) return FindFirstFileW(fileName, findData);
  WIN32_FIND_DATAA ansi;
  const HANDLE find = FindFirstFileA(ToAnsi(fileName).c_str(), &ansi);
  if (find != INVALID_HANDLE_VALUE) FindDataAnsiToWide(ansi, *findData);
  return find;
}

BOOL FindNextFileWideOrAnsi(HANDLE find, WIN32_FIND_DATAW* findData) {
  if (IsUnicodePlatform) return FindNextFileW(find, findData);
  WIN32_FIND_DATAA ansi;
  const BOOL found = FindNextFileA(find, &ansi);
  if (found) FindDataAnsiToWide(ansi, *findData);
  return found;
}

DWORD GetFileAttributesWideOrAnsi(LPCWSTR fileName) {
  if (IsUnicodePlatform) return GetFileAttributesW(fileName);
  return GetFileAttributesA(ToAnsi(fileName).c_str());
}

BOOL GetFileAttributesExWideOrAnsi(LPCWSTR fileName, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (IsUnicodePlatform) return GetFileAttributesExW(fileName, GetFileExInfoStandard, data);
  return GetFileAttributesExA(ToAnsi(fileName).c_str(), GetFileExInfoStandard, data);
}

BOOL CreateDirectoryWideOrAnsi(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  if (IsUnicodePlatform) return CreateDirectoryW(pathName, security);
  return CreateDirectoryA(ToAnsi(pathName).c_str(), security);
}

int DrawTextWideOrAnsi(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (IsUnicodePlatform) return DrawTextW(dc, text, count, rect, format);
  // The narrowed text is passed with -1, so DrawTextA measures it by its terminator instead of the
  // wide count.
  return DrawTextA(dc, ToAnsi(text, count).c_str(), -1, rect, format);
}

DWORD GetModuleFileNameWideOrAnsi(HMODULE module, LPWSTR buffer, DWORD size) {
  if (IsUnicodePlatform) return GetModuleFileNameW(module, buffer, size);
  char ansi[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, ansi, sizeof ansi);
  if (n == 0) return 0;
  // strnlen stops at an early zero within n. With carTruncate, a name longer than size fills the
  // buffer and returns size.
  return static_cast<DWORD>(CopyAnsiResultToWide(static_cast<int>(size), buffer, AnsiString(ansi, strnlen(ansi, n)),
                                                 carTruncate));
}

HMODULE LoadLibraryWideOrAnsi(LPCWSTR fileName) {
  if (IsUnicodePlatform) return LoadLibraryW(fileName);
  return LoadLibraryA(ToAnsi(fileName).c_str());
}

BOOL GetStringTypeExWideOrAnsi(LCID locale, DWORD infoType, LPCWSTR text, int count, LPWORD charTypes) {
  if (IsUnicodePlatform) return GetStringTypeExW(locale, infoType, text, count, charTypes);
  // As in DrawTextWideOrAnsi, -1 lets the narrowed text be measured by its terminator.
  return GetStringTypeExA(locale, infoType, ToAnsi(text, count).c_str(), -1, charTypes);
}

void FindDataAnsiToWide(const WIN32_FIND_DATAA& ansi, WIN32_FIND_DATAW& wide) {
  wide.dwFileAttributes = ansi.dwFileAttributes;
  wide.ftCreationTime = ansi.ftCreationTime;
  wide.ftLastAccessTime = ansi.ftLastAccessTime;
  wide.ftLastWriteTime = ansi.ftLastWriteTime;
  wide.nFileSizeHigh = ansi.nFileSizeHigh;
  wide.nFileSizeLow = ansi.nFileSizeLow;
  wide.dwReserved0 = ansi.dwReserved0;
  wide.dwReserved1 = ansi.dwReserved1;
  CopyAnsiResultToWide(MAX_PATH, wide.cFileName, FixedText(ansi.cFileName), carTruncate);
  CopyAnsiResultToWide(14, wide.cAlternateFileName, FixedText(ansi.cAlternateFileName), carTruncate);
}

// ---- command line and process ----

WideString WideParamStr(int index) {
  // Index 0 is the module file name, not the program text as typed on the command line.
  if (index == 0) return WideModuleFileName(nullptr);
  return WideCommandLineParam(GetCommandLineW(), index);
}

WideString WideProgramDirectory() { return WideExtractFilePath(WideParamStr(0)); }

WideString WideModuleFileName(HMODULE module) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameWideOrAnsi(module, buffer, MAX_PATH);
  // A failed lookup raises. wcsnlen keeps the name from running past the n units written.
  if (n == 0) RaiseLastOSError();
  return WideString(buffer, wcsnlen(buffer, n));
}

WideString WideSysErrorMessage(DWORD code) { return WideFormatModuleMessage(nullptr, L"system", code); }

WideString WideFormatModuleMessage(HMODULE module, const WideString& moduleName, DWORD code) {
  // The system message table is always searched. When a module is given,
  // FORMAT_MESSAGE_FROM_HMODULE adds that module as a source too. Inserts are left unexpanded.
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  WideString text;
  if (IsUnicodePlatform) {
    wchar_t buffer[256];
    const DWORD n = FormatMessageW(flags, module, code, 0, buffer, 256, nullptr);
    text.assign(buffer, n);
  } else {
    char buffer[256];
    const DWORD n = FormatMessageA(flags, module, code, 0, buffer, sizeof buffer, nullptr);
    text = AnsiStringToWide(AnsiString(buffer, n));
  }
  text = Trim(text);
  // An empty text after trimming becomes a fallback message that names the code and moduleName.
  if (text.empty()) text = WideFormat(L"Unspecified error (%d) from %s.", {static_cast<int>(code), moduleName});
  return text;
}

// ---- code pages ----

WideString CodePageToWide(const AnsiString& text, UINT codePage) {
  // UTF-7 and UTF-8 use this program's own routines. Other code pages call the system twice: once
  // to get the length, then to fill a string of that length.
  if (codePage == CP_UTF7) return UTF7ToWide(text);
  if (codePage == CP_UTF8) return UTF8ToWide(text);
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  WideString result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), n);
  return result;
}

AnsiString WideToCodePage(const WideString& text, UINT codePage) {
  if (codePage == CP_UTF7) return WideToUTF7(text);
  if (codePage == CP_UTF8) return WideToUTF8(text);
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  AnsiString result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), n, nullptr, nullptr);
  return result;
}

UINT LocaleCodePage(LCID locale) {
  char buffer[6];
  int codePage = 0;
  // The default ANSI code page is read as text into 6 bytes. GetACP is the fallback if the call
  // fails or the text is not a number.
  if (GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, buffer, sizeof buffer) > 0 &&
      TryStrToInt(FixedText(buffer), codePage))
    return static_cast<UINT>(codePage);
  return GetACP();
}

// The low word of the keyboard layout handle is the locale identifier of the current thread's
// input language.
UINT KeyboardCodePage() { return LocaleCodePage(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)))); }

WideChar KeyboardCharToWide(Word code) {
  // Codes of 256 and above are taken as UTF-16 units already. Lower codes are one byte in the
  // keyboard code page.
  if (code >= 256) return static_cast<WideChar>(code);
  const char byte = static_cast<char>(code);
  wchar_t wide = 0;
  MultiByteToWideChar(KeyboardCodePage(), MB_USEGLYPHCHARS, &byte, 1, &wide, 1);
  return wide;
}

// ---- characters and strings ----

namespace {
WORD CharType1(WideChar c) {
  WORD types[4] = {};  // the 8-bit path also types a second byte and the terminator
  // A failed type query raises the last OS error instead of returning a type.
  if (!GetStringTypeExWideOrAnsi(GetThreadLocale(), CT_CTYPE1, &c, 1, types)) RaiseLastOSError();
  return types[0];
}
}  // namespace

bool IsWideCharSpace(WideChar c) { return (CharType1(c) & C1_SPACE) != 0; }

bool IsWideCharPunct(WideChar c) { return (CharType1(c) & C1_PUNCT) != 0; }

// Zero counts as a boundary, matching the 0 that WideStringReplace passes for either end of the
// text.
bool IsWordBoundaryChar(WideChar c) { return c == 0 || IsWideCharSpace(c) || IsWideCharPunct(c); }

WideString WideStringReplace(const WideString& s, const WideString& oldPattern, const WideString& newPattern,
                             TReplaceFlags flags, bool wholeWord) {
  return WideStringReplace(s, oldPattern, newPattern, flags, wholeWord, &IsWordBoundaryChar);
}

// ---- file system ----

WideString WideExpandFileName(const WideString& fileName) {
  wchar_t buffer[MAX_PATH];
  LPWSTR filePart = nullptr;
  const DWORD n = GetFullPathNameWideOrAnsi(fileName.c_str(), MAX_PATH, buffer, &filePart);
  // A result below MAX_PATH fitted, and a failure (0) gives an empty string. Otherwise n is the
  // size needed, and the call is repeated with a buffer of exactly that size.
  if (n < MAX_PATH) return WideString(buffer, n);
  // A longer name is returned whole.
  std::vector<wchar_t> longer(n);
  const DWORD m = GetFullPathNameWideOrAnsi(fileName.c_str(), n, longer.data(), &filePart);
  return m < n ? WideString(longer.data(), m) : WideString();
}

THandle WideFileCreate(const WideString& fileName) {
  return reinterpret_cast<THandle>(CreateFileWideOrAnsi(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

THandle WideFileOpen(const WideString& fileName, Word mode) {
  // The low 2 bits of mode pick the access and bits 4-7 pick the sharing. For example, 0x22 gives
  // read-write access with FILE_SHARE_READ. A sharing value of 5 or more shares nothing.
  static const DWORD kAccess[4] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
  static const DWORD kShare[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  const unsigned sharing = (mode >> 4) & 0xF;
  return reinterpret_cast<THandle>(CreateFileWideOrAnsi(fileName.c_str(), kAccess[mode & 3],
                                                        sharing < 5 ? kShare[sharing] : 0, nullptr, OPEN_EXISTING,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

int WideFileGetAttr(const WideString& fileName) {
  return static_cast<int>(GetFileAttributesWideOrAnsi(fileName.c_str()));
}

bool WideDirectoryExists(const WideString& name) {
  const int attributes = WideFileGetAttr(name);
  // The attribute call's failure value reads as -1 once cast to int, so a missing name is not a
  // directory.
  return attributes != -1 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WideFileExists(const WideString& name) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileWideOrAnsi(name.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // The first match decides. A name that matches a directory gives false.
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {
// A parent that is empty (a relative name) has nothing left to create.
bool ForceDirectoriesBelow(const WideString& dir) {
  // Take "C:\a\b" with nothing existing: it recurses to "C:\a", then to "C:" (under 3 characters,
  // taken as existing), then creates "C:\a" and "C:\a\b" in that order. Any failed creation makes
  // the result false.
  const WideString d = WideExcludeTrailingBackslash(dir);
  if (d.size() < 3 || WideDirectoryExists(d)) return true;
  const WideString parent = WideExtractFilePath(d);
  if (parent == d) return true;
  return ForceDirectoriesBelow(parent) && CreateDirectoryWideOrAnsi(d.c_str(), nullptr);
}
}  // namespace

bool WideForceDirectories(const WideString& dir) {
  if (dir.empty()) throw EUcGeneralError("Unable to create directory");
  return ForceDirectoriesBelow(dir);
}

namespace {
// Skips entries with an excluded attribute, then fills the record.
int FindMatchingFile(TSearchRecW& f) {
  // Entries carrying any excluded attribute are skipped. Running out of entries returns the last
  // OS error code.
  while (f.FindData.dwFileAttributes & static_cast<DWORD>(f.ExcludeAttr))
    if (!FindNextFileWideOrAnsi(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  FILETIME local;
  WORD date = 0, time = 0;
  FileTimeToLocalFileTime(&f.FindData.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &date, &time);
  // The DOS date goes in the high word and the time in the low word, both taken from the local
  // write time.
  f.Time = static_cast<Integer>((static_cast<DWORD>(date) << 16) | time);
  f.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(f.FindData.nFileSizeHigh) << 32) |
                                     f.FindData.nFileSizeLow);
  f.Attr = static_cast<Integer>(f.FindData.dwFileAttributes);
  f.Name.assign(f.FindData.cFileName, wcsnlen(f.FindData.cFileName, MAX_PATH));
  return 0;
}
}  // namespace

// Destroying a record closes any search still open. WideFindClose resets the handle, so closing
// twice does nothing.
TSearchRecW::~TSearchRecW() { WideFindClose(*this); }

int WideFindFirst(const WideString& path, Integer attr, TSearchRecW& f) {
  WideFindClose(f);
  // Hidden, system and directory entries are skipped unless attr asks for them. All other entries
  // are always returned.
  f.ExcludeAttr = ~attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  f.FindHandle = FindFirstFileWideOrAnsi(path.c_str(), &f.FindData);
  if (f.FindHandle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  const int result = FindMatchingFile(f);
  // On failure the handle is closed, so the record holds no open search.
  if (result != 0) WideFindClose(f);
  return result;
}

int WideFindNext(TSearchRecW& f) {
  if (!FindNextFileWideOrAnsi(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  return FindMatchingFile(f);
}

void WideFindClose(TSearchRecW& f) {
  if (f.FindHandle == INVALID_HANDLE_VALUE) return;
  FindClose(f.FindHandle);
  f.FindHandle = INVALID_HANDLE_VALUE;
}

bool IsComServerRegistered(const GUID& classId) {
  LPOLESTR progId = nullptr;
  // A class counts as registered only if it has a ProgID and an in-process server file that
  // exists. The ProgID string is freed at once.
  if (ProgIDFromCLSID(classId, &progId) != S_OK) return false;
  CoTaskMemFree(progId);
  wchar_t classText[40];
  // 40 characters leave room for the braced GUID text and its terminator.
  StringFromGUID2(classId, classText, 40);
  const TOwn<TRegIniFile> classKey =
      Make<TRegIniFile>(HKEY_LOCAL_MACHINE, WideFormat(L"\\SOFTWARE\\Classes\\CLSID\\%s", {classText}));
  WideString server = classKey->ReadString(L"InProcServer32", L"", L"");
  // The older InProcServer key is tried when InProcServer32 is empty.
  if (server.empty()) server = classKey->ReadString(L"InProcServer", L"", L"");
  return !server.empty() && WideFileExists(server);
}

HRESULT CreateShellItemFromPath(LPCWSTR path, IBindCtx* bindContext, REFIID interfaceId, void** item) {
  using TCreateItem = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);
  // The function is looked up at run time, so the program still runs where shell32 lacks it and
  // gets E_NOTIMPL instead. Only a found pointer is kept; a failed lookup is tried again on the
  // next call.
  static TCreateItem createItem = nullptr;  // kept once found
  if (!createItem) {
    if (const HMODULE shell = GetModuleHandleA("shell32.dll"))
      createItem = reinterpret_cast<TCreateItem>(GetProcAddress(shell, "SHCreateItemFromParsingName"));
  }
  if (!createItem) return E_NOTIMPL;
  return createItem(path, bindContext, interfaceId, item);
}
