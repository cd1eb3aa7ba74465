// A running Velquin against an engine that misbehaves: it answers late,
// twice, never, from its own thread while a modal window is open, with
// more text than the record holds, or when its answer cannot be handed to
// the main thread.
#include <gtest/gtest.h>

#include "AllocationFailures.h"
#include "ClassesWin.h"
#include "DialogDriver.h"
#include "MonitorDriver.h"

namespace {

// Drives a running monitor window against an engine whose behaviour is picked per case with
// SetEngineMode, then checks three outcomes: what the chat client was asked to send after a
// baseline count, what the display shows and in which colour, and what the partner's history file
// holds. Each test opens a monitor, triggers an outgoing or incoming message, lets held answers go
// or waits for them, pumps messages and compares. Send and Receive return once the engine has been
// called, so its answer may still be pending; WaitForAnswers and PumpMessages bring it in.
// Outgoing records show in blue and incoming ones in green.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// Adds to MonitorTest the two ways of handing the engine a call, plus a reader for a partner's
// whole history file.
class EngineFaults : public MonitorTest {
 protected:
  // Types the text and presses the send button; returns once the engine
  // has been called, whether it answered or not.
  static void Send(TfrmSkype_Monitor* monitor, const std::wstring& text) {
    Type(monitor, text);
    Click(monitor->btnSendMessage);
  }

  // Fires a received message and waits until the engine has it.
  void Receive(const std::wstring& chat, const std::wstring& body) {
    // The count is taken before firing, so the wait ends on this message's call and not on an
    // earlier one; a timeout after 5000 ms fails the test but does not stop it.
    const int before = EngineCalls();
    client.FireMessageStatus(chat, body, 2);
    EXPECT_TRUE(PumpUntil([&] { return EngineCalls() > before; }, 5000));
  }

  // Reads the file as UTF-16 text, so callers compare whole contents or the part after a
  // remembered size.
  std::wstring Stored(const std::wstring& partner) { return ReadUtf16(HistoryFile(partner)); }
};

TEST_F(EngineFaults, AnAnswerAfterTheMonitorWindowIsGoneShowsNoWindow) {
  enum class Gone { TranslationStopped, ConversationClosed, ConversationReopened };
  // Each way the window can vanish is tried in both directions; only a closed conversation still
  // delivers, as the delivered flags show.
  const struct {
    Gone how;
    bool incoming;
    // Whether it still goes out and into the history: the window object
    // lives on in its slot after its conversation closed.
    bool delivered;
  } cases[] = {
      {Gone::TranslationStopped, false, false},   {Gone::TranslationStopped, true, false},
      {Gone::ConversationClosed, false, true},    {Gone::ConversationClosed, true, true},
      {Gone::ConversationReopened, false, false}, {Gone::ConversationReopened, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.how) << (c.incoming ? " incoming" : " outgoing"));
    TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
    ASSERT_NE(monitor, nullptr);
    // Held mode keeps the answer until ReleaseEngineAnswers, which lets the window vanish between
    // the call and its answer.
    SetEngineMode("held translate");
    if (c.incoming) Receive(L"#alice", L"Late news");
    else Send(monitor, L"Late news");
    // Exactly one call, so the answer released below can only belong to this message.
    ASSERT_EQ(EngineCalls(), 1);
    // Baselines taken after the call, so later checks see only what the late answer causes.
    const std::size_t sentBefore = client.Sent().size();
    const std::wstring storedBefore = Stored(L"alice");

    TfrmSkype_Monitor* replacement = nullptr;
    switch (c.how) {
      case Gone::TranslationStopped:
        Click(frmSkype_Main->btnStop);
        break;
      case Gone::ConversationClosed:
      case Gone::ConversationReopened:
        client.CloseConversation(monitor->FSkypeWnd);
        conversations_.clear();
        // Lets the close reach the program before a new monitor is opened for the same partner.
        PumpMessages(200);
        if (c.how == Gone::ConversationReopened) replacement = OpenMonitor(L"Alice");
        break;
    }
    ReleaseEngineAnswers();
    ASSERT_TRUE(WaitForAnswers());
    // The answer is handed over to the main thread, so this pump is what lets it take effect.
    PumpMessages(300);

    // The outgoing record has a tab before the CR and an [en] translation; the incoming one has
    // [zh-CN]. Only the outgoing one is sent.
    const std::wstring record =
        c.incoming ? L"Late news\r{ [zh-CN] Late news }\r\n" : L"Late news\t\r{ [en] Late news }\r\n";
    if (c.delivered) {
      const std::vector<SentMessage> sent{{true, L"#alice", L"Late news\t\r{ [en] Late news }"}};
      EXPECT_EQ(SentSince(sentBefore), c.incoming ? std::vector<SentMessage>{} : sent);
      const std::wstring stored = Stored(L"alice");
      // Compares the file's tail. The min guards against a file shorter than the record: with 10
      // stored units and a 30-unit record, substr(0) compares the whole file, which then fails.
      EXPECT_EQ(stored.substr(stored.size() - std::min(stored.size(), record.size())), record);
    } else {
      EXPECT_TRUE(SentSince(sentBefore).empty());
      EXPECT_EQ(Stored(L"alice"), storedBefore);
    }
    // Neither shown nor hidden: no monitor window outside a conversation.
    EXPECT_EQ(CountProcessWindows(L"TfrmSkype_Monitor.UnicodeClass"), 0);
    if (replacement) {
      // The late answer belonged to the old window, so the new one must not show it.
      EXPECT_EQ(Display(replacement).find(L"Late news"), std::wstring::npos);
      // The conversation goes on in the new window.
      SetEngineMode("async=10 translate");
      Type(replacement, L"Next");
      PressEnter(replacement);
      // Holding only Next also proves that the late answer sent nothing.
      EXPECT_EQ(SentSince(sentBefore), (std::vector<SentMessage>{{true, L"#alice", L"Next\t\r{ [en] Next }"}}));
    }
    CloseAll();
  }
}

TEST_F(EngineFaults, ASecondAnswerToOneCallIsDropped) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const struct {
    const char* mode;
    SentMessage sent;  // a failure goes to the partner
  } cases[] = {
      {"sync twice translate", {true, L"#alice", L"Once\t\r{ [en] Once }"}},
      {"async=10 twice translate", {true, L"#alice", L"Once\t\r{ [en] Once }"}},
      {"async=10 twice fail", {false, L"alice", L"Once\r" + Hint(L"TANSLATE_TIMEOUT")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetEngineMode(c.mode);
    // Clearing the display each round keeps the find checks to this round; storedBefore does the
    // same for the file.
    monitor->mniCleanClick(monitor);
    const std::size_t storedBefore = Stored(L"alice").size();
    const std::size_t before = client.Sent().size();
    Type(monitor, L"Once");
    PressEnter(monitor);
    Receive(L"#alice", L"Only once");
    WaitForAnswers();
    PumpMessages(200);

    EXPECT_EQ(SentSince(before), std::vector<SentMessage>{c.sent});
    const std::wstring shown = Display(monitor);
    const std::wstring stored = Stored(L"alice").substr(storedBefore);
    // find equal to rfind, after the EXPECT_NE has ruled out npos, means the text occurs exactly
    // once, so no second answer was shown or stored.
    for (const std::wstring& text : {c.sent.Text, std::wstring(L"Only once\r")}) {
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_NE(shown.find(text), std::wstring::npos);
      EXPECT_EQ(shown.find(text), shown.rfind(text)) << testing::PrintToString(shown);
      EXPECT_NE(stored.find(text), std::wstring::npos);
      EXPECT_EQ(stored.find(text), stored.rfind(text)) << testing::PrintToString(stored);
    }
  }
}

TEST_F(EngineFaults, AnEngineThatNeverAnswersLeavesTheWindowWorking) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  SetEngineMode("never");
  const std::size_t before = client.Sent().size();
  Send(monitor, L"Lost");
  Receive(L"#alice", L"Unheard");
  PumpMessages(300);
  // Both directions reached the engine, though neither was answered.
  EXPECT_EQ(EngineCalls(), 2);
  // The input is emptied on sending, without waiting for an answer.
  EXPECT_EQ(monitor->edtInput->Text(), L"");
  EXPECT_TRUE(SentSince(before).empty());

  // Later calls are answered as usual, in both directions.
  SetEngineMode("async=10 translate");
  Type(monitor, L"Next");
  PressEnter(monitor);
  Receive(L"#alice", L"Heard");
  WaitForAnswers();
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Next\t\r{ [en] Next }"}}));
  EXPECT_EQ(ColorOf(monitor, L"Next\t\r{ [en] Next }"), kBlue);
  EXPECT_EQ(ColorOf(monitor, L"Heard\r{ [zh-CN] Heard }"), kGreen);

  // Stopping does not wait for the answers that never come.
  Click(frmSkype_Main->btnStop);
  // No monitor is left after stopping, although two answers are still outstanding.
  EXPECT_EQ(frmSkype_Main->Monitor(0), nullptr);
}

TEST_F(EngineFaults, AnswersFromTheEnginesThreadRunWhileTheConfirmationIsOpen) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // Turns on confirmation, so each send opens the TfrmConfirm window that the action below waits
  // for.
  Click(frmSkype_Main->chkNeedConfirm);
  const HWND display = monitor->edtReceive->Handle();
  const HWND input = monitor->edtInput->Handle();
  bool receivedWhileOpen = false, secondWaited = false;
  // While the first confirmation is open, a message arrives and the user
  // sends a second one from the same window.
  const WindowAction confirm(L"TfrmConfirm.UnicodeClass", [&](HWND first) {
    ChatClientControl(simulator.Window()).FireMessageStatus(L"#alice", L"Meanwhile", 2);
    // Polls for up to 250 × 20 ms = 5 s for the incoming translation to appear while the dialog is
    // open.
    for (int i = 0; i < 250 && !receivedWhileOpen; ++i, Sleep(20))
      receivedWhileOpen = TDialogDriver::Text(display).find(L"{ [zh-CN] Meanwhile }") != std::wstring::npos;
    for (const wchar_t ch : std::wstring(L"Second")) PostMessageW(input, WM_CHAR, ch, 1);
    PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(input, WM_KEYUP, VK_RETURN, 0xC01C0001);
    Sleep(300);  // the engine has answered it by now; its hand-over waits
    // After 300 ms the first dialog is still the only confirmation, so the second send's
    // confirmation has not opened over it.
    secondWaited = IsWindowVisible(first) && FindProcessWindow(L"TfrmConfirm.UnicodeClass") == first;
    // Clicks the first TUcBitBtn child, which lets the first message go and frees the second
    // send's confirmation.
    PostMessageW(FindWindowExW(first, nullptr, L"TUcBitBtn.UnicodeClass", nullptr), BM_CLICK, 0, 0);
    HWND second = nullptr;
    // Waits up to 5 s for a confirmation window other than the first, then clicks it as well.
    for (int i = 0; i < 250 && (!second || second == first); ++i, Sleep(20))
      second = FindProcessWindow(L"TfrmConfirm.UnicodeClass");
    if (second && second != first)
      PostMessageW(FindWindowExW(second, nullptr, L"TUcBitBtn.UnicodeClass", nullptr), BM_CLICK, 0, 0);
  });
  const std::size_t before = client.Sent().size();
  Type(monitor, L"First");
  PressEnter(monitor);
  // Both sends must reach the client within 10 s, and only after both dialogs were clicked.
  ASSERT_TRUE(PumpUntil([&] { return client.Sent().size() >= before + 2; }, 10000));
  ASSERT_TRUE(WaitForAnswers());
  EXPECT_TRUE(confirm.Done());
  EXPECT_TRUE(receivedWhileOpen);
  EXPECT_TRUE(secondWaited);
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"First\t\r{ [en] First }"},
                                                         {true, L"#alice", L"Second\t\r{ [en] Second }"}}));
  const std::wstring shown = Display(monitor);
  // Meanwhile comes first because it was shown while First still awaited confirmation.
  EXPECT_LT(shown.find(L"Meanwhile"), shown.find(L"First\t"));
  EXPECT_LT(shown.find(L"First\t"), shown.find(L"Second\t"));
  EXPECT_EQ(ColorOf(monitor, L"Meanwhile\r{ [zh-CN] Meanwhile }"), kGreen);
}

TEST_F(EngineFaults, AnswersFromTheEnginesThreadRunWhileAMessageBoxIsOpen) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  SetEngineMode("held translate");
  Send(monitor, L"Held back");
  Receive(L"#alice", L"Held too");
  const HWND display = monitor->edtReceive->Handle();
  bool shownWhileOpen = false;
  std::wstring boxText;
  {
    // The answers come while the box about the empty input is open.
    const TDialogDriver driver([&](TDialogDriver& d) {
      const HWND box = d.WaitForDialog(true);
      if (!box) return;
      boxText = TDialogDriver::Text(GetDlgItem(box, 0xFFFF));
      // The answers are released only after the box is open, so they arrive during its modal loop.
      ReleaseEngineAnswers();
      TDialogDriver::WaitFor(box, [&] {
        const std::wstring text = TDialogDriver::Text(display);
        return shownWhileOpen = text.find(L"{ [en] Held back }") != std::wstring::npos &&
                                text.find(L"{ [zh-CN] Held too }") != std::wstring::npos;
      });
      // Closes the box only after both translations appeared, or after WaitFor gives up.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    const std::size_t before = client.Sent().size();
    // The input is already empty after Send, so this click opens the box about the empty message.
    Click(monitor->btnSendMessage);
    // Checked inside the scope, while the driver is still alive: the held-back message went out
    // while the box was open.
    EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Held back\t\r{ [en] Held back }"}}));
  }
  EXPECT_EQ(boxText, Hint(L"MESSAGE_CANNOT_EMPTY"));
  EXPECT_TRUE(shownWhileOpen) << testing::PrintToString(Display(monitor));
  EXPECT_EQ(ColorOf(monitor, L"Held back\t\r{ [en] Held back }"), kBlue);
  EXPECT_EQ(ColorOf(monitor, L"Held too\r{ [zh-CN] Held too }"), kGreen);
}

TEST_F(EngineFaults, AResultLongerThanTheRecordIsTakenAsItsFirst1025Units) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  SetEngineMode("async=10 long");
  std::wstring translation(1025, L'a');
  // The letters cycle through the alphabet, so a cut or shifted copy fails to match; unit 1024 is
  // 'a' + 1024 % 26 = 'k'.
  for (std::size_t i = 0; i < translation.size(); ++i) translation[i] = static_cast<wchar_t>(L'a' + i % 26);
  const std::size_t before = client.Sent().size();
  Type(monitor, L"Tell me more");
  PressEnter(monitor);
  Receive(L"#alice", L"Much more");
  WaitForAnswers();

  // In this mode the result shows in braces with no language label.
  const std::wstring sent = L"Tell me more\t\r{ " + translation + L" }";
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", sent}}));
  const std::wstring received = L"Much more\r{ " + translation + L" }";
  EXPECT_EQ(ColorOf(monitor, sent), kBlue);
  EXPECT_EQ(ColorOf(monitor, received), kGreen);
  const std::wstring stored = Stored(L"alice");
  EXPECT_NE(stored.find(sent + L"\r\n"), std::wstring::npos);
  EXPECT_NE(stored.find(received + L"\r\n"), std::wstring::npos);
}

TEST_F(EngineFaults, AnAnswerThatCannotBeHandedOverLeavesTheWindowTakingLaterOnes) {
  for (const bool incoming : {false, true}) {
    SCOPED_TRACE(incoming ? "incoming" : "outgoing");
    TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
    ASSERT_NE(monitor, nullptr);
    SetEngineMode("held translate");
    if (incoming) Receive(L"#alice", L"Lost");
    else Send(monitor, L"Lost");
    // Memory runs out while the engine's thread hands its answer over; this
    // thread waits without processing messages, so allocates nothing.
    FailAllocationsFrom(1);
    ReleaseEngineAnswers();
    // The signed difference keeps the 5 s deadline working across a GetTickCount wrap; Sleep keeps
    // this thread from processing messages.
    for (const DWORD end = GetTickCount() + 5000; EngineAnswers() < 1 && static_cast<LONG>(GetTickCount() - end) < 0;)
      Sleep(5);
    // Allocation is restored before any assertion, so gtest's own reporting can allocate.
    FailAllocationsFrom(0);
    // The engine did answer once, even though that answer could not be handed over.
    ASSERT_EQ(EngineAnswers(), 1);

    // The next answer for that window and direction is taken over.
    SetEngineMode("async=10 translate");
    const std::size_t before = client.Sent().size();
    if (incoming) Receive(L"#alice", L"Next");
    else Send(monitor, L"Next");
    EXPECT_TRUE(WaitForAnswers());
    const std::wstring shown = incoming ? L"Next\r{ [zh-CN] Next }" : L"Next\t\r{ [en] Next }";
    EXPECT_EQ(ColorOf(monitor, shown), incoming ? kGreen : kBlue) << testing::PrintToString(Display(monitor));
    const std::vector<SentMessage> sent{{true, L"#alice", shown}};
    // An incoming message is only shown and stored, never sent.
    EXPECT_EQ(SentSince(before), incoming ? std::vector<SentMessage>{} : sent);
    CloseAll();
  }
}

}  // namespace
