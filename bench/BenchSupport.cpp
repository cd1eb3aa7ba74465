/*
 * Shared helpers for the benchmarks: reading options from the command line, timing with the
 * performance counter, medians and nearest-rank percentiles, peak memory of a process, and
 * printing one FIGURE line per result.
 */
#include "BenchSupport.h"

#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

BenchOptions ParseBenchOptions() {
  BenchOptions options;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = args[i];
    if (arg == L"--tiny") {
      options.tiny = true;
      // A later --runs still overrides this, since arguments are read in order.
      options.runs = 1;
    } else if (arg == L"--runs" && i + 1 < count) {
      // A non-number gives 0 from _wtoi, so runs becomes 1; a trailing --runs without a value
      // lands in rest.
      options.runs = std::max(1, _wtoi(args[++i]));
    } else if (arg.rfind(L"--gtest", 0) != 0) {
      // Arguments starting with --gtest are left out of rest.
      options.rest.push_back(arg);
    }
  }
  LocalFree(args);
  return options;
}

double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Rounds to the nearest index: five values at p 0.99 give 4.46, so index 4.
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

double PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(process, &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize);
}

void ReportFigure(const std::string& name, double value, double floor, const std::string& unit) {
  // The ratio is printed as 0 when floor is not positive.
  std::printf("FIGURE %s|%.4g|%.4g|%.2f|%s\n", name.c_str(), value, floor, floor > 0 ? value / floor : 0.0,
              unit.c_str());
  std::fflush(stdout);
}

std::wstring BenchProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring folder = path;
  // Without a backslash, rfind's npos plus one is 0, giving an empty string.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}
