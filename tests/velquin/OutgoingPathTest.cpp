/*
 * Tests of a monitor window's outgoing path: text typed or put into the input box and sent with
 * Enter or the send button goes through the test engine to the simulated chat client, into blue
 * lines of the display and into a day file. Each case opens a monitor over a simulated
 * conversation and drives it with MonitorTest's helpers. It then compares the engine's logged
 * calls, client.Sent() beyond a count taken beforehand, the display's text and colours, and the
 * day file as UTF-16. The cases cover the 8-bit platform, the confirmation dialog handled through
 * WindowAction, failing translations, the client's two window layouts and a day file held open.
 */
#include <gtest/gtest.h>

#include "ClassesWin.h"
#include "EightBitPlatform.h"
#include "MonitorDriver.h"
#include "Screenshot.h"
#include "SpeechServer.h"

namespace {

// ColorOf returns this only when the whole searched range has it.
constexpr COLORREF kBlue = RGB(0, 0, 255);

class OutgoingPath : public MonitorTest {
 protected:
  // The text put into the input box whole, then sent with the send button.
  void SendWithButton(TfrmSkype_Monitor* monitor, const std::wstring& text) {
    // Put in whole, so no key handler sees the text and its line breaks go in as they are, unlike
    // typing.
    monitor->edtInput->Lines()->SetText(text);
    Click(monitor->btnSendMessage);
    // Lets the engine's answers be handled before the caller checks what was sent.
    WaitForAnswers();
  }
};

TEST_F(OutgoingPath, EnterSendsTheTrimmedInputAndShowsAndStoresItInBlue) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // Counting first lets SentSince ignore what earlier steps sent.
  const std::size_t before = client.Sent().size();
  Type(monitor, L"  Hello  ");
  // Enter in the middle of the text sends it whole, without a break.
  SendMessageW(monitor->edtInput->Handle(), EM_SETSEL, 4, 4);
  PressEnter(monitor);

  ASSERT_EQ(EngineCalls(), 1);
  const OstrelleCall call = EngineCall(0);
  EXPECT_STREQ(call.EntryPoint, "SendTranslate");
  EXPECT_EQ(std::wstring(call.Text), L"Hello");
  EXPECT_STREQ(call.FromCode, "zh-CN");
  EXPECT_STREQ(call.ToCode, "en");
  EXPECT_EQ(call.TimeOut, 15);

  // Source, then tab and CR, then the translation in braces, tagged with its target code.
  const std::wstring body = L"Hello\t\r{ [en] Hello }";
  // Throughout these cases the first field is true where the target is a chat id such as #alice
  // and false where it is a user handle.
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", body}}));
  EXPECT_EQ(monitor->edtInput->Text(), L"");
  // The display puts the I_SAY hint and a CR before the body.
  const std::wstring shown = Hint(L"I_SAY") + L"\r" + body;
  EXPECT_EQ(ColorOf(monitor, shown), kBlue) << testing::PrintToString(Display(monitor));

  SaveWindowScreenshot(monitor->FSkypeWnd, "monitor-sent-message");

  const std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
  EXPECT_EQ(stored.rfind(L"\xFEFF" + Today() + L" ", 0), 0u) << testing::PrintToString(stored);
  // The file ends records with CRLF while the display uses lone CRs, so the last shown.size() + 2
  // units are compared.
  EXPECT_EQ(stored.substr(stored.size() - shown.size() - 2), shown + L"\r\n");
}

