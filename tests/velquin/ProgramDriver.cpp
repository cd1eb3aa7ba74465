/*
 * Copies a program and its data files into a temporary directory, starts it there, and drives it
 * from the test process. It finds the program's visible top-level windows by process id and class,
 * and reads back the files the program writes. The constructor copies the files. Start launches
 * the process with the program directory as working directory. Window, WaitForWindow, WaitForExit
 * and StoredHistory rely on the process information that Start fills, and the destructor ends a
 * process that is still running and closes its handles.
 */
#include "ProgramDriver.h"

#include <algorithm>

#include "VelquinEnvironment.h"

namespace {

// Formats the local date as a four-digit year, two-digit month and two-digit day joined by
// hyphens, which names the day's history file; 16 characters hold the ten-character date and its
// terminator.
std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t day[16];
  swprintf(day, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return day;
}

}  // namespace

VelquinProgram::VelquinProgram(const wchar_t* program, std::initializer_list<const wchar_t*> more,
                               const std::wstring& folder)
    : program_(program), path_(dir_.Path()) {
  // An empty folder name keeps the temporary directory itself; path_ always ends in a backslash,
  // so file names are appended directly.
  if (!folder.empty()) {
    path_ = dir_.File(folder + L"\\");
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // CopyFileW with FALSE overwrites any earlier copy, so files listed twice, or the program named
  // in more, are simply copied again.
  for (const wchar_t* name : {program, L"Ostrelle.dll", L"CHS.ini", L"ENU.ini", L"LangsCN.ini", L"LangsEn.ini", L"CHS.txt",
                              L"ENU.txt"})
    CopyFileW((ProgramFolder() + name).c_str(), (path_ + name).c_str(), FALSE);
  for (const wchar_t* name : more) CopyFileW((ProgramFolder() + name).c_str(), (path_ + name).c_str(), FALSE);
}

VelquinProgram::~VelquinProgram() {
  // hProcess stays null until Start succeeds, so an unstarted program is left alone; a
  // zero-timeout wait tells whether it still runs before it is terminated with exit code 1.
  if (process_.hProcess) {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, kProgramTimeout);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

void VelquinProgram::Start() {
  STARTUPINFOW startup{sizeof startup};
  // The quotes keep a path with spaces as one argument; CreateProcessW may write into the command
  // buffer, hence the mutable data() of a local string.
  std::wstring command = L"\"" + path_ + program_ + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, path_.c_str(), &startup,
                             &process_));
}

HWND VelquinProgram::Window(const std::wstring& className, const std::wstring& title) const {
  struct Search {
    DWORD pid;
    const std::wstring& className;
    const std::wstring& title;
    HWND found;
  } search{process_.dwProcessId, className, title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL __attribute__((stdcall)) {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != s.pid || !IsWindowVisible(window) || WindowClassOf(window) != s.className) return TRUE;
        if (!s.title.empty() && WindowTextOf(window) != s.title) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND VelquinProgram::WaitForWindow(const std::wstring& className, const std::wstring& title) const {
  HWND window = nullptr;
  // Each attempt overwrites window, so the caller gets the last search result, which is null if no
  // attempt found one.
  WaitFor([&] { return (window = Window(className, title)) != nullptr; });
  return window;
}

int VelquinProgram::WaitForExit() const {
  // A wait that times out or fails yields -1 instead of an exit code.
  if (WaitForSingleObject(process_.hProcess, kProgramTimeout) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<int>(code);
}

std::string VelquinProgram::Config() const { return ReadFileBytes(path_ + L"ConfigEN.ini"); }

std::wstring VelquinProgram::StoredHistory(const std::wstring& partnerFolder,
                                           std::initializer_list<std::wstring> texts) const {
  const std::wstring path = path_ + L"History\\" + partnerFolder + L"\\" + Today() + L".dat";
  std::wstring stored;
  WaitFor([&] {
    const std::string bytes = ReadFileBytes(path);
    // The raw bytes are read as UTF-16 units, so an odd trailing byte is dropped by the division.
    stored.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    const auto holds = [&](const std::wstring& text) { return stored.find(text) != std::wstring::npos; };
    // A visible dialog-class window (#32770) of the program also ends the wait. With an empty
    // texts list, all_of is true and the first read is returned.
    return std::all_of(texts.begin(), texts.end(), holds) || Window(L"#32770");
  });
  return stored;
}
