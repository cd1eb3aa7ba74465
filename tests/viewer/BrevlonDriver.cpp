/*
 * Starts a copied viewer program as a child process and reads and drives its windows from outside,
 * by class, caption and screen position. BrevlonProgram fills a temporary directory with the
 * executable and its language files. BrevlonProcess starts the program there and waits until its
 * form or an early message box shows. The form is found lazily by FindForm, and every child-window
 * lookup searches under that form. Messages go through SendMessageTimeoutW so a hung program times
 * out, and where a message needs a pointer, the data is written into memory allocated in the other
 * process. The destructor closes the program and kills it only when it does not end in time.
 */
#include "BrevlonDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "HistoryWriter.h"
#include "Messages.h"
#include "SysUtils.h"

namespace {

// Start-up and close waits allow 20 seconds. Each sent message gives up after 10 seconds and then
// reports 0 as its result.
constexpr DWORD kStartTimeout = 20000;
constexpr DWORD kReplyTimeout = 10000;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Keeps the trailing backslash, so file names can be appended directly. With no backslash, rfind
  // gives npos, npos + 1 wraps to 0, and the folder is empty.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring ClassOf(HWND wnd) {
  wchar_t name[128] = {};
  // A class name longer than 127 characters comes back cut, and then matches no class looked for.
  GetClassNameW(wnd, name, 128);
  return name;
}

template <class P> bool WaitUntil(P pred, DWORD ms) {
  // The deadline may wrap past the 32-bit tick range. Comparing the signed difference still works
  // across the wrap: with end 5 and now 0xFFFFFFFE the difference is -7, so the loop keeps
  // waiting.
  const DWORD end = GetTickCount() + ms;
  while (!pred()) {
    // On timeout the predicate gets one last check, so a condition met during the final sleep
    // still counts as success.
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return pred();
    Sleep(20);
  }
  return true;
}

LRESULT SendTo(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  DWORD_PTR result = 0;
  // On timeout or failure, result stays 0, so callers see 0 rather than an error.
  SendMessageTimeoutW(wnd, msg, w, l, SMTO_NORMAL, kReplyTimeout, &result);
  return static_cast<LRESULT>(result);
}

}  // namespace

// Date carries the time of day as its fractional part; flooring it leaves midnight of the current
// day.
double Today() { return std::floor(Date()); }

// ---- BrevlonProgram ----

BrevlonProgram::BrevlonProgram() {
  // Only the program and its four language files go in. History comes from AddRecord and
  // configuration from WriteConfig.
  for (const wchar_t* name : {L"Brevlon.exe", L"CHS.ini", L"ENU.ini", L"CHS.txt", L"ENU.txt"})
    CopyFileW((ProgramFolder() + name).c_str(), dir_.File(name).c_str(), FALSE);
}

void BrevlonProgram::AddRecord(const std::wstring& partner, const std::wstring& text, double day) const {
  // Adding half a day makes the record's time noon, well inside the day whose file receives it.
  AppendHistoryRecord(dir_.Path(), partner, text, day + 0.5);
}

void BrevlonProgram::WriteConfig(const std::string& lines) const { WriteFileBytes(dir_.File(L"ConfigEN.ini"), lines); }

// ---- BrevlonProcess ----

BrevlonProcess::BrevlonProcess(const BrevlonProgram& program, const std::wstring& arguments)
    : BrevlonProcess(program.Dir().Path(), arguments) {}

BrevlonProcess::BrevlonProcess(const std::wstring& programFolder, const std::wstring& arguments) {
  const std::wstring exe = programFolder + L"Brevlon.exe";
  // The path is quoted so a directory containing spaces stays one argument. Any arguments follow
  // after a single space.
  std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The working directory is the program folder. On failure, process_ stays zeroed: Running then
  // sees a null handle and reports false, and the destructor returns at once.
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, programFolder.c_str(),
                      &startup, &process_))
    return;
  // The wait ends on the first of three outcomes: the process has ended, the form is visible, or a
  // message box is up. WaitForMessageBox(0) checks for a box without waiting any longer.
  WaitUntil([&] { return !Running() || FindForm() || WaitForMessageBox(0); }, kStartTimeout);
}

// A zero timeout only polls. WAIT_TIMEOUT means the process handle is not yet signalled, that is,
// the process still runs.
bool BrevlonProcess::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