// Off the Unicode platform the monitor's boxes are 8-bit windows and the
// wide messages do nothing. Each line goes in at the end of the display.
TEST_F(OutgoingPath, OffTheUnicodePlatformTheSentMessagesShowInBlueAndTheInputIsCleared) {
  // Alive for the whole case; the monitor is made under it, so its boxes are 8-bit windows.
  const TEightBitPlatform platform;
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  ASSERT_FALSE(IsWindowUnicode(monitor->edtReceive->Handle()));
  ASSERT_FALSE(IsWindowUnicode(monitor->edtInput->Handle()));
  const std::vector<std::wstring> messages{L"Hello", L"Caf\xE9 again"};
  {
    // Scoped to the typing and sending, so the wide reads below still work.
    const TWideMessagesFail wide;
    ASSERT_TRUE(wide.Installed());
    for (const std::wstring& message : messages) {
      Type(monitor, message);
      PressEnter(monitor);
      EXPECT_EQ(monitor->edtInput->Text(), L"") << testing::PrintToString(message);
    }
  }
  // The 8-bit text as the system code page holds it.
  const std::wstring said = AnsiStringToWide(WideStringToAnsi(Hint(L"I_SAY")));
  std::size_t from = 0;
  for (const std::wstring& message : messages) {
    const std::wstring shown = said + L"\r" + message + L"\t\r{ [en] " + message + L" }\r";
    const std::size_t at = Display(monitor).find(shown, from);
    ASSERT_NE(at, std::wstring::npos) << testing::PrintToString(Display(monitor));
    EXPECT_EQ(ColorOf(monitor, shown), kBlue) << testing::PrintToString(message);
    // from moves past each match, so the second message must come after the first.
    from = at + shown.size();
  }
  // Nothing follows the last message.
  EXPECT_EQ(from, Display(monitor).size());
  // Runs before the platform object goes at the end of the scope, so the windows made on it are
  // freed first.
  CloseAll();
}

// Records the characters that reach the input box's key handler.
class KeyPressSpy : public TObject {
 public:
  explicit KeyPressSpy(TfrmSkype_Monitor* monitor) : monitor(monitor) {}
  TfrmSkype_Monitor* monitor;
  std::vector<int> keys;
  // Records the key and hands it on to the monitor's own handler, so sending still happens.
  void KeyPress(TObject* sender, char& key) {
    // Through unsigned char, so characters above 127 are recorded as 128 to 255, not as negatives.
    keys.push_back(static_cast<unsigned char>(key));
    monitor->edtInputKeyPress(sender, key);
  }
};

TEST_F(OutgoingPath, EnterReachesTheKeyHandlerAndSendsWhileCtrlEnterBreaksTheLine) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->edtInput->WantReturns());
  KeyPressSpy spy(monitor);
  // The spy replaces the box's handler and forwards to it; spy outlives every key pressed below.
  monitor->edtInput->OnKeyPress = MakeEvent<&KeyPressSpy::KeyPress>(&spy);
  const struct {
    UINT modifier;
    int character;
    bool sent;
  } cases[] = {{0, 13, true}, {VK_SHIFT, 13, true}, {VK_CONTROL, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifier);
    // Each case starts from an empty box.
    monitor->edtInput->Lines()->Clear();
    Type(monitor, L"Hi");
    // Cleared after typing, so only the key from PressEnter is compared.
    spy.keys.clear();
    const std::size_t before = client.Sent().size();
    PressEnter(monitor, c.modifier);
    EXPECT_EQ(spy.keys, std::vector<int>{c.character});
    if (c.sent) {
      EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Hi\t\r{ [en] Hi }"}}));
      EXPECT_EQ(monitor->edtInput->Text(), L"");
    } else {
      EXPECT_TRUE(SentSince(before).empty());
      // The break goes into the box as CRLF.
      EXPECT_EQ(monitor->edtInput->Text(), L"Hi\r\n");
    }
  }
}

TEST_F(OutgoingPath, CharactersFromTheInputMethodAreTypedAndSentWide) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // A composed character comes as WM_IME_CHAR and reaches the box as one
  // wide character, whatever the system code page.
  const HWND edit = monitor->edtInput->Handle();
  // SendMessageW hands each unit over at once rather than through the queue; the pump lets
  // anything they posted run.
  for (const wchar_t c : std::wstring(L"中文")) SendMessageW(edit, WM_IME_CHAR, c, 1);
  PumpMessages(50);
  EXPECT_EQ(monitor->edtInput->Text(), L"中文");
  PressEnter(monitor);
  ASSERT_EQ(EngineCalls(), 1);
  EXPECT_EQ(std::wstring(EngineCall(0).Text), L"中文");
}

