#include <gtest/gtest.h>

#include <algorithm>

#include "MonitorDriver.h"
#include "Screenshot.h"
#include "SkinForm.h"
#include "SkinManager.h"

namespace {

// Clicks a tool button where it shows on its tool bar.
void ClickToolButton(TUcToolBar* bar, TUcToolButton* button) {
  RECT r{};
  SendMessageW(bar->Handle(), TB_GETITEMRECT, button->Index(), reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(bar->Handle(), WM_LBUTTONUP, 0, at);
  PumpMessages(100);
}

// Presses keys in the popup menu that opens next.
WindowAction MenuKeys(std::vector<WPARAM> keys) {
  return WindowAction(L"#32768", [keys](HWND menu) {
    for (const WPARAM key : keys) {
      Sleep(30);
      PostMessageW(menu, WM_KEYDOWN, key, 0);
    }
  });
}

// The captions of a language menu: each group with its items.
std::vector<std::vector<std::wstring>> MenuShape(TPopupMenu* menu) {
  std::vector<std::vector<std::wstring>> shape;
  for (int g = 0; g < menu->Items()->Count(); ++g) {
    TMenuItem* group = menu->Items()->Items(g);
    std::vector<std::wstring> captions{static_cast<TUcMenuItem*>(group)->Caption()};
    for (int i = 0; i < group->Count(); ++i) captions.push_back(static_cast<TUcMenuItem*>(group->Items(i))->Caption());
    shape.push_back(captions);
  }
  return shape;
}

// The language items of a menu that are checked.
std::vector<std::wstring> Checked(TPopupMenu* menu) {
  std::vector<std::wstring> checked;
  for (int g = 0; g < menu->Items()->Count(); ++g)
    for (int i = 0; i < menu->Items()->Items(g)->Count(); ++i)
      if (auto* item = static_cast<TUcMenuItem*>(menu->Items()->Items(g)->Items(i)); item->Checked())
        checked.push_back(item->Caption());
  return checked;
}

TUcMenuItem* LanguageItem(TPopupMenu* menu, int group, int index) {
  return static_cast<TUcMenuItem*>(menu->Items()->Items(group)->Items(index));
}

using MonitorWindow = MonitorTest;

TEST_F(MonitorWindow, BuildsItsLanguageMenusGroupedByFirstLetterFromTheListOfItsInterfaceLanguage) {
  const ProgramFileGuard config(L"ConfigEN.ini");
  config.Write("[Option]\r\nLangIndex=2\r\n");
  const ProgramFileGuard list(L"LangsEn.ini");
  list.Write(Utf16File(L"[List]\r\nL01=spanish:es\r\nL02=Swedish:sv\r\nL03=Arabic:ar\r\nL04=English:en\r\n"
                       L"L05=English:en-GB\r\nL06=Tok:pi:x\r\nL07=Zulu:zu\r\n"));
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);

  // Groups sorted, a lowercase name under its capital, file order inside.
  const std::vector<std::vector<std::wstring>> shape{
      {L"A", L"Arabic"}, {L"E", L"English", L"English"}, {L"S", L"spanish", L"Swedish"}, {L"T", L"Tok"}, {L"Z", L"Zulu"}};
  EXPECT_EQ(MenuShape(monitor->pmSendLang), shape);
  EXPECT_EQ(MenuShape(monitor->pmRecvLang), shape);
  // The main window's choices: the first and the third language.
  EXPECT_EQ(Checked(monitor->pmSendLang), std::vector<std::wstring>{L"spanish"});
  EXPECT_EQ(monitor->GetSendLangCode(), "es");
  EXPECT_EQ(monitor->GetRecvLangCode(), "ar");

  // The user picks the second language of group S from the tool bar.
  {
    const WindowAction keys = MenuKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    ClickToolButton(monitor->tlbMain, monitor->btnSendLang);
    ASSERT_TRUE(PumpUntil([&] { return keys.Done(); }, 5000));
    PumpMessages(100);
  }
  EXPECT_EQ(Checked(monitor->pmSendLang), std::vector<std::wstring>{L"Swedish"});
  EXPECT_EQ(monitor->GetSendLangCode(), "sv");
  EXPECT_EQ(monitor->GetRecvLangCode(), "ar");

  // A repeated name checks both items and gives the earlier line's code;
  // a code holds everything after the first colon.
  monitor->mniRecvChineseClick(LanguageItem(monitor->pmRecvLang, 1, 1));
  EXPECT_EQ(Checked(monitor->pmRecvLang), (std::vector<std::wstring>{L"English", L"English"}));
  EXPECT_EQ(monitor->GetRecvLangCode(), "en");
  monitor->mniRecvChineseClick(LanguageItem(monitor->pmRecvLang, 3, 0));
  EXPECT_EQ(monitor->GetRecvLangCode(), "pi:x");

  // A box text that names no language leaves nothing checked.
  frmSkype_Main->cbbSendLang->Items()->Add(L"Klingon");
  frmSkype_Main->cbbSendLang->SetItemIndex(frmSkype_Main->cbbSendLang->Items()->Count() - 1);
  monitor->mniSendChineseClick(frmSkype_Main->cbbSendLang);
  EXPECT_TRUE(Checked(monitor->pmSendLang).empty());
  EXPECT_EQ(monitor->GetSendLangCode(), "");
}

TEST_F(MonitorWindow, ALineWithoutColonGivesAnEmptyNameWithTheWholeValueAsCode) {
  const ProgramFileGuard list(L"LangsCN.ini");
  list.Write(Utf16File(L"[List]\r\nL01=中文:zh-CN\r\nL02=plain\r\nL03=英语:en\r\n"));
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const auto shape = MenuShape(monitor->pmSendLang);
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_EQ(shape[0], (std::vector<std::wstring>{L"", L""}));
  monitor->mniSendChineseClick(LanguageItem(monitor->pmSendLang, 0, 0));
  EXPECT_EQ(monitor->GetSendLangCode(), "plain");
  // Names outside the system code page keep their codes.
  EXPECT_EQ(monitor->GetRecvLangCode(), "en");
}

TEST_F(MonitorWindow, TheSendMethodMenuKeepsOneMethodChecked) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->GetSendMethod(), 1);
  {
    const WindowAction keys = MenuKeys({VK_DOWN, VK_RETURN});
    ClickToolButton(monitor->tlbMain, monitor->btnSendMethod);
    ASSERT_TRUE(PumpUntil([&] { return keys.Done(); }, 5000));
    PumpMessages(100);
  }
  EXPECT_EQ(monitor->GetSendMethod(), 0);
  EXPECT_TRUE(monitor->mniSingle->Checked());
  EXPECT_FALSE(monitor->mniDouble->Checked());
}

