// Velquin over a long day: conversations open and close again and again
// while messages flow both ways, the tracking loop's tick driven directly.
// Once warmed up the process's objects stay flat, and nothing of a closed
// conversation stays behind. The test command runs a short day;
// VELQUIN_LONGRUN_CYCLES asks for a longer one (scripts/longrun).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

#include "MonitorDriver.h"
#include "SkinForm.h"
#include "SkinManager.h"

#include <psapi.h>

namespace {

// ---- what the process holds ----

// Where the system's counters give no answer (this Wine), the objects are
// counted in the handle tables, whose entries also answer to their index
// alone, whatever their generation.
DWORD GdiCensus() {
  DWORD count = 0;
  for (UINT_PTR index = 1; index < 0x10000; ++index) count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
  return count;
}

// The process's windows and menus.
DWORD UserCensus() {
  DWORD count = 0;
  for (UINT_PTR index = 0x20; index < 0x10000; index += 2) {
    const auto window = reinterpret_cast<HWND>(index);
    DWORD process = 0;
    if (IsWindow(window)) count += GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
    else count += IsMenu(reinterpret_cast<HMENU>(index)) != 0;
  }
  return count;
}

// Kernel handles fill their table from the lowest free entry, so a long
// run of unused values ends it.
DWORD HandleCensus() {
  DWORD count = 0;
  for (UINT_PTR value = 4, unused = 0; unused < 1024; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      unused = 0;
    } else {
      ++unused;
    }
  }
  return count;
}

struct ProcessObjects {
  DWORD Gdi = 0, User = 0, Handles = 0;
  bool Counted = false;  // by the census above
  SIZE_T WorkingSet = 0, Heap = 0;
};

ProcessObjects Objects() {
  const HANDLE self = GetCurrentProcess();
  ProcessObjects objects;
  objects.Gdi = GetGuiResources(self, GR_GDIOBJECTS);
  objects.User = GetGuiResources(self, GR_USEROBJECTS);
  GetProcessHandleCount(self, &objects.Handles);
  if (!objects.Gdi || !objects.User || !objects.Handles) {
    objects.Gdi = GdiCensus();
    objects.User = UserCensus();
    objects.Handles = HandleCensus();
    objects.Counted = true;
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(self, &memory, sizeof memory);
  objects.WorkingSet = memory.WorkingSetSize;
  objects.Heap = HeapInUse();
  return objects;
}

std::string Describe(const ProcessObjects& o) {
  char text[200];
  std::snprintf(text, sizeof text, "GDI %lu, USER %lu, handles %lu%s; working set %lu KB, heap in use %lu KB",
                static_cast<unsigned long>(o.Gdi), static_cast<unsigned long>(o.User),
                static_cast<unsigned long>(o.Handles), o.Counted ? " (counted in the handle tables)" : "",
                static_cast<unsigned long>(o.WorkingSet / 1024), static_cast<unsigned long>(o.Heap / 1024));
  return text;
}

BOOL CALLBACK CountMonitor(HWND window, LPARAM count) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  *reinterpret_cast<int*>(count) += std::wstring(name) == L"TfrmSkype_Monitor.UnicodeClass";
  return TRUE;
}

BOOL CALLBACK CountMonitorsIn(HWND window, LPARAM count) {
  CountMonitor(window, count);
  EnumChildWindows(window, CountMonitor, count);
  return TRUE;
}

// The monitor windows that exist, top-level or inside other windows.
int MonitorWindows() {
  int count = 0;
  EnumWindows(CountMonitorsIn, reinterpret_cast<LPARAM>(&count));
  return count;
}

int CyclesAsked() {
  const char* value = std::getenv("VELQUIN_LONGRUN_CYCLES");
  return value ? std::atoi(value) : 0;
}

class LongRun : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // Every call answered inside it, so that a cycle ends with its messages.
    SetEngineMode("sync translate");
    CreateMainWindow();
    ASSERT_TRUE(StartTranslation(0, 2));
    // The loop runs by hand from here.
    frmSkype_Main->tmrMain->SetEnabled(false);
  }

  static ChatUser Partner(int index) {
    const std::wstring number = std::to_wstring(1000 + index).substr(1);
    return {L"partner." + number, L"Partner " + number, L""};
  }
  // The dialog with the partner, the one chat of the client's collection
  // while its conversation is open.
  static ChatInfo DialogOf(const ChatUser& partner) {
    return {L"#" + partner.Handle, partner.FullName + L" | talk", partner.Handle, {kMe, partner}};
  }
  // One tick of the tracking loop, as the timer runs it.
  static void Tick() {
    frmSkype_Main->tmrMainTimer(frmSkype_Main->tmrMain);
    PumpMessages(0);
  }
  static int Skinners() { return static_cast<int>(SkinManager->SkinForms().size()); }

  // Opens the partner's conversation and returns its monitor once placed.
  TfrmSkype_Monitor* Open(const ChatUser& partner, ConversationKind kind) {
    client.SetChats({DialogOf(partner)});
    conversation_ = client.OpenConversation({kind, partner.FullName});
    Tick();  // attaches
    Tick();  // places
    return MonitorOf(conversation_);
  }

  // A message each way, every one shown, sent and stored.
  void Talk(TfrmSkype_Monitor* monitor, const ChatUser& partner, int cycle) {
    SetEngineMode("sync translate");  // the engine's log starts afresh
    const std::wstring out = L"out " + std::to_wstring(cycle);
    const std::wstring in = L"in " + std::to_wstring(cycle);
    monitor->edtInput->Lines()->SetText(out);
    Click(monitor->btnSendMessage);
    client.FireMessageStatus(L"#" + partner.Handle, in, 2);
    ASSERT_TRUE(PumpUntil([] { return EngineAnswers() >= 2; }, 10000));
    PumpMessages(0);

    const std::wstring sent = out + L"\t\r{ [en] " + out + L" }";
    ASSERT_EQ(client.Sent(), (std::vector<SentMessage>{{true, L"#" + partner.Handle, sent}}));
    client.ForgetSent();  // the simulator's log would grow with the run
    const std::wstring received = in + L"\r{ [zh-CN] " + in + L" }";
    const std::wstring shown = Display(monitor);
    ASSERT_NE(shown.find(sent), std::wstring::npos);
    ASSERT_NE(shown.find(received), std::wstring::npos);
    const std::wstring stored = ReadUtf16(HistoryFile(partner.Handle));
    ASSERT_NE(stored.find(sent + L"\r\n"), std::wstring::npos);
    ASSERT_NE(stored.find(received + L"\r\n"), std::wstring::npos);
  }

  void Close() {
    client.CloseConversation(conversation_);
    Tick();
  }

  HWND conversation_ = nullptr;
};