TEST_F(OutgoingPath, RefusesEmptyAndOverlongInputWithAMessage) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // Trimming comes before the length test: 256 x's are refused, while 255 x's with two spaces
  // before and CRLF after are sent as the 255 x's.
  const struct {
    std::wstring input;
    const wchar_t* refusal;  // null: sent
  } cases[] = {
      {L"", L"MESSAGE_CANNOT_EMPTY"},  // Enter adds no line break either
      {L" \t\r\n  \r\n", L"MESSAGE_CANNOT_EMPTY"},
      {std::wstring(256, L'x'), L"CONTENT_OVER_LENGTH"},
      {L"  " + std::wstring(255, L'x') + L"\r\n", nullptr},
  };
  // The engine calls expected so far; only the accepted case adds one.
  int calls = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size());
    monitor->edtInput->Lines()->SetText(c.input);
    // Read back from the box, so refused cases can show it is left as it was.
    const std::wstring typed = monitor->edtInput->Text();
    // Made before Enter is pressed, so a box raised during PressEnter is caught.
    BoxWatcher boxes;
    PressEnter(monitor);
    // A refusal is waited for up to 5 s; the accepted case waits 300 ms to be sure no box comes.
    const std::vector<BoxWatcher::Box> shown = boxes.Wait(c.refusal ? 5000 : 300);
    if (!c.refusal) {
      EXPECT_TRUE(shown.empty());
      ASSERT_EQ(EngineCalls(), ++calls);
      EXPECT_EQ(std::wstring(EngineCall(calls - 1).Text), std::wstring(255, L'x'));
      EXPECT_EQ(monitor->edtInput->Text(), L"");
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, Hint(L"HINT_CAPTION"));
    EXPECT_EQ(shown[0].Text, Hint(c.refusal));
    // The box is owned by the monitor window.
    EXPECT_EQ(shown[0].Owner, monitor->Handle());
    EXPECT_EQ(EngineCalls(), calls);
    // A refused input stays in the box as it was.
    EXPECT_EQ(monitor->edtInput->Text(), typed);
  }
}

TEST_F(OutgoingPath, ComposesTheSentMessageInTheWindowsSendMethod) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // Both forms of a two-line source: each source line ends in tab and CR, then each translated
  // line in braces, only the first tagged with [en].
  const std::wstring bothForms = L"Line one\t\rLine two\t\r{ [en] Line one }\r{ Line two }";
  const struct {
    bool translationOnly;
    bool saveHistory;
    std::wstring sent;
    std::wstring shown;
  } cases[] = {
      // The record holds source and translation, and the display shows it.
      {true, true, L"[en] Line one\rLine two", bothForms},
      {true, false, L"[en] Line one\rLine two", L"[en] Line one\rLine two"},
      {false, false, bothForms, bothForms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sent));
    // translationOnly picks the single method, else the double one.
    if (c.translationOnly) monitor->mniSingleClick(monitor);
    else monitor->mniDoubleClick(monitor);
    // Clicked only when the box differs from the wanted state, since each click toggles it.
    if (frmSkype_Main->chkSaveHistory->Checked() != c.saveHistory) Click(frmSkype_Main->chkSaveHistory);
    // Cleared so that ColorOf finds this case's line, not one from an earlier case with the same
    // text.
    monitor->mniCleanClick(monitor);
    const std::size_t before = client.Sent().size();
    // Read before sending, so a case without history can show the file is unchanged.
    const std::wstring storedBefore = ReadUtf16(HistoryFile(L"alice"));

    SendWithButton(monitor, L"Line one\r\nLine two");
    EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", c.sent}}));
    EXPECT_EQ(ColorOf(monitor, Hint(L"I_SAY") + L"\r" + c.shown), kBlue) << testing::PrintToString(Display(monitor));
    const std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
    // Even when only the translation is sent, the record holds both forms.
    if (c.saveHistory) EXPECT_EQ(stored.substr(stored.size() - bothForms.size() - 2), bothForms + L"\r\n");
    else EXPECT_EQ(stored, storedBefore);
  }
}

TEST_F(OutgoingPath, ChoosesTheTargetByTheClientsWindowGeneration) {
  const ChatInfo dialog{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}};
  const ChatInfo group{L"#group", L"Group 讨论", L"", {kMe, kAlice, kBob, kCarol}};
  const std::wstring body = L"Hi\t\r{ [en] Hi }";
  const struct {
    const wchar_t* version;
    std::vector<ChatInfo> chats;
    ConversationKind kind;
    const wchar_t* title;
    std::vector<SentMessage> sent;
    const wchar_t* partner;  // whose history gets the record
  } cases[] = {
      // Older layout: to the partner's handle (a friend's full name here),
      // else into the first chat named in the caption.
      {L"3.8.0.188", {dialog, group}, ConversationKind::MultiChat, L"Alice Liddell (在线)", {{false, L"alice", body}}, L"alice"},
      {L"3.8.0.188", {dialog, group}, ConversationKind::MultiChat, L"Group 讨论 (3)", {{true, L"#group", body}}, L""},
      // Newer layout: the only chat, else every chat whose other members
      // the caption names once each.
      {L"4.2.0.169", {dialog}, ConversationKind::Conversation, L"Whoever", {{true, L"#alice", body}}, L""},
      {L"4.2.0.169", {dialog, group}, ConversationKind::Conversation, L"Alice Liddell, bob.smith, Carol King",
       {{true, L"#group", body}}, L""},
      {L"4.2.0.169", {dialog, group}, ConversationKind::Conversation, L"Nobody", {}, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
    // Set before the conversation opens, so the monitor sees this layout from the start.
    client.SetVersion(c.version);
    client.SetChats(c.chats);
    TfrmSkype_Monitor* const monitor = OpenMonitor(c.title, c.kind);
    ASSERT_NE(monitor, nullptr);
    const std::size_t before = client.Sent().size();
    Type(monitor, L"Hi");
    PressEnter(monitor);
    EXPECT_EQ(SentSince(before), c.sent);
    // Shown and stored also when nothing was sent.
    EXPECT_EQ(ColorOf(monitor, Hint(L"I_SAY") + L"\r" + body), kBlue);
    // A record with no partner goes into the History folder itself, named by the day.
    const std::wstring stored = ReadUtf16(std::wstring(c.partner).empty() ? ProgramFolder() + L"History\\" + Today() + L".dat"
                                                                          : HistoryFile(c.partner));
    // Longer than the record alone: the file starts with other text before it.
    EXPECT_GT(stored.size(), body.size() + 2);
    EXPECT_EQ(stored.substr(stored.size() - body.size() - 2), body + L"\r\n");
    // Closed each round, so the next version starts with a fresh main window and conversation.
    CloseAll();
  }
}

TEST_F(OutgoingPath, GoesToThePartnerOfTheConversationsVeryNameBeforeOneWhoseNameBeginsWithIt) {
  // "Bobby" comes first in both of the client's lists.
  const ChatUser bobby{L"bobby", L"Bobby Brown", L""};
  const std::wstring body = L"Hi\t\r{ [en] Hi }";
  const struct {
    const wchar_t* version;
    ConversationKind kind;
    const wchar_t* title;
    bool fails;
    bool sent;  // whether it goes to the partner
  } cases[] = {
      // Older layout: to the partner's handle.
      {L"3.8.0.188", ConversationKind::MultiChat, L"Bob (online)", false, true},
      // Newer layout: no chat's members match the caption, yet the partner's
      // history gets the record, and a failure goes to the partner.
      {L"4.2.0.169", ConversationKind::Conversation, L"Bob", false, false},
      {L"4.2.0.169", ConversationKind::Conversation, L"Bob", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.title) + (c.fails ? L" failed" : L" translated")));
    client.SetVersion(c.version);
    // bobby comes first in both lists, so a match on the beginning of "Bob" would find him first.
    client.SetChats({{L"#bobby", L"Bobby", L"bobby", {kMe, bobby}}, {L"#bob", L"Bob", L"bob.smith", {kMe, kBob}}});
    client.SetFriends({bobby, kBob});
    TfrmSkype_Monitor* const monitor = OpenMonitor(c.title, c.kind);
    ASSERT_NE(monitor, nullptr);
    // Set after the monitor is open; the failing mode makes the send fall back to the source and
    // the TANSLATE_TIMEOUT hint.
    SetEngineMode(c.fails ? "async=10 fail" : "async=10 translate");
    const std::size_t before = client.Sent().size();
    Type(monitor, L"Hi");
    PressEnter(monitor);
    // A failure sends the source, a CR and the timeout hint instead of both forms.
    const std::wstring message = c.fails ? L"Hi\r" + Hint(L"TANSLATE_TIMEOUT") : body;
    const std::vector<SentMessage> toBob{{false, L"bob.smith", message}};
    // In the translated newer-layout case nothing is sent, yet the record below still goes into
    // bob.smith's file.
    EXPECT_EQ(SentSince(before), c.sent ? toBob : std::vector<SentMessage>{});
    const std::wstring record = Hint(L"I_SAY") + L"\r" + message + L"\r\n";
    const std::wstring stored = ReadUtf16(HistoryFile(L"bob.smith"));
    ASSERT_GE(stored.size(), record.size());
    EXPECT_EQ(stored.substr(stored.size() - record.size()), record);
    // No folder is ever made for bobby.
    EXPECT_EQ(GetFileAttributesW((ProgramFolder() + L"History\\bobby").c_str()), INVALID_FILE_ATTRIBUTES);
    CloseAll();
  }
}

