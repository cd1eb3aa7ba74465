// Velquin's start, from the process's creation until its main window is
// shown, skinned and painted. The floor is a program of its own that
// shows an empty form of the class library, measured alike.
//
// bench_start [--tiny] [--runs N]
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BrevlonDriver.h"
#include "Startup.h"
#include "TestEnvironment.h"

namespace {

// The skin engine's question "are you skinned?".
constexpr UINT kAskSkinned = 0x3523;

// Seconds from starting Exe (in Folder) until its visible top-level window
// of the class is painted and, when asked, skinned.
double TimeStart(const std::wstring& folder, const std::wstring& exe, const std::wstring& className, bool skinned) {
  std::wstring commandLine = L"\"" + folder + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const double start = Seconds();
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process))
    throw std::runtime_error("cannot start the program");
  auto ready = [&] {
    for (HWND window : TopLevelWindowsOf(process.dwProcessId, className)) {
      if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) continue;
      DWORD_PTR answer = 0;
      if (skinned && (!SendMessageTimeoutW(window, kAskSkinned, 0, 0, SMTO_NORMAL, 5000, &answer) || answer != 1))
        continue;
      return true;
    }
    return false;
  };
  while (!ready()) {
    if (WaitForSingleObject(process.hProcess, 1) != WAIT_TIMEOUT) throw std::runtime_error("the program ended");
    if (Seconds() - start > 60) throw std::runtime_error("no window within a minute");
  }
  const double seconds = Seconds() - start;
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seconds;
}

}  // namespace

int main() {
  const BenchOptions options = ParseBenchOptions();
  StartClassLibrary();
  try {
    TempDir program;
    for (const wchar_t* name : {L"Velquin.exe", L"Ostrelle.dll", L"CHS.ini", L"ENU.ini", L"LangsCN.ini", L"LangsEn.ini",
                                L"CHS.txt", L"ENU.txt", L"bench_emptyform.exe"})
      CopyFileW((BenchProgramFolder() + name).c_str(), program.File(name).c_str(), FALSE);
    std::vector<double> velquin, floor;
    for (int i = 0; i < options.runs; ++i) {
      velquin.push_back(TimeStart(program.Path(), L"Velquin.exe", L"TfrmSkype_Main.UnicodeClass", true));
      floor.push_back(TimeStart(program.Path(), L"bench_emptyform.exe", L"TForm", false));
    }
    ReportFigure("Velquin start to first skinned paint", Median(velquin), Median(floor), "s");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_start: %s\n", e.what());
    return 1;
  }
  StopClassLibrary();
  return 0;
}