BrevlonProcess::~BrevlonProcess() {
  if (!process_.hProcess) return;
  // Close returns -1 only when the process outlives its wait, and only then is the process killed,
  // with exit code 1.
  if (Close() == -1) TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

bool BrevlonProcess::WaitForForm() {
  WaitUntil([&] { return !Running() || FindForm(); }, kStartTimeout);
  // A form found earlier still counts, even when the process has ended since.
  return form_ != nullptr;
}

bool BrevlonProcess::FindForm() {
  if (!form_) {
    // Only the first window of the class is taken, and only once it is visible. After that, form_
    // is kept for the object's whole life.
    const std::vector<HWND> forms = TopLevelWindows(L"TfrmBrevlon.UnicodeClass");
    if (!forms.empty() && IsWindowVisible(forms.front())) form_ = forms.front();
  }
  return form_ != nullptr;
}

int BrevlonProcess::Close() {
  if (Running()) {
    // Every open dialog-class window, and then the form, gets WM_CLOSE. The process then has
    // kStartTimeout to end.
    for (HWND box : TopLevelWindows(L"#32770")) PostMessageW(box, WM_CLOSE, 0, 0);
    if (form_) PostMessageW(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, kStartTimeout) != WAIT_OBJECT_0) return -1;
  }
  DWORD code = 0;
  // For an ended process this gives its exit code, returned as a signed int.
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<int>(code);
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className) {
  struct Search {
    DWORD pid;
    std::wstring className;
    std::vector<HWND> found;
  } search{processId, className, {}};
  EnumWindows(
      [](HWND wnd, LPARAM p) -> BOOL __attribute__((stdcall)) {
        auto& s = *reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        if (pid == s.pid && ClassOf(wnd) == s.className) s.found.push_back(wnd);
        // Returning TRUE continues the enumeration, so every matching window is collected, not
        // just the first.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool ShowsTextEnd(HWND richEdit) {
  // The position of the text's end, into memory of the control's process
  // (a large character index takes a pointer).
  DWORD pid = 0;
  GetWindowThreadProcessId(richEdit, &pid);
  // The control writes the point in its own process, so a buffer is allocated there and read back
  // afterwards.
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(POINTL), MEM_COMMIT, PAGE_READWRITE);
  // The point starts at -1, -1, so a failed read counts as not shown.
  POINTL at{-1, -1};
  // The index 0x7FFFFFFF lies beyond any text's end.
  SendTo(richEdit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(remote), 0x7FFFFFFF);
  ReadProcessMemory(process, remote, &at, sizeof at, nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  RECT client;
  GetClientRect(richEdit, &client);
  // The end counts as shown only when its y lies between 0 and the bottom of the client area.
  return at.y >= 0 && at.y < client.bottom;
}

std::vector<HWND> BrevlonProcess::TopLevelWindows(const std::wstring& className) const {
  return TopLevelWindowsOf(process_.dwProcessId, className);
}

HWND BrevlonProcess::Child(const std::wstring& className, int index) const {
  struct Search {
    std::wstring className;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      form_,
      [](HWND wnd, LPARAM p) -> BOOL __attribute__((stdcall)) {
        auto& s = *reinterpret_cast<Search*>(p);
        if (ClassOf(wnd) == s.className) s.found.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // In screen order from the left, so the start date picker comes first.
  std::sort(search.found.begin(), search.found.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // Only left edges are compared, so controls stacked in one column come back in no fixed order.
    return ra.left < rb.left;
  });
  // An index past the found controls gives null, and that null ends the loop in Button.
  return index < static_cast<int>(search.found.size()) ? search.found[index] : nullptr;
}

HWND BrevlonProcess::Button(const std::wstring& caption) const {
  // Walks the buttons from left to right until Child returns null. The first button whose caption
  // matches exactly is returned.
  for (int i = 0; HWND button = Child(L"TUcBitBtn.UnicodeClass", i); ++i)
    if (WindowText(button) == caption) return button;
  return nullptr;
}

HWND BrevlonProcess::DatePicker(int index) const { return Child(L"TUcDateTimePicker.UnicodeClass", index); }

std::wstring BrevlonProcess::WindowText(HWND wnd) {
  const auto length = SendTo(wnd, WM_GETTEXTLENGTH);
  // One extra character makes room for the terminator that WM_GETTEXT writes. The string is then
  // cut at its first zero, so a text that shrank in the meantime, or a failed send, still gives a
  // proper string.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendTo(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(text.find(L'\0'));
  return text;
}

std::vector<std::wstring> BrevlonProcess::Partners() const {
  std::vector<std::wstring> partners;
  HWND list = PartnerList();
  for (int i = 0, n = static_cast<int>(SendTo(list, LB_GETCOUNT)); i < n; ++i) {
    // Same sizing as WindowText: the reported length plus the terminator, then cut at the first
    // zero.
    std::wstring item(static_cast<std::size_t>(SendTo(list, LB_GETTEXTLEN, i)) + 1, L'\0');
    SendTo(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(item.find(L'\0'));
    partners.push_back(item);
  }
  return partners;
}

// With no selection, LB_GETCURSEL gives -1 (LB_ERR), which the tests compare against directly.
int BrevlonProcess::SelectedPartner() const { return static_cast<int>(SendTo(PartnerList(), LB_GETCURSEL)); }

std::wstring BrevlonProcess::Text() const {
  std::wstring text = WindowText(Content());
  // Every U+FEFF is removed, wherever it stands in the text, not only at the start.
  text.erase(std::remove(text.begin(), text.end(), L'\xFEFF'), text.end());
  return text;
}

HWND BrevlonProcess::FocusedWindow() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Reads the focus of the thread that CreateProcessW started. If the call fails, hwndFocus stays
  // null.
  GetGUIThreadInfo(process_.dwThreadId, &info);
  return info.hwndFocus;
}

void BrevlonProcess::ClickPartner(int index) const {
  HWND list = PartnerList();
  const auto itemHeight = static_cast<int>(SendTo(list, LB_GETITEMHEIGHT, 0));
  const int top = static_cast<int>(SendTo(list, LB_GETTOPINDEX));
  // Aims at x 5 and the vertical middle of the row, counted from the top visible item. For
  // example, item 3 with top item 1 and rows 13 pixels high gives y = 2 × 13 + 6 = 32.
  const LPARAM at = MAKELPARAM(5, (index - top) * itemHeight + itemHeight / 2);
  // Sent rather than posted, so the list has handled both the press and the release before the
  // caller reads the selection.
  SendTo(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendTo(list, WM_LBUTTONUP, 0, at);
}

void BrevlonProcess::Click(const std::wstring& caption, DWORD ms) const {
  DWORD_PTR result = 0;
  // Returns once the click handler has finished or ms has passed. With no such button, the handle
  // is null and the call fails at once.
  SendMessageTimeoutW(Button(caption), BM_CLICK, 0, 0, SMTO_NORMAL, ms, &result);
}

// Posted, so a handler that opens a modal box cannot hold up this thread; WaitForMessageBox then
// finds that box.
void BrevlonProcess::ClickLater(const std::wstring& caption) const { PostMessageW(Button(caption), BM_CLICK, 0, 0); }

void BrevlonProcess::SetRange(double first, double last) const {
  // Child sorts by left edge, so index 0 is the leftmost picker (the start date) and index 1 the
  // end date.
  SetDate(DatePicker(0), first);
  SetDate(DatePicker(1), last);
}

// The picker's window takes the date with DTM_SETSYSTEMTIME (its keyboard
// editing does nothing under Wine); the change notification it would send
// for a user's choice then arrives as its parent reflects it.
void BrevlonProcess::SetDate(HWND picker, double day) const {
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker;
  change.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(picker));
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  Word year, month, dayOfMonth;
  DecodeDate(day, year, month, dayOfMonth);
  // The weekday is set to 0 here. The round trip through FILETIME then fills in the right one:
  // 2024-03-01 comes back as day of week 5.
  SYSTEMTIME noon{year, month, 0, dayOfMonth, 12, 0, 0, 0};
  FILETIME time;
  SystemTimeToFileTime(&noon, &time);
  FileTimeToSystemTime(&time, &change.st);  // fills in the day of the week
  // The hour goes back to 0, so the picker holds midnight, as Today() gives it.
  change.st.wHour = 0;

  // The whole notification is copied into the program's memory, because both messages carry
  // pointers that the program reads in its own address space.
  void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof change, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(process_.hProcess, remote, &change, sizeof change, nullptr);
  // DTM_SETSYSTEMTIME gets a pointer to the st member inside the copied block, so both messages
  // carry the same date.
  SendTo(picker, DTM_SETSYSTEMTIME, GDT_VALID,
         reinterpret_cast<LPARAM>(static_cast<char*>(remote) + offsetof(NMDATETIMECHANGE, st)));
  SendTo(picker, CN_NOTIFY, reinterpret_cast<WPARAM>(picker), reinterpret_cast<LPARAM>(remote));
  VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
}

HWND BrevlonProcess::WaitForMessageBox(DWORD ms) const {
  HWND box = nullptr;
  WaitUntil(
      [&] {
        // The last visible box in enumeration order is kept. The wait also ends when the process
        // exits, and then the result is null.
        for (HWND w : TopLevelWindows(L"#32770"))
          if (IsWindowVisible(w)) box = w;
        return box != nullptr || !Running();
      },
      ms);
  return box;
}

// 0xFFFF is the control ID of the static text that holds a message box's message.
std::wstring BrevlonProcess::MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }
