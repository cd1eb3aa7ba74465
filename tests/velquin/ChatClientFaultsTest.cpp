// A running Velquin against a chat client that fails: its automation
// object raising on every call, and the client ending and coming back
// while the tracking loop runs, in this process and as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "MonitorDriver.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

class ChatClientFaults : public MonitorTest {
 protected:
  // The live monitor window of the slots captioned Name, or null.
  static TfrmSkype_Monitor* MonitorNamed(const std::wstring& name) {
    for (int slot = 0; slot < TfrmSkype_Main::MonitorSlots; ++slot)
      if (TfrmSkype_Monitor* m = frmSkype_Main->Monitor(slot); m && m->Caption() == name && IsWindow(m->FSkypeWnd))
        return m;
    return nullptr;
  }
  static int MonitorCount() {
    int count = 0;
    for (int slot = 0; slot < TfrmSkype_Main::MonitorSlots; ++slot) count += frmSkype_Main->Monitor(slot) != nullptr;
    return count;
  }
  static bool AttachedAgain(ChatClientControl& control) {
    return PumpUntil(
        [&] {
          const std::vector<std::wstring> calls = control.Calls();
          return std::find(calls.begin(), calls.end(), L"attach 8 0") != calls.end();
        },
        5000);
  }
  // A message of the chat arrives translated, and one typed into the
  // window reaches the chat.
  static void ExpectTheConversationGoesOn(ChatClientControl& control, TfrmSkype_Monitor* monitor,
                                          const std::wstring& chat) {
    control.FireMessageStatus(chat, L"Welcome back", 2);
    WaitForAnswers();
    EXPECT_EQ(ColorOf(monitor, L"Welcome back\r{ [zh-CN] Welcome back }"), kGreen)
        << testing::PrintToString(Display(monitor));
    Type(monitor, L"Glad");
    PressEnter(monitor);
    EXPECT_EQ(control.Sent(), (std::vector<SentMessage>{{true, chat, L"Glad\t\r{ [en] Glad }"}}));
    EXPECT_EQ(ColorOf(monitor, L"Glad\t\r{ [en] Glad }"), kBlue);
  }
  // Ends the in-process client for good.
  void EndClient() {
    client.Quit();
    simulator.Wait();
  }
};

TEST_F(ChatClientFaults, AnAutomationObjectFailingEveryCallLeavesTrackingAndReportsWhatItsPathsReport) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const std::wstring storedBefore = ReadUtf16(HistoryFile(L"alice"));
  client.SetFailure(ChatFailure::Every, L"The chat client is busy");
  {
    // Sending ends silently, translated or failed: nothing is shown or stored.
    BoxWatcher boxes;
    for (const char* mode : {"async=10 translate", "async=10 fail"}) {
      SetEngineMode(mode);
      Type(monitor, L"Hello");
      PressEnter(monitor);
      EXPECT_EQ(EngineCalls(), 1) << mode;
    }
    // A re-attachment that fails says nothing either.
    client.FireAttachmentStatus(4);
    EXPECT_TRUE(boxes.Wait(500).empty());
  }
  EXPECT_EQ(Display(monitor), L"");
  EXPECT_EQ(ReadUtf16(HistoryFile(L"alice")), storedBefore);
  EXPECT_EQ(monitor->edtInput->Text(), L"");

  {
    // A received message: the error shows in the application's error box.
    BoxWatcher boxes;
    SetEngineMode("async=10 translate");
    client.FireMessageStatus(L"#alice", L"Are you there?", 2);
    const std::vector<BoxWatcher::Box> shown = boxes.Wait();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, L"The chat client is busy.");
    EXPECT_EQ(EngineCalls(), 0);
  }

  // The tracking loop goes by the client's windows alone.
  const HWND bob = client.OpenConversation({ConversationKind::Conversation, L"Bob"});
  conversations_.push_back(bob);
  EXPECT_TRUE(Track([&] { return MonitorOf(bob) != nullptr; }));

  {
    // Translation cannot start again while the client fails.
    Click(frmSkype_Main->btnStop);
    BoxWatcher boxes;
    EXPECT_FALSE(StartTranslation());
    const std::vector<BoxWatcher::Box> shown = boxes.Wait();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, Hint(L"HINT_CAPTION"));
    EXPECT_EQ(shown[0].Text, Hint(L"SKYPE_NOT_INSTALL"));
  }

  // Once it answers again, so does everything else.
  client.SetFailure(ChatFailure::Every, L"");
  ASSERT_TRUE(StartTranslation());
  ASSERT_TRUE(Track([&] { return MonitorOf(conversations_[0]) != nullptr; }));
  TfrmSkype_Monitor* const fresh = MonitorOf(conversations_[0]);
  PumpMessages(100);
  const std::size_t before = client.Sent().size();
  Type(fresh, L"Back");
  PressEnter(fresh);
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Back\t\r{ [en] Back }"}}));
}

TEST_F(ChatClientFaults, TheClientEndingAndComingBackWhileTrackingGetsNewMonitorsThatWork) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const std::wstring storedBefore = ReadUtf16(HistoryFile(L"alice"));
  // A translation under way while the client ends.
  SetEngineMode("held translate");
  Type(monitor, L"In flight");
  Click(monitor->btnSendMessage);
  BoxWatcher boxes;
  EndClient();
  PumpMessages(300);
  EXPECT_FALSE(IsWindow(monitor->FSkypeWnd));
  EXPECT_FALSE(monitor->HandleAllocated());
  ReleaseEngineAnswers();
  ASSERT_TRUE(WaitForAnswers());
  PumpMessages(300);
  // Its send fails, which ends its handling without a word.
  EXPECT_EQ(ReadUtf16(HistoryFile(L"alice")), storedBefore);
  EXPECT_TRUE(boxes.Wait(300).empty());
  EXPECT_EQ(CountProcessWindows(L"TfrmSkype_Monitor.UnicodeClass"), 0);
  EXPECT_TRUE(frmSkype_Main->tmrMain->Enabled());

  ChatClientSimulator back([](ChatClientControl& c) {
    c.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
    c.SetFriends({kAlice, kBob});
  });
  ChatClientControl& control = back.Control();
  control.AnnounceAvailable();
  EXPECT_TRUE(AttachedAgain(control));
  SetEngineMode("async=10 translate");
  const HWND conversation = control.OpenConversation({ConversationKind::Conversation, L"Alice"});
  ASSERT_TRUE(Track([&] { return MonitorOf(conversation) != nullptr; }));
  TfrmSkype_Monitor* const fresh = MonitorOf(conversation);
  EXPECT_EQ(MonitorCount(), 1);  // the one of the closed conversation went
  PumpMessages(100);

  ExpectTheConversationGoesOn(control, fresh, L"#alice");
  EXPECT_TRUE(boxes.Wait(100).empty());
  FreeMainWindow();
}

// ChatClient.exe, started by the test and ended by it.
class ClientProgram {
 public:
  ClientProgram() {
    std::wstring command = L"\"" + ProgramFolder() + L"ChatClient.exe\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, ProgramFolder().c_str(), &si,
                        &process_))
      return;
    CloseHandle(process_.hThread);
    PumpUntil([] { return ChatChannel::FindClient() != nullptr; }, 10000);
  }
  ~ClientProgram() {
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      try {
        ChatClientControl(ChatChannel::FindClient()).Quit();
      } catch (const ChatClientError&) {
      }
      if (WaitForSingleObject(process_.hProcess, 5000) == WAIT_TIMEOUT) Kill();
    }
    CloseHandle(process_.hProcess);
  }
  ClientProgram(const ClientProgram&) = delete;
  ClientProgram& operator=(const ClientProgram&) = delete;

  bool Running() const { return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Ends the program at once, as a crash or the task manager does.
  void Kill() {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
  }

 private:
  PROCESS_INFORMATION process_{};
};

TEST_F(ChatClientFaults, TheClientProgramKilledAndStartedAgainWhileTracking) {
  EndClient();
  std::optional<ClientProgram> program(std::in_place);
  ASSERT_TRUE(program->Running());
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  // The program shows three conversations.
  ASSERT_TRUE(Track([] { return MonitorNamed(L"Alice Liddell") && MonitorNamed(L"Bob Smith"); }));
  BoxWatcher boxes;

  TfrmSkype_Monitor* const old = MonitorNamed(L"Bob Smith");
  program->Kill();
  PumpMessages(500);
  EXPECT_EQ(MonitorNamed(L"Alice Liddell"), nullptr);
  EXPECT_EQ(MonitorNamed(L"Bob Smith"), nullptr);
  // Its window went with the client's; its name stays, so that the
  // conversation of that name coming back replaces it.
  EXPECT_FALSE(old->HandleAllocated());
  EXPECT_EQ(old->Caption(), L"Bob Smith");
  EXPECT_EQ(CountProcessWindows(L"TfrmSkype_Monitor.UnicodeClass"), 0);
  EXPECT_TRUE(frmSkype_Main->tmrMain->Enabled());

  program.reset();
  program.emplace();
  ASSERT_TRUE(program->Running());
  ChatClientControl control(ChatChannel::FindClient());
  control.AnnounceAvailable();
  EXPECT_TRUE(AttachedAgain(control));
  ASSERT_TRUE(Track([] { return MonitorNamed(L"Alice Liddell") && MonitorNamed(L"Bob Smith"); }));
  EXPECT_EQ(MonitorCount(), 3);  // those of the killed client went
  TfrmSkype_Monitor* const alice = MonitorNamed(L"Alice Liddell");
  PumpMessages(100);

  ExpectTheConversationGoesOn(control, alice, L"#me.here/$alice.liddell;1");
  EXPECT_TRUE(boxes.Wait(100).empty());
  FreeMainWindow();
}

}  // namespace