TEST_F(OutgoingPath, AFailedTranslationSendsTheSourceWithTheFailureTextToThePartner) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  SetEngineMode("async=10 fail");
  const std::size_t before = client.Sent().size();
  SendWithButton(monitor, L"Hello\r\nthere");

  // The source keeps the line break it came with.
  const std::wstring failed = L"Hello\r\nthere\r" + Hint(L"TANSLATE_TIMEOUT");
  // Sent to the handle alice, not to the chat #alice that a translated message in this
  // conversation goes to.
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{false, L"alice", failed}}));
  // The display breaks after the first line of the source.
  EXPECT_NE(Display(monitor).find(Hint(L"I_SAY") + L"\rHello\r"), std::wstring::npos);
  EXPECT_EQ(ColorOf(monitor, Hint(L"TANSLATE_TIMEOUT")), kBlue);
  const std::wstring record = Hint(L"I_SAY") + L"\r" + failed + L"\r\n";
  std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
  EXPECT_EQ(stored.substr(stored.size() - record.size()), record);

  // When even that cannot be sent, nothing is shown or stored.
  client.SetFailure(ChatFailure::Send, L"offline");
  const std::wstring shown = Display(monitor);
  SendWithButton(monitor, L"Again");
  EXPECT_EQ(Display(monitor), shown);
  EXPECT_EQ(ReadUtf16(HistoryFile(L"alice")), stored);
  // Reset so the failure does not reach later steps.
  client.SetFailure(ChatFailure::Send, L"");
}

TEST_F(OutgoingPath, AFailedTranslationWithoutAPartnerGoesWhereItsTranslationWould) {
  const ChatInfo dialog{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}};
  const ChatInfo group{L"#group", L"Group 讨论", L"", {kMe, kAlice, kBob, kCarol}};
  const struct {
    const wchar_t* version;
    ConversationKind kind;
    const wchar_t* title;
  } cases[] = {
      {L"3.8.0.188", ConversationKind::MultiChat, L"Group 讨论 (3)"},  // the chat named in the caption
      {L"4.2.0.169", ConversationKind::Conversation, L"Alice Liddell, bob.smith, Carol King"},  // the members
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
    client.SetVersion(c.version);
    client.SetChats({dialog, group});
    TfrmSkype_Monitor* const monitor = OpenMonitor(c.title, c.kind);
    ASSERT_NE(monitor, nullptr);
    SetEngineMode("async=10 fail");
    const std::size_t before = client.Sent().size();
    SendWithButton(monitor, L"Hello");

    const std::wstring failed = L"Hello\r" + Hint(L"TANSLATE_TIMEOUT");
    // In both layouts the failure goes to #group, the target its translation would have had.
    EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#group", failed}}));
    const std::wstring record = Hint(L"I_SAY") + L"\r" + failed;
    EXPECT_EQ(ColorOf(monitor, record), kBlue) << testing::PrintToString(Display(monitor));
    // Without a partner, the day file lies in the history folder itself.
    const std::wstring stored = ReadUtf16(ProgramFolder() + L"History\\" + Today() + L".dat");
    ASSERT_GE(stored.size(), record.size() + 2);
    EXPECT_EQ(stored.substr(stored.size() - record.size() - 2), record + L"\r\n");
    CloseAll();
  }
}

