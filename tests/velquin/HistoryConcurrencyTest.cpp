// Brevlon showing today's history file, and showing it again and again,
// while Velquin appends a thousand records to it through its sending path:
// every record ends up in the file whole and in order, every query shows
// whole records, and neither program waits on the other or shows an error.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "BrevlonDriver.h"
#include "MonitorDriver.h"

namespace {

constexpr int kRecords = 1000;
const std::wstring kShow = L"\x663E\x793A";  // 显示

std::wstring Text(int record) {
  wchar_t text[16];
  std::swprintf(text, 16, L"rec %04d", record);
  return text;
}

// What the record of a sent text holds after its time and label.
std::wstring Body(int record) { return Text(record) + L"\t\r{ [en] " + Text(record) + L" }"; }

// The number of records that Shown holds whole and in order from the
// first, or -1 when one is missing, repeated, out of order or cut.
int RecordsShown(const std::wstring& shown) {
  int count = 0;
  std::size_t at = 0;
  for (std::size_t found; (found = shown.find(L"rec ", at)) != std::wstring::npos;) {
    // The rich edit may show a lone CR as a line break of its own.
    const std::wstring source = Text(count + 1);
    if (shown.compare(found, source.size(), source) != 0) return -1;
    const std::wstring translation = L"{ [en] " + source + L" }";
    const std::size_t braced = shown.find(translation, found + source.size());
    if (braced == std::wstring::npos || braced > found + source.size() + 4) return -1;
    at = braced + translation.size();
    ++count;
  }
  return count;
}

// Brevlon's "显示" pressed again and again from a thread of the test's
// own, each time the text read back and checked.
class Requerying {
 public:
  explicit Requerying(const BrevlonProcess& brevlon)
      : brevlon_(brevlon), thread_([this] {
          while (!stop_) {
            brevlon_.Click(kShow);
            if (brevlon_.WaitForMessageBox(0)) failure_ = "Brevlon shows a message box";
            const int shown = RecordsShown(brevlon_.Text());
            if (shown < shown_) failure_ = "a query shows a broken or shorter history";
            shown_ = shown;
            ++queries_;
          }
        }) {}
  ~Requerying() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Queries() const { return queries_; }
  int LastShown() const { return shown_; }
  const char* Failure() const { return failure_; }

 private:
  const BrevlonProcess& brevlon_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> queries_ = 0, shown_ = 0;
  std::atomic<const char*> failure_ = nullptr;
  std::thread thread_;
};

using HistoryConcurrency = MonitorTest;

TEST_F(HistoryConcurrency, BrevlonRequeryingTodaysFileWhileVelquinAppendsAThousandRecords) {
  SetEngineMode("sync translate");
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  BoxWatcher velquinBoxes;
  const auto send = [&](int record) {
    monitor->edtInput->Lines()->SetText(Text(record));
    Click(monitor->btnSendMessage);
  };
  // The partner's folder exists when Brevlon lists the partners.
  send(1);
  BrevlonProcess brevlon(ProgramFolder(), L"alice");
  ASSERT_TRUE(brevlon.WaitForForm());
  ASSERT_EQ(RecordsShown(brevlon.Text()), 1);

  Requerying queries(brevlon);
  for (int record = 2; record <= kRecords; ++record) {
    send(record);
    if (record % 100 == 0) {
      // Now and then until Brevlon has answered another query, so that
      // the two keep meeting whatever their speeds.
      const int done = queries.Queries();
      ASSERT_TRUE(PumpUntil([&] { return queries.Queries() > done || queries.Failure(); }, 30000));
      ASSERT_FALSE(queries.Failure()) << queries.Failure() << " at record " << record;
      // The user clears the display now and then, which keeps the rich
      // edit's work for a line small.
      monitor->mniCleanClick(monitor->mniClean);
    }
  }
  queries.Stop();
  std::printf("Brevlon answered %d queries while Velquin appended %d records\n", queries.Queries(), kRecords);
  EXPECT_FALSE(queries.Failure()) << queries.Failure();
  EXPECT_TRUE(velquinBoxes.Wait(0).empty()) << WideStringToAnsi(velquinBoxes.Wait(0).front().Text);

  // The file: every record whole and in order, each with its own mark.
  const std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
  std::size_t at = 0;
  for (int record = 1; record <= kRecords; ++record) {
    SCOPED_TRACE(testing::Message() << "record " << record);
    ASSERT_EQ(stored.compare(at, Today().size() + 2, L"\xFEFF" + Today() + L" "), 0);
    const std::size_t end = stored.find(L"\r\n", at);
    ASSERT_NE(end, std::wstring::npos);
    const std::wstring tail = Hint(L"I_SAY") + L"\r" + Body(record);
    ASSERT_GE(end - at, tail.size());
    ASSERT_EQ(stored.compare(end - tail.size(), tail.size(), tail), 0);
    at = end + 2;
  }
  EXPECT_EQ(at, stored.size());

  // And Brevlon shows them all.
  brevlon.Click(kShow);
  EXPECT_EQ(RecordsShown(brevlon.Text()), kRecords);
  EXPECT_EQ(brevlon.Close(), 0);
}

}  // namespace