TEST_F(MonitorWindow, StopsAndStartsFromItsToolBarsAndCannotBeClosed) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // The pictures come from the main window's image list.
  EXPECT_EQ(monitor->tlbMain->Images(), frmSkype_Main->ImageList1);
  EXPECT_EQ(monitor->ToolBar2->Images(), frmSkype_Main->ImageList1);
  EXPECT_TRUE(monitor->btnChatHistory->Visible());
  EXPECT_EQ(monitor->pnlStart->Width(), monitor->btnStartTranslate->Width() + 2);

  ClickToolButton(monitor->tlbMain, monitor->btnStopTranslate);
  EXPECT_EQ(monitor->FStopped, 1);
  EXPECT_FALSE(monitor->pnlContent->Visible());
  EXPECT_FALSE(monitor->pnlInput->Visible());
  EXPECT_TRUE(IsWindowVisible(monitor->pnlStart->Handle()));

  ClickToolButton(monitor->ToolBar2, monitor->btnStartTranslate);
  EXPECT_EQ(monitor->FStopped, 0);
  EXPECT_TRUE(IsWindowVisible(monitor->pnlContent->Handle()));
  EXPECT_TRUE(IsWindowVisible(monitor->edtInput->Handle()));
  EXPECT_FALSE(monitor->pnlStart->Visible());

  PostMessageW(monitor->Handle(), WM_CLOSE, 0, 0);
  PostMessageW(monitor->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessages(200);
  EXPECT_TRUE(IsWindowVisible(monitor->Handle()));
  EXPECT_EQ(MonitorOf(monitor->FSkypeWnd), monitor);
}