TEST_F(LongRun, ConversationsComingAndGoingWithMessagesLeaveTheProcessFlat) {
  const int asked = CyclesAsked();
  // The long run spreads over more partners than there are monitor slots;
  // the short one over a few. The state repeats every period.
  const int partners = asked >= 1000 ? TfrmSkype_Main::MonitorSlots + 20 : 6;
  const ConversationKind kinds[] = {ConversationKind::Conversation, ConversationKind::Docked,
                                    ConversationKind::Conversation};
  const int period = std::lcm(partners, static_cast<int>(std::size(kinds)));
  // The long run's working set settles over its first thousands of cycles
  // (its heap's free space spreading), its objects long before.
  const int warmUp = asked >= 1000 ? std::max(2 * period, asked / 4 / period * period) : 5 * period;
  // The cycles asked for at least, ending in the state of the warm-up's end.
  const int measured = std::max((asked > 0 ? asked : 17 * period) - warmUp, period);
  const int cycles = warmUp + (measured + period - 1) / period * period;

  ProcessObjects before;
  int skinners = 0;
  const DWORD started = GetTickCount();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (cycle == warmUp) {
      before = Objects();
      skinners = Skinners();
    }
    // A long run tells how it goes.
    if (asked >= 1000 && cycle % 1000 == 0) {
      std::printf("cycle %d: %s\n", cycle, Describe(Objects()).c_str());
      std::fflush(stdout);
    }
    SCOPED_TRACE(testing::Message() << "cycle " << cycle);
    const ChatUser partner = Partner(cycle % partners);
    TfrmSkype_Monitor* const monitor = Open(partner, kinds[cycle % std::size(kinds)]);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(MonitorWindows(), 1);
    Talk(monitor, partner, cycle);
    Close();
    ASSERT_EQ(MonitorWindows(), 0);
    if (cycle >= warmUp) {
      ASSERT_LE(Skinners(), skinners);
    }
  }
  const ProcessObjects after = Objects();
  std::printf("%d cycles over %d partners in %lu s\n  after %d cycles: %s\n  after %d cycles: %s\n", cycles, partners,
              (GetTickCount() - started) / 1000, warmUp, Describe(before).c_str(), cycles, Describe(after).c_str());
  RecordProperty("before", Describe(before));
  RecordProperty("after", Describe(after));

  // A leak of one object a cycle would add a period's worth at least.
  const DWORD slack = 4;
  EXPECT_LE(after.Gdi, before.Gdi + slack);
  EXPECT_LE(after.User, before.User + slack);
  EXPECT_LE(after.Handles, before.Handles + slack);
  // A few bytes a cycle would add up to more than this.
  EXPECT_LE(after.Heap, before.Heap + 8 * 1024) << "heap in use grew by " << (after.Heap - before.Heap) << " bytes";
  // One monitor's worth is about a megabyte.
  EXPECT_LE(after.WorkingSet, before.WorkingSet + 4 * 1024 * 1024);

  // Once translation stops, no skinner of a monitor or of a window that
  // is gone is left.
  Click(frmSkype_Main->btnStop);
  for (TSkinForm* skinner : SkinManager->SkinForms()) {
    EXPECT_TRUE(IsWindow(skinner->Window()));
    EXPECT_EQ(Cast<TfrmSkype_Monitor>(skinner->FormObject()), nullptr);
  }
  EXPECT_EQ(SkinManager->PopupCount(), 0);
}

TEST_F(LongRun, ConversationsOfMorePartnersThanSlotsEachGetAMonitor) {
  TfrmSkype_Monitor* const kept = Open(Partner(0), ConversationKind::Conversation);
  ASSERT_NE(kept, nullptr);
  const HWND open = conversation_;
  // Each closed conversation leaves its monitor in a slot until one of its
  // name comes back; once every slot is taken, those make room, and the
  // monitor of the conversation still open stays.
  for (int index = 1; index <= TfrmSkype_Main::MonitorSlots + 1; ++index) {
    SCOPED_TRACE(testing::Message() << "partner " << index);
    ASSERT_NE(Open(Partner(index), ConversationKind::Conversation), nullptr);
    Close();
  }
  EXPECT_EQ(MonitorOf(open), kept);
  EXPECT_EQ(MonitorWindows(), 1);
}

}  // namespace
