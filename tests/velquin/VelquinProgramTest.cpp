// Velquin.exe as the user runs it: a copy of the program in a temporary
// program directory, driven through its windows from this process.
#include <gtest/gtest.h>

#include "MonitorDriver.h"
#include "ProgramDriver.h"

namespace {

// Window class names are matched exactly by the lookups. A mismatch makes a lookup return null,
// and the ASSERT_NE that follows it fails.
const wchar_t kMainClass[] = L"TfrmSkype_Main.UnicodeClass";
const wchar_t kComboClass[] = L"TUcComboBox.UnicodeClass";
const wchar_t kRichEditClass[] = L"TUcRichEdit.UnicodeClass";

// A message text of the Chinese interface, which a first start shows.
std::wstring HintText(const wchar_t* key) {
  // 256 characters include the terminator, so a longer hint comes back cut. A key that is not in
  // the file gives the empty default, which the failure test asserts against.
  wchar_t text[256] = {};
  GetPrivateProfileStringW(L"Hint", key, L"", text, 256, (ProgramFolder() + L"CHS.ini").c_str());
  return text;
}

// A monitor window's rich edit: its display (read-only) or its input box.
HWND RichEditOf(HWND monitor, bool input) {
  return ChildWindow(monitor, kRichEditClass, [&](HWND edit) {
    // Chooses by the read-only style bit. With input true, the edit without ES_READONLY matches;
    // with false, the one that has it. Comparing the two bools covers both cases in one
    // expression.
    return ((GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) == 0) == input;
  });
}

// Starts translation from the main window and returns the monitor window
// laid over the conversation, or null.
HWND StartTranslation(HWND main, HWND conversation, const std::wstring& name) {
  // Posted rather than sent, so this thread is not blocked while the click handler runs and opens
  // the monitor window.
  PostMessageW(ChildWindow(main, L"TUcBitBtn.UnicodeClass", L"启动翻译"), BM_CLICK, 0, 0);
  HWND monitor = nullptr;
  WaitFor([&] {
    // The assignment inside the predicate keeps the handle found. If WaitFor gives up, the handle
    // stays null.
    return (monitor = FindWindowExW(conversation, nullptr, L"TfrmSkype_Monitor.UnicodeClass", name.c_str())) != nullptr;
  });
  return monitor;
}

// Types the text into the input box and presses Enter.
void TypeAndEnter(HWND input, const std::wstring& text) {
  // Each character goes in as its own posted WM_CHAR, so the box receives all of them, in order,
  // before the Enter posted after them.
  for (const wchar_t c : text) PostMessageW(input, WM_CHAR, c, 1);
  // Both lParam values carry scan code 0x1C and repeat count 1. The key-up value also sets the
  // previous-state and transition bits, as a real key release does.
  PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(input, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

TEST(VelquinProgram, ExitStoresTheLanguageChoicesForTheNextStart) {
  VelquinProgram program;
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  // The send box holds the first language by default, the receive box the third.
  const HWND sendBox = ChildWindow(main, kComboClass, [](HWND box) { return SendMessageW(box, CB_GETCURSEL, 0, 0) == 0; });
  ASSERT_NE(sendBox, nullptr);
  // The stored configuration must then contain SendIndex=5.
  SendMessageW(sendBox, CB_SETCURSEL, 5, 0);
  const HWND exitButton = ChildWindow(main, L"TUcBitBtn.UnicodeClass", L"退       出");
  ASSERT_NE(exitButton, nullptr);
  PostMessageW(exitButton, BM_CLICK, 0, 0);
  // The exit code 0 is required before the configuration is read, so the check sees what the
  // program wrote as it ended.
  ASSERT_EQ(program.WaitForExit(), 0);
  EXPECT_NE(program.Config().find("SendIndex=5"), std::string::npos) << program.Config();
}

TEST(VelquinProgram, EndsWithTheSessionAndSavesItsConfiguration) {
  VelquinProgram program;
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  DWORD_PTR answer = 0;
  // Sent with a timeout, so a hung program fails the test instead of blocking it. A reply of 1
  // means the program agrees to end the session.
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, &answer);
  EXPECT_EQ(answer, 1u);
  ASSERT_EQ(program.WaitForExit(), 0);
  EXPECT_NE(program.Config().find("[Option]"), std::string::npos);
}

TEST(VelquinProgram, ABrokenConfigurationIsReportedAndEndsTheProgram) {
  VelquinProgram program;
  // Written before Start, so the program meets the broken TransMothed value the first time it
  // reads its configuration.
  WriteFileBytes(program.Path() + L"ConfigEN.ini", "[Option]\r\nTransMothed=XYZ\r\n");
  program.Start();
  // #32770 is the window class that message boxes use.
  const HWND box = program.WaitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowTextOf(box), L"Information");
  EXPECT_EQ(WindowTextOf(GetDlgItem(box, 0xFFFF)), L"Error: not a Hex String");
  // Posting IDOK closes the box as its OK button would. After that, the program must still end
  // with code 0.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(VelquinProgram, StoresHistoryInAProgramDirectoryOutsideTheSystemCodePage) {
  ChatClientSimulator simulator([](ChatClientControl& client) {
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
  });
  const HWND conversation = simulator.Control().OpenConversation({ConversationKind::Conversation, L"Alice"});
  VelquinProgram program(L"Velquin.exe", {}, L"\x8BD1\x8005 \x0439");
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  const HWND monitor = StartTranslation(main, conversation, L"Alice");
  ASSERT_NE(monitor, nullptr);
  const HWND input = RichEditOf(monitor, true);
  ASSERT_NE(input, nullptr);
  TypeAndEnter(input, L"Hi");

  // Either the record is stored, or the program reports why not.
  const std::wstring record = L"Hi\t\r{";
  EXPECT_NE(program.StoredHistory(L"alice", {record}).find(record), std::wstring::npos);
  // Any open message box fails this check, so an error report counts as a failure as well.
  EXPECT_EQ(program.Window(L"#32770"), nullptr);
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, nullptr);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(VelquinProgram, WithoutTheEnginesEntryPointEveryTranslationFailsAndTheMessagesStillGoShowAndAreStored) {
  const std::wstring failed = HintText(L"TANSLATE_TIMEOUT");
  ASSERT_FALSE(failed.empty());
  // The shown record of a failed outgoing translation: the I_SAY hint, CR, the text, CR and the
  // failure hint.
  const std::wstring sentFailed = HintText(L"I_SAY") + L"\rHello\r" + failed;
  // A shown incoming line starts with a space, the partner's handle and the SAY_WORD hint, and
  // ends with the failure hint.
  const std::wstring receivedFailed = L" alice " + HintText(L"SAY_WORD") + L"\rLong time no see\r" + failed;
  const struct {
    const wchar_t* engine;  // what lies beside the program as "Ostrelle.dll"
    SentMessage sent;
    std::wstring sentRecord;
  } cases[] = {
      {nullptr, {false, L"alice", L"Hello\r" + failed}, sentFailed},
      // Without the receiving entry point only that direction fails.
      {L"OstrelleNoReceive.dll", {true, L"#alice", L"Hello\t\r{ [en] Hello }"},
       HintText(L"I_SAY") + L"\rHello\t\r{ [en] Hello }"},
  };
  // Each case gets its own simulator, conversation and program copy, so nothing carries over from
  // one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine ? "an engine without ReceiveTranslate" : "no engine");
    ChatClientSimulator simulator([](ChatClientControl& client) {
      client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
    });
    ChatClientControl& client = simulator.Control();
    const HWND conversation = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
    VelquinProgram program;
    const std::wstring engine = program.Path() + L"Ostrelle.dll";
    ASSERT_TRUE(DeleteFileW(engine.c_str()));
    if (c.engine) {
      // The bFailIfExists argument is TRUE, which is why the copied engine had to be deleted
      // first.
      ASSERT_TRUE(CopyFileW((ProgramFolder() + c.engine).c_str(), engine.c_str(), TRUE));
    }
    program.Start();
    const HWND main = program.WaitForWindow(kMainClass);
    ASSERT_NE(main, nullptr);
    const HWND monitor = StartTranslation(main, conversation, L"Alice");
    ASSERT_NE(monitor, nullptr);
    const HWND input = RichEditOf(monitor, true), display = RichEditOf(monitor, false);
    ASSERT_TRUE(input && display);

    TypeAndEnter(input, L"Hello");
    // The incoming message is fired only after the client has recorded a sent message, so the two
    // directions are exercised in turn.
    EXPECT_TRUE(WaitFor([&] { return !client.Sent().empty(); }));
    client.FireMessageStatus(L"#alice", L"Long time no see", 2);
    std::wstring shown;
    EXPECT_TRUE(WaitFor([&] {
      shown = WindowTextOf(display);
      // Line feeds are removed, so the display's text can be compared with expectations built from
      // lone CRs.
      std::erase(shown, L'\n');
      return shown.find(receivedFailed) != std::wstring::npos;
    })) << testing::PrintToString(shown);

    // Exactly one message reaches the client, and it must equal the case's expected one.
    EXPECT_EQ(client.Sent(), std::vector<SentMessage>{c.sent});
    EXPECT_NE(shown.find(c.sentRecord), std::wstring::npos) << testing::PrintToString(shown);
    // In both cases the input box is empty after Enter.
    EXPECT_EQ(WindowTextOf(input), L"");
    // Stored history lines end in CR LF, unlike the lone CRs of the display.
    const std::wstring sentLine = c.sentRecord + L"\r\n", receivedLine = receivedFailed + L"\r\n";
    const std::wstring text = program.StoredHistory(L"alice", {sentLine, receivedLine});
    EXPECT_NE(text.find(sentLine), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(receivedLine), std::wstring::npos);
    // Nothing said about the engine itself.
    EXPECT_EQ(program.Window(L"#32770"), nullptr);
    // Ends the program through the session message, so its exit code can be checked before the
    // next case starts.
    SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, nullptr);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
}

}  // namespace
