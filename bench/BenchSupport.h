// What every benchmark shares: its command line, a clock, medians and
// the one line per figure that scripts/bench collects.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct BenchOptions {
  bool tiny = false;  // one quick pass at a small size, as the test command runs it
  int runs = 5;       // measurements of each figure; the median is reported
  std::vector<std::wstring> rest;  // the arguments that are not options
};
// --tiny, --runs N and the rest from the process's command line.
BenchOptions ParseBenchOptions();

// Seconds since an arbitrary start, from the performance counter.
double Seconds();

double Median(std::vector<double> values);
// The value below which the share P (0..1) of the values lie.
double Percentile(std::vector<double> values, double p);

// The process's peak working set, in bytes.
double PeakWorkingSet(HANDLE process);

// Prints "FIGURE name|value|floor|ratio|unit" for scripts/bench; the ratio
// is value / floor.
void ReportFigure(const std::string& name, double value, double floor, const std::string& unit);

// The folder of this program, with its backslash.
std::wstring BenchProgramFolder();
