// The chat client simulator as a program of its own, for running Velquin
// by hand: "ChatClient.exe [version]". It registers the automation server
// beside it, shows two conversations with their chats and runs until its
// main window is closed (or a control asks it to quit).
#include <windows.h>

#include <shellapi.h>

#include "ChatClientSimulator.h"
#include "ServerRegistration.h"

namespace {

std::wstring ProgramDirectory() {
  wchar_t path[MAX_PATH];
  std::wstring dir(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return dir.erase(dir.find_last_of(L'\\') + 1);
}

std::wstring VersionArgument() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring version = args && count > 1 ? args[1] : L"4.2.0.169";
  LocalFree(args);
  return version;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (ChatChannel::FindClient()) return 0;  // one client at a time
  RegisterChatClientServer(ProgramDirectory() + kAutomationDllName);
  try {
    ChatClientSimulator client([](ChatClientControl& control) {
      const std::wstring version = VersionArgument();
      control.SetVersion(version);

      const ChatUser me{L"me.here", L"Me Here", L""};
      const ChatUser alice{L"alice.liddell", L"Alice Liddell", L""};
      const ChatUser bob{L"bob.smith", L"Bob Smith", L"Bob"};
      control.SetFriends({alice, bob});
      control.SetChats({{L"#me.here/$alice.liddell;1", L"Alice Liddell", L"alice.liddell", {me, alice}},
                        {L"#me.here/$bob.smith;2", L"Bob | Weekend plans", L"bob.smith", {me, bob}}});

      // Older clients (first digit 3 or lower) show top-level windows titled
      // "Name (remark)"; newer ones dock the first conversation.
      if (!version.empty() && version[0] < L'4') {
        control.OpenConversation({ConversationKind::MultiChat, L"Alice Liddell (online)", true, true, false});
        control.OpenConversation({ConversationKind::MultiChat, L"Bob (away)", true, true, false});
      } else {
        control.OpenConversation({ConversationKind::Docked, L"Alice Liddell"});
        control.OpenConversation({ConversationKind::Conversation, L"Bob"});
      }
    });
    client.Wait();
  } catch (const ChatClientError& e) {
    MessageBoxW(nullptr, e.Text.c_str(), L"ChatClient", MB_ICONERROR);
    return 1;
  }
  return 0;
}
