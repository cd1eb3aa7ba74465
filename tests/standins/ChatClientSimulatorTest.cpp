/*
 * Checks the chat-client simulator from outside, through the windows it opens and the requests it
 * answers. Conversations of each kind get the client's class names, titles and parents, and their
 * chat controls lie stacked in the client area. Text sent through a ChatChannel shows in a
 * conversation's pane, and the partner's replies come back as events. Renaming, hiding, docking,
 * closing and quitting change the windows accordingly, and requests the client cannot carry out
 * throw ChatClientError with a text. Each fixture test starts a fresh simulator.
 */
#include <gtest/gtest.h>

#include "ChatClientSimulator.h"
#include "TestEnvironment.h"

namespace {

std::wstring ClassOf(HWND w) {
  wchar_t name[256] = L"";
  GetClassNameW(w, name, 256);
  return name;
}

std::wstring TitleOf(HWND w) {
  // One extra character leaves room for the terminator; the string is then cut to the count
  // actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

RECT WindowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// Only the conversation's first direct child of that class is found, or null when there is none.
HWND ChatControl(HWND conversation, const wchar_t* cls) { return FindWindowExW(conversation, nullptr, cls, nullptr); }

// The error text of a request that the client refuses.
template <class F> std::wstring RefusedText(F request) {
  // Returns the error's text. If nothing is thrown the test fails and the text is empty;
  // exceptions of other types pass through.
  try {
    request();
  } catch (const ChatClientError& e) {
    return e.Text;
  }
  ADD_FAILURE() << "nothing refused";
  return {};
}

class ChatClientWindows : public testing::Test {
 protected:
  // Members are built in declaration order: client needs the simulator, and mainWindow is read
  // once, so it stays the first main window after SetMainWindow replaces it.
  ChatClientSimulator simulator;
  ChatClientControl& client = simulator.Control();
  HWND mainWindow = client.MainWindow();
};

TEST_F(ChatClientWindows, ConversationsHaveTheClientsClassesTitlesAndParents) {
  ASSERT_NE(mainWindow, nullptr);
  EXPECT_EQ(ClassOf(mainWindow), L"tSkMainForm.UnicodeClass");
  struct Case {
    ConversationKind Kind;
    bool Plain;
    const wchar_t* Class;
    bool Docked;
  };
  // Plain setups drop the ".UnicodeClass" suffix. Only the docked kind is a child of the main
  // window; each other kind is a top-level window under the desktop.
  const Case cases[] = {
      {ConversationKind::MultiChat, false, L"TskMultiChatForm.UnicodeClass", false},
      {ConversationKind::MultiChat, true, L"TskMultiChatForm", false},
      {ConversationKind::Conversation, false, L"TConversationForm.UnicodeClass", false},
      {ConversationKind::Conversation, true, L"TConversationForm", false},
      {ConversationKind::Docked, false, L"TConversationForm.UnicodeClass", true},
  };
  for (const Case& c : cases) {
    ConversationSetup setup;
    setup.Kind = c.Kind;
    setup.PlainClass = c.Plain;
    setup.Title = L"张伟, Bob (remark)";
    HWND w = client.OpenConversation(setup);
    EXPECT_EQ(ClassOf(w), c.Class);
    EXPECT_EQ(TitleOf(w), setup.Title);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetAncestor(w, GA_PARENT), c.Docked ? mainWindow : GetDesktopWindow()) << c.Class;
    EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_CHILD) != 0, c.Docked) << c.Class;
    // Another program's window, not one of the program that runs the client.
    EXPECT_NE(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w, GWLP_HINSTANCE)), GetModuleHandleW(nullptr)) << c.Class;
  }

  client.SetMainWindow(false);
  EXPECT_EQ(client.MainWindow(), nullptr);
  // Turning the main window back on with the second argument true gives it the class without the
  // suffix.
  EXPECT_EQ(ClassOf(client.SetMainWindow(true, true)), L"tSkMainForm");
}

TEST_F(ChatClientWindows, ChatControlsLieStackedInTheClientArea) {
  HWND w = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  const RECT content = WindowRect(ChatControl(w, L"TChatContentControl"));
  const RECT me = WindowRect(ChatControl(w, L"TMeControl"));
  const RECT entry = WindowRect(ChatControl(w, L"TChatEntryControl"));
  RECT area{};
  GetClientRect(w, &area);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&area), 2);

  EXPECT_LT(content.top, content.bottom);
  EXPECT_LE(content.bottom, me.top);
  EXPECT_LE(me.bottom, entry.top);
  for (const RECT& r : {content, me, entry}) {
    EXPECT_EQ(r.left, content.left);
    EXPECT_EQ(r.right, content.right);
    EXPECT_GE(r.left, area.left);
    EXPECT_LE(r.right, area.right);
    EXPECT_GE(r.top, area.top);
    EXPECT_LE(r.bottom, area.bottom);
  }

  // Docked, the controls follow the window's new size.
  client.DockConversation(w, true);
  RECT docked{};
  GetClientRect(w, &docked);
  const RECT dockedContent = WindowRect(ChatControl(w, L"TChatContentControl"));
  // Docked, the content control spans the client width less 20 pixels.
  EXPECT_EQ(dockedContent.right - dockedContent.left, docked.right - 20);
}

TEST_F(ChatClientWindows, ConversationsLackTheControlsLeftOut) {
  // With these flags only the content control is made, and the window starts hidden.
  HWND w = client.OpenConversation({ConversationKind::MultiChat, L"Bob (away)", true, false, false, false});
  EXPECT_NE(ChatControl(w, L"TChatContentControl"), nullptr);
  EXPECT_EQ(ChatControl(w, L"TMeControl"), nullptr);
  EXPECT_EQ(ChatControl(w, L"TChatEntryControl"), nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(ChatClientWindows, AWindowShowsItsChatAndLetsThePartnerAnswer) {
  const ChatUser me{L"me", L"Me Here", L""}, bob{L"bob", L"Bob Smith", L""};
  client.SetChats({{L"#bob", L"Bob Smith | plans", L"bob", {me, bob}}});
  ConversationSetup setup{ConversationKind::Conversation, L"Bob Smith"};
  setup.Chat = L"#bob";
  const HWND w = client.OpenConversation(setup);
  const HWND content = ChatControl(w, L"TChatContentControl");
  // The pane lies inside the content control, while the partner's band of controls are children of
  // the conversation itself.
  const HWND pane = GetDlgItem(content, kChatPaneId), received = GetDlgItem(w, kChatReceivedId);
  const HWND box = GetDlgItem(w, kChatReplyBoxId), button = GetDlgItem(w, kChatReplyButtonId);
  ASSERT_TRUE(pane && received && box && button);
  // The partner's band lies above the message area, out of a monitor's way.
  for (const HWND c : {received, box, button}) EXPECT_LE(WindowRect(c).bottom, WindowRect(content).top);
  EXPECT_EQ(TitleOf(received), L"Bob Smith has received nothing yet.");

  // What is sent into the chat, or to the partner, shows in the pane.
  ChatChannel velquin;
  std::vector<ChatFields> events;
  velquin.OnEvent = [&](const ChatFields& e) { events.push_back(e); };
  velquin.Request({L"chatsend", L"#bob", L"你好\t\r{ [en] 你好 }"});
  velquin.Request({L"send", L"bob", L"second"});
  // The tab stays and the lone carriage return becomes a line break, so "你好\t\r{ [en] 你好 }" shows
  // as "你好\t\r\n{ [en] 你好 }\r\n" under "  Me:".
  EXPECT_NE(TitleOf(pane).find(L"  Me:\r\n你好\t\r\n{ [en] 你好 }\r\n"), std::wstring::npos) << testing::PrintToString(TitleOf(pane));
  EXPECT_NE(TitleOf(pane).find(L"  Me:\r\nsecond\r\n"), std::wstring::npos);
  EXPECT_EQ(TitleOf(received), L"Bob Smith received: second");

  // The partner answers with the button and with Enter; blanks go nowhere.
  SetWindowTextW(box, L"Hi there");
  SendMessageW(button, BM_CLICK, 0, 0);
  // A reply of blanks only sends no event, so exactly two events arrive.
  SetWindowTextW(box, L" \t ");
  SendMessageW(button, BM_CLICK, 0, 0);
  SetWindowTextW(box, L"Bye");
  // Enter is posted rather than sent, so the test pumps messages until both events have arrived,
  // for up to 5000 ms.
  PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }, 5000));
  // Each comes from the partner, whom reading the author gives.
  EXPECT_EQ(events, (std::vector<ChatFields>{{L"message", L"#bob", L"Hi there", L"2", L"bob", L""},
                                             {L"message", L"#bob", L"Bye", L"2", L"bob", L""}}));
  EXPECT_EQ(TitleOf(box), L"");
  EXPECT_NE(TitleOf(pane).find(L"  Bob Smith:\r\nHi there\r\n"), std::wstring::npos);
  EXPECT_NE(TitleOf(pane).find(L"  Bob Smith:\r\nBye\r\n"), std::wstring::npos);
  // The partner's answers leave the received line at the last text sent to the partner.
  EXPECT_EQ(TitleOf(received), L"Bob Smith received: second");
}

TEST_F(ChatClientWindows, RenameHideDockAndClose) {
  HWND w = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  client.RenameConversation(w, L"Alice, Bob");
  EXPECT_EQ(TitleOf(w), L"Alice, Bob");
  client.ShowConversation(w, false);
  EXPECT_FALSE(IsWindowVisible(w));
  client.ShowConversation(w, true);
  EXPECT_TRUE(IsWindowVisible(w));

  client.DockConversation(w, true);
  EXPECT_EQ(GetAncestor(w, GA_PARENT), mainWindow);
  EXPECT_EQ(FindWindowExW(mainWindow, nullptr, L"TConversationForm.UnicodeClass", nullptr), w);
  client.DockConversation(w, false);
  EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsWindowVisible(w));

  client.CloseConversation(w);
  EXPECT_FALSE(IsWindow(w));

  // Closing the main window closes the conversations docked in it.
  HWND docked = client.OpenConversation({ConversationKind::Docked, L"Carol"});
  client.SetMainWindow(false);
  // Removing the main window also destroys the conversation docked in it.
  EXPECT_FALSE(IsWindow(docked));
}

TEST_F(ChatClientWindows, AWindowOfThisThreadLaidIntoAConversationGoesWithIt) {
  HWND w = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  // The popup is made on this thread and then made a child of the conversation, so closing the
  // conversation must destroy it too.
  HWND mine = CreateWindowExW(0, L"STATIC", L"Alice", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  SetParent(mine, w);
  SetWindowLongW(mine, GWL_STYLE, GetWindowLongW(mine, GWL_STYLE) | WS_CHILD);
  EXPECT_EQ(FindWindowExW(w, nullptr, L"STATIC", L"Alice"), mine);

  client.CloseConversation(w);
  EXPECT_FALSE(IsWindow(mine));
}

TEST_F(ChatClientWindows, RefusesWhatTheClientCannotDo) {
  HWND older = client.OpenConversation({ConversationKind::MultiChat, L"Bob (away)"});
  // Only the conversation kind docks; a multichat window is refused.
  EXPECT_EQ(RefusedText([&] { client.DockConversation(older, true); }), L"Only conversation windows dock");
  EXPECT_EQ(RefusedText([&] { client.CloseConversation(mainWindow); }), L"No such conversation window");
  ConversationSetup unknown{ConversationKind::Conversation, L"Nobody"};
  unknown.Chat = L"#nobody";
  EXPECT_EQ(RefusedText([&] { client.OpenConversation(unknown); }), L"No such chat: #nobody");
  client.SetMainWindow(false);
  EXPECT_EQ(RefusedText([&] { client.OpenConversation({ConversationKind::Docked, L"Alice"}); }),
            L"The client has no main window");
}

TEST(ChatClientSimulator, QuitEndsItWithItsWindows) {
  ChatClientSimulator simulator;
  HWND w = simulator.Control().OpenConversation({ConversationKind::Conversation, L"Alice"});
  EXPECT_EQ(ChatChannel::FindClient(), simulator.Window());
  simulator.Control().Quit();
  simulator.Wait();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(ChatChannel::FindClient(), nullptr);
  // With the simulator gone, a new control finds no client, and its calls throw.
  EXPECT_THROW(ChatClientControl().Calls(), ChatClientError);
}

}  // namespace
