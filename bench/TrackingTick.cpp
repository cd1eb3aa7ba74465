// The tracking loop's tick with 20 open conversations of the chat client
// simulator among unrelated top-level windows, in both window layouts:
// median and 99th percentile per tick. The floor is the bare enumeration
// a tick needs (the windows' classes and titles, the conversations' chat
// controls), in the same process.
//
// bench_tracking [--tiny] [--runs N]   (runs: thousands of ticks)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "VelquinEnvironment.h"

namespace {

constexpr int kNameCount = 254;

// ---- the floor: what a tick reads, and nothing more ----

std::vector<HWND> FloorFound;

BOOL CALLBACK FloorTopLevel(HWND window, LPARAM) {
  wchar_t name[kNameCount] = {};
  GetClassNameW(window, name, kNameCount);
  if (!std::wcscmp(name, L"TskMultiChatForm.UnicodeClass") || !std::wcscmp(name, L"TskMultiChatForm")) {
    wchar_t title[kNameCount] = {};
    GetWindowTextW(window, title, kNameCount);
    FloorFound.push_back(window);
  }
  return TRUE;
}

BOOL CALLBACK FloorChatControl(HWND window, LPARAM rects) {
  char name[kNameCount] = {};
  GetClassNameA(window, name, kNameCount);
  if (!std::strcmp(name, "TChatContentControl") || !std::strcmp(name, "TMeControl") ||
      !std::strcmp(name, "TChatEntryControl"))
    GetWindowRect(window, reinterpret_cast<RECT*>(rects));
  return TRUE;
}

void FloorConversationForms(HWND parent) {
  for (HWND previous = nullptr, window;; previous = window) {
    window = FindWindowExW(parent, previous, L"TConversationForm.UnicodeClass", nullptr);
    if (!window) window = FindWindowExW(parent, previous, L"TConversationForm", nullptr);
    if (!window) return;
    wchar_t title[kNameCount] = {};
    GetWindowTextW(window, title, kNameCount);
    FloorFound.push_back(window);
  }
}

void FloorTick(int generation) {
  FloorFound.clear();
  if (generation == 3) {
    EnumWindows(FloorTopLevel, 0);
  } else {
    HWND main = FindWindowA("tSkMainForm.UnicodeClass", nullptr);
    if (!main) main = FindWindowA("tSkMainForm", nullptr);
    FloorConversationForms(nullptr);
    FloorConversationForms(main);
  }
  RECT rect;
  for (HWND conversation : FloorFound) EnumChildWindows(conversation, FloorChatControl, reinterpret_cast<LPARAM>(&rect));
}

// ---- the figure ----

class TrackingTick : public VelquinTest {
 protected:
  void TearDown() override {
    for (HWND window : unrelated_) DestroyWindow(window);
    VelquinTest::TearDown();
  }

  // Conversations in the layout of the generation, unrelated windows
  // beside them, translation started and every monitor in place.
  void Prepare(int generation, int conversations) {
    if (generation == 3) client.SetVersion(L"3.8.0.188");
    for (int i = 0; i < conversations; ++i) {
      const std::wstring name = L"Partner " + std::to_wstring(i);
      if (generation == 3) client.OpenConversation({ConversationKind::MultiChat, name + L" (online)"});
      else client.OpenConversation({i % 2 ? ConversationKind::Docked : ConversationKind::Conversation, name});
    }
    for (int i = 0; i < 30; ++i) {
      const HWND window = CreateWindowExW(0, L"STATIC", (L"Unrelated " + std::to_wstring(i)).c_str(),
                                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10 * i, 10 * i, 200, 100, nullptr,
                                          nullptr, nullptr, nullptr);
      for (int c = 0; c < 3; ++c)
        CreateWindowExW(0, L"BUTTON", L"button", WS_CHILD | WS_VISIBLE, 10, 20 * c, 80, 18, window, nullptr,
                        nullptr, nullptr);
      unrelated_.push_back(window);
    }
    CreateMainWindow();
    ASSERT_TRUE(StartTranslation());
    ASSERT_TRUE(Track([&] { return Attached() == conversations; }, 30000));
    PumpMessages(500);
    frmSkype_Main->tmrMain->SetEnabled(false);  // the ticks below are the only ones
  }

  int Attached() const {
    int count = 0;
    for (int slot = 0; slot < TfrmSkype_Main::MonitorSlots; ++slot) count += frmSkype_Main->Monitor(slot) != nullptr;
    return count;
  }

  void Measure(int generation, const std::string& layout) {
    const BenchOptions options = ParseBenchOptions();
    Prepare(generation, options.tiny ? 2 : 20);
    const int ticks = options.tiny ? 10 : 1000 * options.runs;
    std::vector<double> tick, floor;
    for (int i = 0; i < ticks; ++i) {
      double start = Seconds();
      frmSkype_Main->tmrMainTimer(nullptr);
      tick.push_back((Seconds() - start) * 1000);
      start = Seconds();
      FloorTick(generation);
      floor.push_back((Seconds() - start) * 1000);
      PumpMessages(0);
    }
    EXPECT_EQ(static_cast<int>(FloorFound.size()), FoundTitles->Count());
    ReportFigure("tracking tick, " + layout + ", median", Median(tick), Median(floor), "ms");
    ReportFigure("tracking tick, " + layout + ", 99th percentile", Percentile(tick, 0.99), Percentile(floor, 0.99),
                 "ms");
  }

 private:
  std::vector<HWND> unrelated_;
};

TEST_F(TrackingTick, OlderLayout) { Measure(3, "older layout"); }

TEST_F(TrackingTick, NewerLayout) { Measure(4, "newer layout"); }

}  // namespace
