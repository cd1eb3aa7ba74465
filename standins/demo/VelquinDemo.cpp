// Velquin as a person trying it out meets it: "VelquinDemo.exe [version]".
// Velquin's program block runs with the chat client simulator on a thread
// of its own in the same process, showing its demo conversations (the
// version picks the client's window layout), and with the loopback speech
// service; the test engine and Brevlon lie beside the program. Under Wine
// a window laid into another process's window is never painted, so only
// so do the monitor windows show over the conversations.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>

#include "ChatClientSimulator.h"
#include "ConfirmForm.h"
#include "DemoConversations.h"
#include "MainWindow.h"
#include "RunOnceOnly.h"
#include "SpeechServer.h"
#include "VelquinStartup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    RegisterServerBesideProgram();
    // Monitor windows take the speech host when they are made.
    SpeechServer speech;
    SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", speech.Host().c_str());
    std::optional<ChatClientSimulator> client;
    StartVelquinUnits();
    Application->Initialize();
    if (!AlreadyRunning(Application->Handle())) {
      client.emplace([](ChatClientControl& control) { ShowDemoConversations(control, DemoVersionArgument()); });
      Application->MainFormOnTaskBar = true;
      Application->SetTitle("Mirquel");
      Application->CreateForm(frmSkype_Main);
      Application->CreateForm(frmConfirm);
      Application->Run();
    }
    // Velquin's windows go before the client's, which hold them.
    StopVelquinUnits();
  } catch (const ChatClientError& e) {
    MessageBoxW(nullptr, e.Text.c_str(), L"VelquinDemo", MB_ICONERROR);
    return 1;
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "VelquinDemo", MB_ICONERROR);
    return 1;
  }
  return 0;
}
