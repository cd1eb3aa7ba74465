// The outgoing path: messages typed into a monitor window, translated by
// the synchronous test engine, sent to the chat client simulator, shown
// and stored; the time per message, and whether it grows with the size of
// the day file the record is appended to (the floor: an empty day file)
// or with the messages already shown (the floor: the first ones).
//
// bench_outgoing [--tiny] [--runs N]
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HistoryWriter.h"
#include "MonitorDriver.h"
#include "TestEnvironment.h"

namespace {

class OutgoingPath : public MonitorTest {
 protected:
  static long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  }

  // Types a message into the monitor and returns the seconds until its
  // record is stored in Day, or a negative number when it is not.
  static double Send(TfrmSkype_Monitor* monitor, const std::wstring& day, int number) {
    const HWND edit = monitor->edtInput->Handle();
    const long long before = FileSize(day);
    const double start = Seconds();
    for (const wchar_t c : L"Shall we meet at the station at " + std::to_wstring(number) + L"?")
      PostMessageW(edit, WM_CHAR, c, 1);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
    while (FileSize(day) == before) {
      Application->ProcessMessages();
      if (Seconds() - start > 10) return -1;
    }
    return Seconds() - start;
  }
};

// One conversation, its day file swapped before every message between a
// large one and one that starts empty, so that both see the same load.
TEST_F(OutgoingPath, PerMessage) {
  const BenchOptions options = ParseBenchOptions();
  const int count = options.tiny ? 6 : 2000;
  const std::size_t size = options.tiny ? 1 << 20 : 20 << 20;

  // The large file: records as the writer appends them, repeated.
  const std::wstring day = HistoryFile(L"alice");
  AppendHistoryRecord(ProgramFolder(), L"alice", L"10:00:00 earlier\r{ message }", Now());
  const std::string one = ReadFileBytes(day);
  std::string big;
  while (big.size() < size) big += one;
  const std::wstring large = day + L".large", empty = day + L".empty";
  WriteFileBytes(large, big);
  DeleteFileW(day.c_str());
  auto use = [&](const std::wstring& aside, const std::wstring& other) {
    if (GetFileAttributesW(day.c_str()) != INVALID_FILE_ATTRIBUTES) MoveFileExW(day.c_str(), other.c_str(), 0);
    MoveFileExW(aside.c_str(), day.c_str(), 0);
  };

  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  std::vector<double> toLarge, toEmpty;
  for (int i = 0; i < count; ++i) {
    const bool toTheLarge = i % 2 == 0;
    if (toTheLarge) use(large, empty);
    else use(empty, large);
    const double seconds = Send(monitor, day, i);
    ASSERT_GE(seconds, 0) << "message " << i << " was not stored";
    (toTheLarge ? toLarge : toEmpty).push_back(seconds);
  }
  CloseAll();
  DeleteFileW(large.c_str());
  DeleteFileW(empty.c_str());

  const std::string mb = std::to_string(size >> 20) + " MB";
  ReportFigure("outgoing message, day file of " + mb + " (floor: an empty one)", Median(toLarge) * 1000,
               Median(toEmpty) * 1000, "ms");
  std::vector<double> all;
  for (std::size_t i = 0; i < toEmpty.size(); ++i) all.push_back(toLarge[i]), all.push_back(toEmpty[i]);
  const auto tenth = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(all.size() / 10));
  ReportFigure("outgoing message, last tenth of " + std::to_string(count) + " (floor: first tenth)",
               Median({all.end() - tenth, all.end()}) * 1000, Median({all.begin(), all.begin() + tenth}) * 1000, "ms");
}

}  // namespace