TEST_F(MonitorWindow, IsSkinnedWithoutAFrameAndLetsGoWhenItsConversationCloses) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const HWND window = monitor->Handle();
  const TSkinForm* const skinner = SkinManager->FindSkinForm(window);
  ASSERT_NE(skinner, nullptr);
  // A child of the conversation: its controls are skinned, its frame is
  // not, and the region is the tracking loop's rectangle, not the skin's.
  EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(skinner->BorderKind(), kBorderNone);
  EXPECT_EQ(skinner->LeftBorder() + skinner->CaptionHeight() + skinner->RightBorder() + skinner->BottomBorder(), 0);
  EXPECT_FALSE(skinner->ControlSkinners().empty());
  EXPECT_FALSE(skinner->RegionOwned());
  RECT region{}, area{};
  EXPECT_EQ(GetWindowRgnBox(window, &region), SIMPLEREGION);
  GetClientRect(window, &area);
  EXPECT_TRUE(EqualRect(&region, &area));
  SaveWindowScreenshot(monitor->FSkypeWnd, "monitor-skinned-in-conversation");

  // Closed on the client's own thread, which destroys the monitor's window
  // with it: the skinner sees the window go and is let go.
  client.CloseConversation(monitor->FSkypeWnd);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 5000));
  PumpMessages(100);
  SkinManager->PurgeReleased();
  const std::vector<TSkinForm*>& skinned = SkinManager->SkinForms();
  EXPECT_TRUE(std::none_of(skinned.begin(), skinned.end(), [&](TSkinForm* s) { return s->Window() == window; }));
}

TEST_F(MonitorWindow, FindsThePartnerHandleInTheChatsFirstThenAmongTheFriends) {
  client.SetFriends({{L"acooper", L"Alice Cooper", L""}, kAlice, kBob, kCarol, {L"lisi", L"李四", L""},
                     {L"zhang", L"张三丰", L""}});
  const struct {
    const wchar_t* title;
    const wchar_t* handle;
  } cases[] = {
      {L"Alice", L"alice"},          // the chat's name before "|"
      {L"Ali", L"alice"},            // a beginning is enough
      {L"Alice Liddell", L"alice"},  // longer than the chat's name: a friend's full name
      {L"Alice C", L"acooper"},
      {L"Bob S", L""},               // a display name hides the full name
      {L"Carol", L"carol"},
      {L"张三", L"zhang"},            // compared in UTF-16, not as "??"
      {L"Zed", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
    TfrmSkype_Monitor* const monitor = OpenMonitor(c.title);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetPartnerHandle(), c.handle);
  }
}

