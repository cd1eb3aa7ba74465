// VelquinDemo.exe toured as a person trying Velquin out does it, with the
// system's mouse and keyboard: a copy of the demo program in a temporary
// program directory, whose chat client shows its conversations in the
// same process, so that the monitor windows show. The screenshots of the
// way are kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "ChatClientControl.h"
#include "ProgramDriver.h"
#include "Screenshot.h"
#include "ServerRegistration.h"
#include "SkinManager.h"
#include "UserInput.h"
#include "VelquinEnvironment.h"

namespace {

constexpr wchar_t kConversationClass[] = L"TConversationForm.UnicodeClass";
constexpr wchar_t kMonitorClass[] = L"TfrmSkype_Monitor.UnicodeClass";
constexpr wchar_t kRichEditClass[] = L"TUcRichEdit.UnicodeClass";

void SaveScreen(const std::string& name) {
  Sleep(300);  // painted
  SavePng(CaptureScreen(), ScreenshotPath(name));
}

RECT RectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

HWND ContentOf(HWND conversation) { return FindWindowExW(conversation, nullptr, L"TChatContentControl", nullptr); }

// What the conversation's message pane shows.
std::wstring PaneOf(HWND conversation) { return WindowTextOf(GetDlgItem(ContentOf(conversation), kChatPaneId)); }

// The monitor window lying over the conversation's message area, once
// the tracking loop has placed it there.
HWND PlacedMonitor(HWND conversation, const std::wstring& name) {
  HWND monitor = nullptr;
  WaitFor([&] {
    monitor = FindWindowExW(conversation, nullptr, kMonitorClass, name.c_str());
    const RECT placed = RectOf(monitor), content = RectOf(ContentOf(conversation));
    return monitor && placed.left == content.left && placed.top == content.top;
  });
  return monitor;
}

// The monitor's display and input box: its rich edits, the display on top.
HWND RichEditOf(HWND monitor, bool input) {
  HWND found = nullptr;
  ChildWindow(monitor, kRichEditClass, [&](HWND edit) {
    if (IsWindowVisible(edit) && (!found || (RectOf(edit).top > RectOf(found).top) == input)) found = edit;
    return false;
  });
  return found;
}

// Clicks into the box and waits until it has the keyboard focus, so that
// no key goes elsewhere while the click is being handled.
void ClickInto(HWND box) {
  ClickAt(CenterOf(box));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(WaitFor([&] { return GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus == box; }));
  Sleep(100);
}

bool Shows(HWND window, const std::wstring& text) {
  return WaitFor([&] { return WindowTextOf(window).find(text) != std::wstring::npos; }, 10000);
}

// The point of the window's caption that its close button takes.
POINT CloseButtonOf(HWND window) {
  const RECT r = RectOf(window);
  const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 2; x > r.left; --x) {
    DWORD_PTR hit = 0;
    SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 5000, &hit);
    if (hit == HTCLOSE) return {x - 4, y};
  }
  return {r.right - 10, y};
}

// The demo registers the automation library beside itself as the chat
// client's; the tests use the one of the program directory.
struct RegistrationGuard {
  ~RegistrationGuard() { RegisterChatClientServer(ProgramFolder() + kAutomationDllName); }
};

