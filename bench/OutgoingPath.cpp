// The outgoing path: messages typed into a monitor window, translated by
// the synchronous test engine, sent to the chat client simulator, shown
// and stored; the time per message, and whether it grows with the size of
// the day file the record is appended to (the floor: an empty day file)
// or with the messages already shown.
//
// bench_outgoing [--tiny] [--runs N]
#include <gtest/gtest.h>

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

  // Seconds per message for Count messages typed into a fresh monitor.
  std::vector<double> Run(int count) {
    TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
    const std::wstring day = HistoryFile(L"alice");
    const HWND edit = monitor->edtInput->Handle();
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i) {
      const long long before = FileSize(day);
      const double start = Seconds();
      for (const wchar_t c : L"Shall we meet at the station at " + std::to_wstring(i) + L"?")
        PostMessageW(edit, WM_CHAR, c, 1);
      PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
      while (FileSize(day) == before) {
        Application->ProcessMessages();
        if (Seconds() - start > 10) {
          ADD_FAILURE() << "message " << i << " was not stored";
          return seconds;
        }
      }
      seconds.push_back(Seconds() - start);
    }
    CloseAll();
    return seconds;
  }
};

TEST_F(OutgoingPath, PerMessage) {
  const BenchOptions options = ParseBenchOptions();
  const int count = options.tiny ? 5 : 1000;
  const std::vector<double> empty = Run(count);
  ASSERT_EQ(static_cast<int>(empty.size()), count);

  // The same with today's day file already large: records as the writer
  // appends them, repeated.
  const std::wstring day = HistoryFile(L"alice");
  DeleteFileW(day.c_str());
  AppendHistoryRecord(WideStringToAnsi(ProgramFolder()), L"alice", L"10:00:00 earlier\r{ message }", Now());
  const std::string one = ReadFileBytes(day);
  std::string big;
  const std::size_t size = options.tiny ? 1 << 20 : 20 << 20;
  while (big.size() < size) big += one;
  WriteFileBytes(day, big);
  const std::vector<double> large = Run(count);
  ASSERT_EQ(static_cast<int>(large.size()), count);

  const std::string mb = std::to_string(size >> 20) + " MB";
  ReportFigure("outgoing message, day file of " + mb + " (floor: empty)", Median(large) * 1000, Median(empty) * 1000,
               "ms");
  const auto first = std::vector<double>(empty.begin(), empty.begin() + count / 10 + 1);
  const auto last = std::vector<double>(empty.end() - count / 10 - 1, empty.end());
  ReportFigure("outgoing message, last tenth of " + std::to_string(count) + " (floor: first tenth)",
               Median(last) * 1000, Median(first) * 1000, "ms");
}

}  // namespace
