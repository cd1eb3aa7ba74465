// The platform switch and the wide system routines of the Unicode control
// library: wrappers of system calls with a wide and an 8-bit form, the
// wide command line, code-page conversions, and wide file-system routines.
// The routines that need no system call are in WideStrUtils.h.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "Classes.h"
#include "UcExceptions.h"
#include "WideStrUtils.h"

// ---- platform switch (set by InitializeWideSysUtils, then constant) ----

extern bool IsUnicodePlatform;    // the NT family
extern bool IsXPOrLater;
extern bool IsServer2003OrLater;
extern bool IsVistaOrLater;
extern UINT DefaultAnsiCodePage;  // the system ANSI code page

// The unit's start-up: decides the flags above. Runs before any form or
// control exists.
void InitializeWideSysUtils();

// ---- wrappers: the wide call on the Unicode platform, else the 8-bit
// call with converted texts ----

BOOL ExtTextOutWideOrAnsi(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                          const INT* dx);
BOOL SetWindowTextWideOrAnsi(HWND wnd, LPCWSTR text);
DWORD GetFullPathNameWideOrAnsi(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
HANDLE CreateFileWideOrAnsi(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE templateFile);
HANDLE FindFirstFileWideOrAnsi(LPCWSTR fileName, WIN32_FIND_DATAW* findData);
BOOL FindNextFileWideOrAnsi(HANDLE find, WIN32_FIND_DATAW* findData);
DWORD GetFileAttributesWideOrAnsi(LPCWSTR fileName);
BOOL GetFileAttributesExWideOrAnsi(LPCWSTR fileName, WIN32_FILE_ATTRIBUTE_DATA* data);
BOOL CreateDirectoryWideOrAnsi(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
int DrawTextWideOrAnsi(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
DWORD GetModuleFileNameWideOrAnsi(HMODULE module, LPWSTR buffer, DWORD size);
HMODULE LoadLibraryWideOrAnsi(LPCWSTR fileName);
BOOL GetStringTypeExWideOrAnsi(LCID locale, DWORD infoType, LPCWSTR text, int count, LPWORD charTypes);

// The 8-bit find data of an 8-bit search as the wide record.
void FindDataAnsiToWide(const WIN32_FIND_DATAA& ansi, WIN32_FIND_DATAW& wide);

// ---- command line and process ----

// 0: the program's file name; n: the n-th argument of the wide command
// line, empty when there are fewer.
WideString WideParamStr(int index);
// The folder of the program's file, with its backslash: where its data
// files, configuration and history live.
WideString WideProgramDirectory();
// Raises the system error when the name cannot be had.
WideString WideModuleFileName(HMODULE module);
WideString WideSysErrorMessage(DWORD code);
// The system's text for a message code, or "Unspecified error (%d) from %s.".
WideString WideFormatModuleMessage(HMODULE module, const WideString& moduleName, DWORD code);

// ---- code pages ----

// 65000 is UTF-7, 65001 UTF-8.
WideString CodePageToWide(const AnsiString& text, UINT codePage);
AnsiString WideToCodePage(const WideString& text, UINT codePage);
UINT LocaleCodePage(LCID locale);
UINT KeyboardCodePage();
// A key code below 256 as a character of the keyboard's code page.
WideChar KeyboardCharToWide(Word code);

// ---- characters and strings ----

bool IsWideCharSpace(WideChar c);  // thread locale; raises the system error on failure
bool IsWideCharPunct(WideChar c);
bool IsWordBoundaryChar(WideChar c);  // 0, a space or a punctuation character
WideString WideStringReplace(const WideString& s, const WideString& oldPattern, const WideString& newPattern,
                             TReplaceFlags flags, bool wholeWord = false);

// ---- file system ----

WideString WideExpandFileName(const WideString& fileName);
// Handles, or -1 on failure; the caller closes them.
THandle WideFileCreate(const WideString& fileName);
THandle WideFileOpen(const WideString& fileName, Word mode);  // access and sharing as fmOpen*/fmShare*
int WideFileGetAttr(const WideString& fileName);              // -1 on failure
bool WideFileExists(const WideString& name);
bool WideDirectoryExists(const WideString& name);
// Creates Dir and its missing parents; false when one cannot be created.
// An empty name raises EUcGeneralError "Unable to create directory".
bool WideForceDirectories(const WideString& dir);

// One entry of a wide file search. The search stays open until
// WideFindClose (or the record goes).
struct TSearchRecW {
  TSearchRecW() = default;
  TSearchRecW(const TSearchRecW&) = delete;
  TSearchRecW& operator=(const TSearchRecW&) = delete;
  ~TSearchRecW();

  Integer Time = 0;       // last write, local, as a DOS date-time
  std::int64_t Size = 0;
  Integer Attr = 0;
  WideString Name;
  Integer ExcludeAttr = 0;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW FindData{};
};

// Entries with hidden, system or directory attributes are returned only
// when Attr asks for them. 0 or the system error code.
int WideFindFirst(const WideString& path, Integer attr, TSearchRecW& f);
int WideFindNext(TSearchRecW& f);
void WideFindClose(TSearchRecW& f);

// The class has a program id and an in-process server file that exists.
bool IsComServerRegistered(const GUID& classId);
// SHCreateItemFromParsingName, bound late; E_NOTIMPL where it is missing.
HRESULT CreateShellItemFromPath(LPCWSTR path, IBindCtx* bindContext, REFIID interfaceId, void** item);