TEST_F(OutgoingPath, AConfirmedMessageGoesToThePartnerOfTheConversationAsItIsThen) {
  client.SetVersion(L"3.8.0.188");
  // The older layout, with the partner found by the friend's full name in the caption.
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice Liddell (在线)", ConversationKind::MultiChat);
  ASSERT_NE(monitor, nullptr);
  const HWND conversation = monitor->FSkypeWnd;
  // Confirmation on, so the send opens the dialog.
  Click(frmSkype_Main->chkNeedConfirm);
  // Renamed while the dialog is open: the tracking loop follows.
  const WindowAction confirm(L"TfrmConfirm.UnicodeClass", [&](HWND dialog) {
    // Synchronize runs the rename on the main thread, which keeps pumping while the dialog is
    // modal.
    TThread::Synchronize([&] { client.RenameConversation(conversation, L"Bob (在线)"); });
    std::wstring caption;
    // Waits up to 200 times 20 ms, 4 s, for the monitor's caption to follow the rename before the
    // button is clicked.
    for (int i = 0; i < 200 && caption != L"Bob"; ++i, Sleep(20))
      TThread::Synchronize([&] { caption = monitor->Caption(); });
    // The first TUcBitBtn child of the dialog is clicked.
    PostMessageW(FindWindowExW(dialog, nullptr, L"TUcBitBtn.UnicodeClass", nullptr), BM_CLICK, 0, 0);
  });
  const std::size_t before = client.Sent().size();
  Type(monitor, L"Hello");
  PressEnter(monitor);
  // PressEnter returns only after the dialog has been handled.
  ASSERT_TRUE(confirm.Done());
  EXPECT_EQ(monitor->Caption(), L"Bob");
  // Sent to bob.smith, whom the caption names now.
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{false, L"bob.smith", L"Hello\t\r{ [en] Hello }"}}));
  EXPECT_FALSE(ReadUtf16(HistoryFile(L"bob.smith")).empty());
}

TEST_F(OutgoingPath, TheConfirmationDialogSendsTheEditedTextHoweverItCloses) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  Click(frmSkype_Main->chkNeedConfirm);
  // Single method, so the dialog proposes the translation alone.
  monitor->mniSingleClick(monitor);
  const struct {
    std::wstring edited;
    bool withOk;  // else the close box
    std::wstring sent;
  } cases[] = {
      {L"Edited\r\nin two lines", false, L"Edited\rin two lines"},
      {std::wstring(2000, L'y'), true, std::wstring(1025, L'y')},
  };
  // A CRLF in the edited text is sent as a lone CR; an edit of 2000 y's is sent as 1025.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withOk);
    std::wstring caption, proposed;
    // Made anew for each case inside the loop, and joined when the round ends.
    WindowAction confirm(L"TfrmConfirm.UnicodeClass", [&](HWND dialog) {
      wchar_t text[64] = {};
      GetWindowTextW(dialog, text, 64);
      caption = text;
      const HWND edit = FindWindowExW(dialog, nullptr, L"TUcRichEdit.UnicodeClass", nullptr);
      // The proposal is read into 64 characters, enough for "[en] Hello".
      GetWindowTextW(edit, text, 64);
      proposed = text;
      // Replaces the proposal before the dialog is closed.
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.edited.c_str()));
      if (c.withOk) PostMessageW(FindWindowExW(dialog, nullptr, L"TUcBitBtn.UnicodeClass", nullptr), BM_CLICK, 0, 0);
      else PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    const std::size_t before = client.Sent().size();
    Type(monitor, L"Hello");
    PressEnter(monitor);
    // The send can come after PressEnter returns, so the wait is on the client's log.
    ASSERT_TRUE(PumpUntil([&] { return client.Sent().size() > before; }, 5000));
    EXPECT_EQ(caption, L"确认翻译内容");
    EXPECT_EQ(proposed, L"[en] Hello");
    EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", c.sent}}));
    // However it closed, no dialog stays open.
    EXPECT_EQ(FindProcessWindow(L"TfrmConfirm.UnicodeClass"), nullptr);
  }
}

