// A running Velquin whose handling of an engine result meets a failure
// that is not the class library's own: the handler ends there without a
// word, and the window handles the next result as usual.
#include <gtest/gtest.h>

#include <new>

#include "ImportSwap.h"
#include "MonitorDriver.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// Memory runs out while the time of day is formatted, which both handlers
// do for every line they show or store.
int WINAPI GetTimeFormatOutOfMemory(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int) { throw std::bad_alloc(); }

class ResultHandlerFaults : public MonitorTest {};

TEST_F(ResultHandlerFaults, AFailureOutsideTheLibraryEndsTheHandlerSilentlyAndTheNextResultIsHandled) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const std::wstring failed = Hint(L"TANSLATE_TIMEOUT");
  const struct {
    const char* result;
    bool incoming;
    const char* engine;
    std::wstring shown;  // for "Next"
  } cases[] = {
      {"sent, translated", false, "async=10 translate", L"Next\t\r{ [en] Next }"},
      {"sent, failed", false, "async=10 fail", L"Next\r" + failed},
      {"received, translated", true, "async=10 translate", L"Next\r{ [zh-CN] Next }"},
      {"received, failed", true, "async=10 fail", L"Next\r" + failed},
  };
  const auto deliver = [&](bool incoming, const wchar_t* text) {
    if (incoming) {
      client.FireMessageStatus(L"#alice", text, 2);
    } else {
      Type(monitor, text);
      PressEnter(monitor);
    }
    EXPECT_TRUE(WaitForAnswers());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    SetEngineMode(c.engine);
    monitor->mniCleanClick(monitor);
    const std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
    {
      BoxWatcher boxes;
      TImportSwap swap("kernel32.dll", "GetTimeFormatA", reinterpret_cast<const void*>(&GetTimeFormatOutOfMemory));
      ASSERT_TRUE(swap.Installed());
      deliver(c.incoming, L"Lost");
      EXPECT_TRUE(boxes.Wait(0).empty());
    }
    EXPECT_EQ(Display(monitor), L"");
    EXPECT_EQ(ReadUtf16(HistoryFile(L"alice")), stored);

    deliver(c.incoming, L"Next");
    EXPECT_EQ(ColorOf(monitor, c.shown), c.incoming ? kGreen : kBlue) << testing::PrintToString(Display(monitor));
    EXPECT_NE(ReadUtf16(HistoryFile(L"alice")).find(c.shown), std::wstring::npos);
  }
}

}  // namespace
