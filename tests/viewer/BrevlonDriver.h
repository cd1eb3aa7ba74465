// Drives the real Brevlon.exe: a copy of the program in a temporary
// program directory with its data files and a "History" folder written as
// Velquin writes it (or the program in a directory where Velquin runs),
// started with a command line, read and clicked through its windows with
// wide messages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"

class BrevlonProgram {
 public:
  BrevlonProgram();
  const TempDir& Dir() const { return dir_; }
  std::wstring HistoryFolder() const { return dir_.File(L"History\\"); }
  // Appends one record, as Velquin does, to the partner's file of Day.
  void AddRecord(const std::wstring& partner, const std::wstring& text, double day) const;
  // Writes the configuration file (8-bit INI lines).
  void WriteConfig(const std::string& lines) const;

 private:
  TempDir dir_;
};

// Whether the last character of a rich edit of another process lies in
// its client area.
bool ShowsTextEnd(HWND richEdit);

// The top-level windows of the class that the process owns.
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className);

class BrevlonProcess {
 public:
  // Starts the program with the arguments after its quoted path and waits
  // for its window or for a message box it shows first.
  BrevlonProcess(const BrevlonProgram& program, const std::wstring& arguments);
  // The same from a program directory of the caller's (with its backslash).
  BrevlonProcess(const std::wstring& programFolder, const std::wstring& arguments);
  // Closes the window and waits for the process to end.
  ~BrevlonProcess();
  BrevlonProcess(const BrevlonProcess&) = delete;
  BrevlonProcess& operator=(const BrevlonProcess&) = delete;

  // Waits for the window (after any message box shown during start-up).
  bool WaitForForm();
  // Closes the window; the exit code, or -1 when it does not end.
  int Close();
  bool Running() const;
  HANDLE Process() const { return process_.hProcess; }

  HWND Form() const { return form_; }
  HWND PartnerList() const { return Child(L"TUcListBox.UnicodeClass"); }
  HWND Content() const { return Child(L"TUcRichEdit.UnicodeClass"); }
  HWND Button(const std::wstring& caption) const;
  // The start and the end date picker.
  HWND DatePicker(int index) const;

  std::vector<std::wstring> Partners() const;
  int SelectedPartner() const;
  // The shown history text, without byte-order marks, lines ended by CR LF.
  std::wstring Text() const;
  HWND FocusedWindow() const;
  // Whether the history text's last character is in view.
  bool ShowsEnd() const { return ShowsTextEnd(Content()); }

  // Clicks the partner list's item, as the mouse would.
  void ClickPartner(int index) const;
  // Clicks the button and returns once its handler has run (or after Ms).
  void Click(const std::wstring& caption, DWORD ms = 10000) const;
  // Clicks the button without waiting (its handler may show a box).
  void ClickLater(const std::wstring& caption) const;
  // Sets both date pickers, as the user's choice in them arrives.
  void SetRange(double first, double last) const;

  // A message box of the process, or null after Ms milliseconds.
  HWND WaitForMessageBox(DWORD ms) const;
  static std::wstring MessageBoxText(HWND box);
  static std::wstring WindowText(HWND wnd);

 private:
  bool FindForm();
  HWND Child(const std::wstring& className, int index = 0) const;
  void SetDate(HWND picker, double day) const;
  std::vector<HWND> TopLevelWindows(const std::wstring& className) const;

  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr;
};

// Today at midnight, as the date pickers hold it.
double Today();