TEST_F(MonitorWindow, APartnerNamedExactlyByTheTitleWinsOverAnEarlierOneWhoseNameBeginsWithIt) {
  const ChatUser bobby{L"bobby", L"Bobby Brown", L""};
  const ChatInfo bobbyChat{L"#bobby", L"Bobby | surfing", L"bobby", {kMe, bobby}};
  const ChatInfo bobChat{L"#bob", L"Bob", L"bob.smith", {kMe, kBob}};
  const ChatInfo otherBobChat{L"#bob2", L"Bob | work", L"bob.jones", {kMe, {L"bob.jones", L"Bob Jones", L""}}};
  TfrmSkype_Monitor* const bob = OpenMonitor(L"Bob");
  TfrmSkype_Monitor* const bo = OpenMonitor(L"Bo");
  ASSERT_TRUE(bob && bo);
  const struct {
    TfrmSkype_Monitor* monitor;
    std::vector<ChatInfo> chats;
    std::vector<ChatUser> friends;  // Bob Smith shows as "Bob"
    const wchar_t* handle;
  } cases[] = {
      {bob, {bobbyChat, bobChat}, {}, L"bob.smith"},              // a later chat of that very name
      {bob, {}, {bobby, kBob}, L"bob.smith"},                     // a later friend of that very name
      {bob, {bobbyChat}, {kBob}, L"bob.smith"},                   // before a chat that only begins so
      {bob, {otherBobChat}, {kBob}, L"bob.jones"},                // exact chats before exact friends
      {bob, {bobbyChat}, {bobby}, L"bobby"},                      // no exact name: a beginning will do
      {bo, {bobbyChat, bobChat}, {kBob}, L"bobby"},               // the first chat that begins so
      {bo, {}, {bobby, kBob}, L"bobby"},                          // then the first such friend
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.monitor->Caption() + L" " + c.handle));
    client.SetChats(c.chats);
    client.SetFriends(c.friends);
    EXPECT_EQ(c.monitor->GetPartnerHandle(), c.handle);
  }
}

TEST_F(MonitorWindow, TheDisplayFollowsItsEndAndItsMenuClearsIt) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const HWND display = monitor->edtReceive->Handle();
  for (int i = 0; i < 60; ++i) monitor->ShowReceivedLine(L"line " + std::to_wstring(i));
  PumpMessages(100);
  const LRESULT lines = SendMessageW(display, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(SendMessageW(display, EM_GETFIRSTVISIBLELINE, 0, 0), lines / 2);
  {
    const WindowAction keys = MenuKeys({VK_DOWN, VK_RETURN});
    PostMessageW(display, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(display), -1);
    ASSERT_TRUE(PumpUntil([&] { return keys.Done(); }, 5000));
    PumpMessages(100);
  }
  EXPECT_EQ(monitor->edtReceive->Text(), L"");
}