TEST(DemoTour, TranslatesBothWaysShowsTheHistoryAndExitsFromTheTray) {
  ASSERT_EQ(ChatChannel::FindClient(), nullptr);  // the demo's client is the only one
  const RegistrationGuard registration;
  VelquinProgram demo(L"VelquinDemo.exe", {L"ChatClientAutomation.dll", L"Brevlon.exe"});
  SetEnvironmentVariableA("OSTRELLE_MODE", "async=300");  // the engine answers from a thread of its own
  demo.Start();
  SetEnvironmentVariableA("OSTRELLE_MODE", nullptr);

  const HWND main = demo.WaitForWindow(L"TfrmSkype_Main.UnicodeClass");
  const HWND client = demo.WaitForWindow(L"tSkMainForm.UnicodeClass");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(client, nullptr);
  const HWND alice = FindWindowExW(client, nullptr, kConversationClass, L"Alice Liddell");
  const HWND bob = demo.Window(kConversationClass, L"Bob Smith");
  const HWND group = demo.Window(kConversationClass, L"Carol King, Dave Wu");
  ASSERT_TRUE(alice && bob && group);
  ClickAt(CenterOf(ChildWindow(main, L"TUcBitBtn.UnicodeClass", L"启动翻译")));
  const HWND aliceMonitor = PlacedMonitor(alice, L"Alice Liddell");
  const HWND bobMonitor = PlacedMonitor(bob, L"Bob Smith");
  const HWND groupMonitor = PlacedMonitor(group, L"Carol King, Dave Wu");
  ASSERT_TRUE(aliceMonitor && bobMonitor && groupMonitor);
  EXPECT_FALSE(IsWindowVisible(main));  // in the notification area
  // Brought to the front by Velquin, the client's windows stay another
  // program's: the skin stays on Velquin's own.
  EXPECT_EQ(SendMessageW(main, SKM_ISSKINNED, 0, 0), 1);
  for (const HWND w : {client, bob, group}) EXPECT_NE(SendMessageW(w, SKM_ISSKINNED, 0, 0), 1);
  // The partner's band stays clear of the monitor.
  EXPECT_LE(RectOf(GetDlgItem(bob, kChatReplyButtonId)).bottom, RectOf(bobMonitor).top);
  SaveScreen("demo-monitors");

  // Chinese typed into Bob's monitor goes into the chat translated.
  const HWND bobDisplay = RichEditOf(bobMonitor, false), bobInput = RichEditOf(bobMonitor, true);
  ClickInto(bobInput);
  TypeText(L"你好，很高兴认识你");
  SendKey(VK_RETURN);
  EXPECT_TRUE(Shows(GetDlgItem(ContentOf(bob), kChatPaneId), L"你好，很高兴认识你\t\r\n{ [en] 你好，很高兴认识你 }"))
      << testing::PrintToString(PaneOf(bob));
  EXPECT_EQ(WindowTextOf(GetDlgItem(bob, kChatReceivedId)), L"Bob Smith received: 你好，很高兴认识你  { [en] 你好，很高兴认识你 }");
  EXPECT_TRUE(Shows(bobDisplay, L"{ [en] 你好，很高兴认识你 }"));
  EXPECT_EQ(WindowTextOf(bobInput), L"");

  // Bob answers with the partner's box and button: translated in the monitor.
  ClickInto(GetDlgItem(bob, kChatReplyBoxId));
  TypeText(L"Nice to meet you too");
  ClickAt(CenterOf(GetDlgItem(bob, kChatReplyButtonId)));
  EXPECT_TRUE(Shows(bobDisplay, L"Nice to meet you too\r\n{ [zh-CN] Nice to meet you too }"))
      << testing::PrintToString(WindowTextOf(bobDisplay));
  EXPECT_NE(PaneOf(bob).find(L"Bob Smith:\r\nNice to meet you too"), std::wstring::npos);
  EXPECT_EQ(WindowTextOf(GetDlgItem(bob, kChatReplyBoxId)), L"");

  // The docked conversation takes its message likewise.
  ClickInto(RichEditOf(aliceMonitor, true));
  TypeText(L"明天一起吃午饭吗？");
  SendKey(VK_RETURN);
  EXPECT_TRUE(Shows(GetDlgItem(alice, kChatReceivedId), L"{ [en] 明天一起吃午饭吗？ }"));

  // The group chat both ways, Enter sending in both boxes.
  const HWND groupDisplay = RichEditOf(groupMonitor, false);
  ClickInto(RichEditOf(groupMonitor, true));
  TypeText(L"大家好");
  SendKey(VK_RETURN);
  EXPECT_TRUE(Shows(GetDlgItem(ContentOf(group), kChatPaneId), L"{ [en] 大家好 }"));
  ClickInto(GetDlgItem(group, kChatReplyBoxId));
  TypeText(L"Welcome to the book club");
  SendKey(VK_RETURN);
  EXPECT_TRUE(Shows(groupDisplay, L"{ [zh-CN] Welcome to the book club }"))
      << testing::PrintToString(WindowTextOf(groupDisplay));
  // A group's line names who wrote.
  EXPECT_TRUE(Shows(groupDisplay, L" carol.king 说：\r\nWelcome to the book club"))
      << testing::PrintToString(WindowTextOf(groupDisplay));
  SaveScreen("demo-tour");

  // Bob's history in Brevlon, from the monitor's last tool button.
  const HWND toolBar =
      ChildWindow(bobMonitor, L"TUcToolBar.UnicodeClass", [](HWND bar) { return IsWindowVisible(bar) != 0; });
  ASSERT_NE(toolBar, nullptr);
  const auto buttons = static_cast<int>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
  const auto size = static_cast<DWORD>(SendMessageW(toolBar, TB_GETBUTTONSIZE, 0, 0));
  const RECT bar = RectOf(toolBar);
  ClickAt({bar.left + (buttons - 1) * LOWORD(size) + LOWORD(size) / 2, bar.top + HIWORD(size) / 2});
  HWND brevlon = nullptr;
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(brevlon = FindWindowW(L"TfrmBrevlon.UnicodeClass", nullptr)); }));
  const HWND history = ChildWindow(brevlon, kRichEditClass);
  EXPECT_TRUE(Shows(history, L"{ [en] 你好，很高兴认识你 }"));
  EXPECT_TRUE(Shows(history, L"Nice to meet you too"));
  const HWND partners = ChildWindow(brevlon, L"TUcListBox.UnicodeClass");
  wchar_t partner[64] = {};
  SendMessageW(partners, LB_GETTEXT, SendMessageW(partners, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(partner));
  EXPECT_STREQ(partner, L"bob.smith");
  SaveScreen("demo-history");
  ClickAt(CloseButtonOf(brevlon));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(brevlon); }));

  // Exit from the tray icon's menu, its last item.
  const HWND icon = FindWindowExW(FindWindowW(L"__winex11_standalone_tray", nullptr), nullptr, L"__winex11_tray_icon", nullptr);
  ASSERT_NE(icon, nullptr);
  ClickAt(CenterOf(icon), true);
  ASSERT_NE(demo.WaitForWindow(L"#32768"), nullptr);
  SendKey(VK_UP);
  SendKey(VK_RETURN);
  EXPECT_EQ(demo.WaitForExit(), 0);
  EXPECT_FALSE(IsWindow(bob));
  EXPECT_NE(demo.Config().find("[Option]"), std::string::npos);
}

}  // namespace
