// Brevlon's "显示所有" and "显示" over a history of many days, written as
// Velquin writes it: from the click until the whole text is shown and
// scrolled to its end, and the process's peak working set. The floor is
// the same files read raw and put into a bare rich edit at its fastest
// (no undo, no drawing until the end, one insertion per file), in a
// process of its own (this program with --floor).
//
// bench_brevlon [--tiny] [--runs N] [days...]
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BrevlonDriver.h"
#include "HistoryWriter.h"
#include "SysUtils.h"
#include "Startup.h"
#include "UcStartup.h"

namespace {

const std::wstring kShow = L"\x663E\x793A";                 // 显示
const std::wstring kShowAll = L"\x663E\x793A\x6240\x6709";  // 显示所有
const wchar_t kFloorClass[] = L"BenchRichEditFloor";
const wchar_t kPartner[] = L"alice";
constexpr UINT WM_FLOOR_SHOW = WM_APP + 1;
constexpr int kRecordsPerDay = 20;

// A day of chat as the outgoing and incoming paths store it.
std::wstring Record(int index) {
  const std::wstring time = L"1" + std::to_wstring(index % 10) + L":" + std::to_wstring(10 + index) + L":05";
  if (index % 2 == 0)
    return time + L" \x6211\x8BF4\xFF1A\rShall we meet at the station at " + std::to_wstring(index) +
           L"?\t\r{ \x6211\x4EEC\x5728\x8F66\x7AD9\x89C1\x9762\x597D\x5417\xFF1F }";
  return time + L" alice \x8BF4\xFF1A\r\x597D\x7684\xFF0C\x660E\x5929\x89C1\x3002\r{ Fine, see you tomorrow. }";
}

// Days days of history of the partner, the last one today.
void WriteHistory(const BrevlonProgram& program, int days) {
  const double today = Today();
  for (int day = days - 1; day >= 0; --day)
    for (int i = 0; i < kRecordsPerDay; ++i)
      AppendHistoryRecord(program.Dir().Path(), kPartner, Record(i), today - day + (9 + i * 0.5) / 24.0);
}

template <class P> void WaitFor(P pred) {
  while (!pred()) Sleep(1);
}

struct Measure {
  double seconds;
  double peak;
  LRESULT length;  // of the text shown
};

// One query of a fresh Brevlon: Prepare sets it up, then the button is
// clicked and the time taken until the text's end is in view.
Measure BrevlonQuery(const BrevlonProgram& program, const std::function<void(BrevlonProcess&)>& prepare,
                     const std::wstring& button) {
  BrevlonProcess brevlon(program, kPartner);
  if (!brevlon.WaitForForm()) throw std::runtime_error("Brevlon did not start");
  prepare(brevlon);
  const double start = Seconds();
  brevlon.Click(button, INFINITE);
  WaitFor([&] { return brevlon.ShowsEnd(); });
  const Measure m{Seconds() - start, PeakWorkingSet(brevlon.Process()),
                  SendMessageW(brevlon.Content(), WM_GETTEXTLENGTH, 0, 0)};
  brevlon.Close();
  return m;
}

// The floor: this program with --floor, showing Folder's files.
Measure FloorQuery(const std::wstring& folder, const std::wstring& first, const std::wstring& last) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The folder without its backslash, which would escape the quote.
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --floor \"" + folder.substr(0, folder.size() - 1) +
                             L"\" " + first + L" " + last;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("the floor did not start");
  HWND window = nullptr;
  WaitFor([&] {
    const std::vector<HWND> found = TopLevelWindowsOf(process.dwProcessId, kFloorClass);
    if (!found.empty() && IsWindowVisible(found.front())) window = found.front();
    return window != nullptr;
  });
  const HWND edit = FindWindowExW(window, nullptr, L"RichEdit20W", nullptr);
  Sleep(200);
  const double start = Seconds();
  SendMessageW(window, WM_FLOOR_SHOW, 0, 0);
  WaitFor([&] { return ShowsTextEnd(edit); });
  const Measure m{Seconds() - start, PeakWorkingSet(process.hProcess), SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)};
  PostMessageW(window, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return m;
}

void Report(const std::string& name, const std::vector<Measure>& figure, const std::vector<Measure>& floor) {
  // Both show the same text, or the comparison means nothing.
  if (figure.front().length != floor.front().length || figure.front().length == 0)
    throw std::runtime_error(name + ": the viewer shows " + std::to_string(figure.front().length) +
                             " characters, the floor " + std::to_string(floor.front().length));
  std::vector<double> seconds, peaks, floorSeconds, floorPeaks;
  for (const Measure& m : figure) seconds.push_back(m.seconds), peaks.push_back(m.peak / 1048576.0);
  for (const Measure& m : floor) floorSeconds.push_back(m.seconds), floorPeaks.push_back(m.peak / 1048576.0);
  ReportFigure(name + " time", Median(seconds), Median(floorSeconds), "s");
  ReportFigure(name + " peak working set", Median(peaks), Median(floorPeaks), "MB");
}