// Many lines in, received and sent between them: each keeps its text,
// breaks and colour, and the display shows the end as soon as a line is in.
TEST_F(MonitorWindow, ManyLinesKeepTheirTextAndColoursAndTheViewStaysAtTheEnd) {
  constexpr COLORREF kGreen = RGB(0, 128, 0), kBlue = RGB(0, 0, 255);
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const HWND display = monitor->edtReceive->Handle();
  auto received = [](int i) { return L"in " + std::to_wstring(i) + L"\r\nnext\nlast"; };
  auto shown = [](int i) { return L"in " + std::to_wstring(i) + L"\rnext\rlast\r"; };
  std::wstring before;
  for (int i = 0; i < 300; ++i) {
    monitor->ShowReceivedLine(received(i));
    before += shown(i);
  }
  Type(monitor, L"Hello");
  PressEnter(monitor);
  monitor->ShowReceivedLine(received(300));

  const std::wstring text = Display(monitor);
  const std::wstring sent = Hint(L"I_SAY") + L"\rHello\t\r{ [en] Hello }\r";
  ASSERT_EQ(text.substr(0, before.size()), before);
  const std::wstring rest = text.substr(before.size());
  EXPECT_NE(rest.find(sent), std::wstring::npos) << testing::PrintToString(rest);
  EXPECT_EQ(rest.substr(rest.find(sent) + sent.size()), shown(300));
  for (int i = 0; i <= 300; i += 20) EXPECT_EQ(ColorOf(monitor, shown(i)), kGreen) << i;
  EXPECT_EQ(ColorOf(monitor, shown(299)), kGreen);
  EXPECT_EQ(ColorOf(monitor, sent), kBlue);
  EXPECT_EQ(ColorOf(monitor, shown(300)), kGreen);

  // At the end already, before anything posted is handled, and drawn.
  monitor->ShowReceivedLine(received(301));
  POINT at{}, end{};
  SendMessageW(display, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
  SendMessageW(display, WM_VSCROLL, SB_BOTTOM, 0);
  SendMessageW(display, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(at.y, end.y);
  EXPECT_GT(at.y, 0);
  EXPECT_TRUE(IsWindowVisible(display));
  SaveWindowScreenshot(monitor->FSkypeWnd, "monitor-display-after-many-lines");
}

TEST_F(MonitorWindow, ExportsTheDisplayAsRichTextUnderAProposedDatedName) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  Type(monitor, L"Hello");
  PressEnter(monitor);
  const TempDir dir;
  const std::wstring target = dir.File(L"export.doc");
  std::wstring proposed;
  const WindowAction save(L"#32770", [&](HWND dialog) {
    // The file name: a combo box in the common dialog, an edit in the
    // shell's dialog; set up a moment after the window shows.
    HWND name = nullptr;
    for (int i = 0; i < 100 && !(name = GetDlgItem(dialog, 0x47C)) && !(name = GetDlgItem(dialog, 0x480)); ++i) Sleep(20);
    Sleep(150);
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(name, text, MAX_PATH);
    proposed = text;
    // Accepted again while the dialog is still settling; never left open.
    for (int i = 0; i < 20 && IsWindow(dialog); ++i, Sleep(250)) {
      SetWindowTextW(name, target.c_str());
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  {
    // Clear, the separator, Save as.
    const WindowAction keys = MenuKeys({VK_DOWN, VK_DOWN, VK_RETURN});
    PostMessageW(monitor->edtReceive->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(monitor->edtReceive->Handle()),
                 -1);
    ASSERT_TRUE(PumpUntil([&] { return save.Done(); }, 10000));
    PumpMessages(300);
  }
  EXPECT_EQ(proposed.rfind(L"Chat_", 0), 0u) << testing::PrintToString(proposed);
  EXPECT_EQ(proposed.find(L'/'), std::wstring::npos) << testing::PrintToString(proposed);
  const std::string saved = ReadFileBytes(target);
  EXPECT_EQ(saved.rfind("{\\rtf", 0), 0u) << saved.substr(0, 40);
  EXPECT_NE(saved.find("\\blue255"), std::string::npos);
  EXPECT_NE(saved.find("[en] Hello"), std::string::npos);
}

TEST_F(MonitorWindow, TheHistoryButtonStartsTheViewerAtThePartner) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  Type(monitor, L"Hello");
  PressEnter(monitor);  // stored under the partner's folder
  ClickToolButton(monitor->tlbMain, monitor->btnChatHistory);
  HWND viewer = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (viewer = FindWindowW(L"TfrmBrevlon.UnicodeClass", nullptr)) != nullptr; }, 10000));
  // The partner list lies on one of the viewer's panels.
  HWND found = nullptr;
  for (HWND panel = nullptr; !found && (panel = FindWindowExW(viewer, panel, L"TUcPanel.UnicodeClass", nullptr));)
    found = FindWindowExW(panel, nullptr, L"TUcListBox.UnicodeClass", nullptr);
  ASSERT_NE(found, nullptr);
  PumpUntil([&] { return SendMessageW(found, LB_GETCURSEL, 0, 0) >= 0; }, 5000);
  const LRESULT selected = SendMessageW(found, LB_GETCURSEL, 0, 0);
  wchar_t partner[64] = {};
  if (selected >= 0) SendMessageW(found, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(partner));
  DWORD pid = 0;
  GetWindowThreadProcessId(viewer, &pid);
  PostMessageW(viewer, WM_CLOSE, 0, 0);
  EXPECT_NE(pid, GetCurrentProcessId());
  EXPECT_EQ(std::wstring(partner), L"alice");
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(viewer); }, 5000));
}

}  // namespace
