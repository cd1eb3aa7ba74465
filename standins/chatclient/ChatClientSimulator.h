// The chat client simulator: the client's windows and the state behind
// its automation object, on a thread of its own. Tests and the demo
// program run it in their process, so that a window re-parented under a
// conversation window is painted; ChatClient.exe runs it as a process of
// its own. Everything is driven through its control window
// (ChatClientControl).
#pragma once

#include <functional>
#include <optional>
#include <thread>

#include "ChatClientControl.h"

class ChatClientSimulator {
 public:
  // Starts the thread, lets Setup script the client, and returns once the
  // client can be found (ChatChannel::FindClient). The client opens its
  // main window, runs and attaches by default.
  explicit ChatClientSimulator(const std::function<void(ChatClientControl&)>& setup = {});
  // Ends the simulator unless it has ended already.
  ~ChatClientSimulator();
  ChatClientSimulator(const ChatClientSimulator&) = delete;
  ChatClientSimulator& operator=(const ChatClientSimulator&) = delete;

  HWND Window() const { return window_; }
  // A control bound to this simulator, for the constructing thread.
  ChatClientControl& Control() { return *control_; }
  // Waits until the simulator ends (Quit, or its main window closed by
  // the user), processing this thread's messages meanwhile: the client's
  // windows may send to this thread's windows.
  void Wait();

 private:
  void Run(HANDLE ready);
  void End();
  HWND window_ = nullptr;
  HANDLE ended_ = nullptr;
  std::thread thread_;
  std::optional<ChatClientControl> control_;
};