TEST_F(OutgoingPath, TheConfirmationDialogSpeaksTheInterfaceLanguage) {
  const ProgramFileGuard config(L"ConfigEN.ini");
  // Picks the interface language whose captions are checked below.
  config.Write("[Option]\r\nLangIndex=1\r\n");
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->btnSendLang->Caption(), L"Send lang.");
  Click(frmSkype_Main->chkNeedConfirm);
  std::wstring caption, ok;
  const WindowAction confirm(L"TfrmConfirm.UnicodeClass", [&](HWND dialog) {
    // Gives the dialog a moment to set its captions before they are read.
    Sleep(100);
    wchar_t text[64] = {};
    GetWindowTextW(dialog, text, 64);
    caption = text;
    const HWND button = FindWindowExW(dialog, nullptr, L"TUcBitBtn.UnicodeClass", nullptr);
    GetWindowTextW(button, text, 64);
    ok = text;
    PostMessageW(button, BM_CLICK, 0, 0);
  });
  const std::size_t before = client.Sent().size();
  Type(monitor, L"Hello");
  PressEnter(monitor);
  ASSERT_TRUE(PumpUntil([&] { return client.Sent().size() > before; }, 5000));
  EXPECT_EQ(caption, L"Confirm translation");
  EXPECT_EQ(ok, L"OK");
  EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Hello\t\r{ [en] Hello }"}}));
}

TEST_F(OutgoingPath, AWindowFreedWhileItsConfirmationIsOpenSendsNothing) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  Click(frmSkype_Main->chkNeedConfirm);
  SetEngineMode("async=20 translate");
  // Translation stopped from the main window while the dialog is open.
  WindowAction confirm(L"TfrmConfirm.UnicodeClass", [&](HWND dialog) {
    // The stop runs on the main thread while the dialog is open, which frees the monitor before
    // the dialog closes.
    TThread::Synchronize([] { Click(frmSkype_Main->btnStop); });
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  const std::size_t before = client.Sent().size();
  Type(monitor, L"Hello");
  PressEnter(monitor);
  // Done alone is not enough: the dialog's window must be gone too.
  ASSERT_TRUE(PumpUntil([&] { return confirm.Done() && !FindProcessWindow(L"TfrmConfirm.UnicodeClass"); }, 5000));
  PumpMessages(200);
  // The stop freed the only monitor.
  EXPECT_EQ(frmSkype_Main->Monitor(0), nullptr);
  EXPECT_TRUE(SentSince(before).empty());
}

TEST_F(OutgoingPath, ReadsTheTranslationAloudInTheReceiveLanguage) {
  SpeechServer server;
  TfrmSkype_Monitor* const monitor = OpenSpeakingMonitor(L"Alice", server);
  ASSERT_NE(monitor, nullptr);
  Type(monitor, L"Hello");
  PressEnter(monitor);
  const std::string spoken = FirstSpeechRequest(server);
  // The URL-encoded "[en] Hello" with tl=en: the translation is spoken, not the source.
  EXPECT_NE(spoken.find("q=%5Ben%5D+Hello&tl=en&"), std::string::npos) << spoken;
}

TEST_F(OutgoingPath, AHistoryFileHeldByTheViewerReportsTheErrorAndTheMessageStillShows) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // The folders are made first, because the file is created before the monitor writes to it.
  CreateDirectoryW((ProgramFolder() + L"History").c_str(), nullptr);
  CreateDirectoryW((ProgramFolder() + L"History\\alice").c_str(), nullptr);
  const std::wstring file = HistoryFile(L"alice");
  WriteFileBytes(file, "");
  // Opened for reading with writers denied, as the viewer opens it.
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Made before Enter is pressed, so the error box raised during the send is caught.
  BoxWatcher boxes;
  Type(monitor, L"Hello");
  PressEnter(monitor);
  const std::vector<BoxWatcher::Box> shown = boxes.Wait();
  // Closed only after the box has been collected, so the write had to fail.
  CloseHandle(held);
  ASSERT_EQ(shown.size(), 1u);
  // The box text starts with the failing path in quotes.
  EXPECT_EQ(shown[0].Text.rfind(L"Cannot open file \"" + file + L"\". ", 0), 0u) << testing::PrintToString(shown[0].Text);
  EXPECT_EQ(ColorOf(monitor, Hint(L"I_SAY") + L"\rHello\t\r{ [en] Hello }"), kBlue);
  // The file stays empty: nothing was written while it was held.
  EXPECT_EQ(ReadFileBytes(file), "");
}

}  // namespace