template <class F> std::vector<Measure> Repeat(int runs, F&& measure) {
  std::vector<Measure> all;
  for (int i = 0; i < runs; ++i) all.push_back(measure());
  return all;
}

void Benchmark(int days, const BenchOptions& options) {
  BrevlonProgram program;
  const double started = Seconds();
  WriteHistory(program, days);
  std::fprintf(stderr, "%d days written in %.1f s\n", days, Seconds() - started);
  const std::wstring folder = program.HistoryFolder() + kPartner + L"\\";
  const double today = Today();
  const std::string label = std::to_string(days) + " days";
  auto range = [](double first, double last) {
    return [first, last](BrevlonProcess& brevlon) { brevlon.SetRange(first, last); };
  };
  auto dayName = [](double day) { return AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)); };

  Report("show all, " + label,
         Repeat(options.runs, [&] { return BrevlonQuery(program, [](BrevlonProcess&) {}, kShowAll); }),
         Repeat(options.runs, [&] { return FloorQuery(folder, L"-", L"-"); }));
  const double first = today - days + 1;
  Report("show range, " + label,
         Repeat(options.runs, [&] { return BrevlonQuery(program, range(first, today), kShow); }),
         Repeat(options.runs, [&] { return FloorQuery(folder, dayName(first), dayName(today)); }));
  if (days > 1) {
    const double middle = today - days / 2;
    Report("show one day of " + label,
           Repeat(options.runs, [&] { return BrevlonQuery(program, range(middle, middle), kShow); }),
           Repeat(options.runs, [&] { return FloorQuery(folder, dayName(middle), dayName(middle)); }));
  }
}

// ---- the floor ----

std::wstring FloorFolder, FloorFirst, FloorLast;

// The texts of the folder's day files between the two names ("-": no
// bound), in the viewer's order, read raw.
std::vector<std::wstring> ReadFloorTexts() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((FloorFolder + L"*.dat").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do names.emplace_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
  });
  std::vector<std::wstring> texts;
  for (const std::wstring& name : names) {
    const std::wstring day = name.substr(0, name.size() - 4);
    if ((FloorFirst != L"-" && day < FloorFirst) || (FloorLast != L"-" && day > FloorLast)) continue;
    const HANDLE file = CreateFileW((FloorFolder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    const DWORD size = GetFileSize(file, nullptr);
    std::wstring content(size / 2, L'\0');
    DWORD read = 0;
    ReadFile(file, content.data(), size, &read, nullptr);
    CloseHandle(file);
    // Each file as the viewer shows it: followed by a line break.
    texts.push_back(content.substr(content.empty() || content[0] != 0xFEFF ? 0 : 1) + L"\r\n");
  }
  return texts;
}

LRESULT CALLBACK FloorWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND edit = FindWindowExW(window, nullptr, L"RichEdit20W", nullptr);
  switch (msg) {
    case WM_FLOOR_SHOW: {
      // Wine's rich edit takes one large insertion in a time that grows
      // with its square, so one insertion per file is its fastest way;
      // without undo and without redrawing until the end.
      SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
      for (const std::wstring& text : ReadFloorTexts()) {
        SendMessageW(edit, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
      }
      SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(edit, nullptr, TRUE);
      SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
      return 0;
    }
    case WM_SIZE:
      MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, msg, wParam, lParam);
  }
}

// A window with a read-only rich edit of the viewer's size and font.
int RunFloor() {
  LoadLibraryW(L"riched20.dll");
  WNDCLASSW wc{};
  wc.lpfnWndProc = FloorWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kFloorClass;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  RegisterClassW(&wc);
  const HWND window = CreateWindowExW(0, kFloorClass, L"floor", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                      nullptr, wc.hInstance, nullptr);
  RECT client;
  GetClientRect(window, &client);
  const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit20W", L"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                    0, 0, client.right, client.bottom, window, nullptr, wc.hInstance, nullptr);
  SendMessageW(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFF0);
  SendMessageW(edit, EM_SETUNDOLIMIT, 0, 0);
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfCharSet = GB2312_CHARSET;
  wcscpy(font.lfFaceName, L"SimSun");
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirectW(&font)), FALSE);
  ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int main() {
  const BenchOptions options = ParseBenchOptions();
  if (!options.rest.empty() && options.rest[0] == L"--floor") {
    if (options.rest.size() != 4) return 2;
    FloorFolder = options.rest[1] + L"\\";
    FloorFirst = options.rest[2];
    FloorLast = options.rest[3];
    return RunFloor();
  }
  StartClassLibrary();
  StartUnicodeLibrary();
  std::vector<int> sizes;
  for (const std::wstring& arg : options.rest) sizes.push_back(_wtoi(arg.c_str()));
  if (sizes.empty()) sizes = options.tiny ? std::vector<int>{3} : std::vector<int>{365, 3650};
  try {
    for (int days : sizes) Benchmark(days, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_brevlon: %s\n", e.what());
    return 1;
  }
  StopUnicodeLibrary();
  StopClassLibrary();
  return 0;
}
