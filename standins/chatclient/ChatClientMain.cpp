// The chat client simulator as a program of its own, for running Velquin
// by hand: "ChatClient.exe [version]". It registers the automation server
// beside it, shows the demo conversations with their chats and runs until its
// main window is closed (or a control asks it to quit).
#include <windows.h>

#include "ChatClientSimulator.h"
#include "DemoConversations.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (ChatChannel::FindClient()) return 0;  // one client at a time
  RegisterServerBesideProgram();
  try {
    ChatClientSimulator client([](ChatClientControl& control) { ShowDemoConversations(control, DemoVersionArgument()); });
    client.Wait();
  } catch (const ChatClientError& e) {
    MessageBoxW(nullptr, e.Text.c_str(), L"ChatClient", MB_ICONERROR);
    return 1;
  }
  return 0;
}
