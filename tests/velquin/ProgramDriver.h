// A program of the build as the user runs it: a copy of it, with the data
// files beside it, in a temporary program directory, started there and
// driven through its windows from this process.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "TestEnvironment.h"
#include "WindowSearch.h"

class VelquinProgram {
 public:
  // The executable's file name in the program directory, and the further
  // files it needs beside it besides the data files. The program
  // directory is the temporary folder, or a folder of the given name in it.
  explicit VelquinProgram(const wchar_t* program = L"Velquin.exe", std::initializer_list<const wchar_t*> more = {},
                          const std::wstring& folder = {});
  // Ends the program when it still runs.
  ~VelquinProgram();
  VelquinProgram(const VelquinProgram&) = delete;
  VelquinProgram& operator=(const VelquinProgram&) = delete;

  // The program directory, with its backslash.
  const std::wstring& Path() const { return path_; }
  DWORD ProcessId() const { return process_.dwProcessId; }

  void Start();

  // The first visible top-level window of the program of the class (and
  // the title, when one is given).
  HWND Window(const std::wstring& className, const std::wstring& title = {}) const;
  HWND WaitForWindow(const std::wstring& className, const std::wstring& title = {}) const;

  // The exit code once the program has ended, or -1.
  int WaitForExit() const;
  std::string Config() const;
  // Today's history of the partner (its folder's name) as stored, read
  // until it holds every one of the texts, or the program shows a message
  // (a record it could not store), or the time is up: the program makes
  // the file before it writes the record, and shows a record before or
  // after storing it.
  std::wstring StoredHistory(const std::wstring& partnerFolder, std::initializer_list<std::wstring> texts) const;

 private:
  std::wstring program_;
  TempDir dir_;
  std::wstring path_;
  PROCESS_INFORMATION process_{};
};
