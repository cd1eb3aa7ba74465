#include "DemoConversations.h"

#include <shellapi.h>

#include "ServerRegistration.h"

namespace {

void Place(HWND window, int left, int top, int width, int height) {
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void ShowDemoConversations(ChatClientControl& control, const std::wstring& version) {
  control.SetVersion(version);

  const ChatUser me{L"me.here", L"Me Here", L""};
  const ChatUser alice{L"alice.liddell", L"Alice Liddell", L""};
  const ChatUser bob{L"bob.smith", L"Bob Smith", L""};
  const ChatUser carol{L"carol.king", L"Carol King", L""};
  const ChatUser dave{L"dave.wu", L"Dave Wu", L""};
  control.SetFriends({alice, bob, carol, dave});
  // Each caption names the partners so that Velquin finds the chat of each
  // window, and no partner's name occurs in another window's caption.
  const std::wstring aliceChat = L"#me.here/$alice.liddell;1", bobChat = L"#me.here/$bob.smith;2",
                     groupChat = L"#me.here/$carol.king;3";
  control.SetChats({{aliceChat, L"Alice Liddell", alice.Handle, {me, alice}},
                    {bobChat, L"Bob Smith | Weekend plans", bob.Handle, {me, bob}},
                    {groupChat, L"Carol King, Dave Wu | Book club", L"", {me, carol, dave}}});

  // Under Wine without a window manager a window lying wholly inside an
  // older one of the process is never painted: none does. The top left
  // corner stays free for Wine's own notification area and its balloons.
  if (!version.empty() && version[0] < L'4') {
    // Top-level windows titled "Name (remark)"; no typing area.
    ConversationSetup setup{ConversationKind::MultiChat, L"", true, true, false};
    setup.Title = L"Alice Liddell (online)";
    setup.Chat = aliceChat;
    Place(control.MainWindow(), 8, 752, 640, 264);
    Place(control.OpenConversation(setup), 8, 104, 640, 640);
    setup.Title = L"Bob Smith (away)";
    setup.Chat = bobChat;
    Place(control.OpenConversation(setup), 656, 8, 616, 500);
    setup.Title = L"Carol King, Dave Wu (3 members)";
    setup.Chat = groupChat;
    Place(control.OpenConversation(setup), 656, 516, 616, 500);
  } else {
    ConversationSetup setup{ConversationKind::Docked, L"Alice Liddell"};
    setup.Chat = aliceChat;
    Place(control.MainWindow(), 8, 104, 640, 640);
    control.OpenConversation(setup);
    setup = {ConversationKind::Conversation, L"Bob Smith"};
    setup.Chat = bobChat;
    Place(control.OpenConversation(setup), 656, 8, 616, 500);
    setup.Title = L"Carol King, Dave Wu";
    setup.Chat = groupChat;
    Place(control.OpenConversation(setup), 656, 516, 616, 500);
  }
}

std::wstring DemoVersionArgument() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring version = args && count > 1 ? args[1] : L"4.2.0.169";
  LocalFree(args);
  return version;
}

LONG RegisterServerBesideProgram() {
  wchar_t path[MAX_PATH];
  std::wstring dll(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return RegisterChatClientServer(dll.erase(dll.find_last_of(L'\\') + 1) + kAutomationDllName);
}
