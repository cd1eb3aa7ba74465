// Driving a monitor window as the user does: a conversation of the chat
// client simulator with translation started over it, keys typed into the
// input box, the display read back with its colours, the history files,
// and the windows that open modally while the main thread waits.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "MonitorWindow.h"
#include "OstrelleControl.h"
#include "SpeechServer.h"
#include "VelquinEnvironment.h"

inline const ChatUser kMe{L"me.here", L"Me Here", L""};
inline const ChatUser kAlice{L"alice", L"Alice Liddell", L""};
inline const ChatUser kBob{L"bob.smith", L"Bob Smith", L"Bob"};
inline const ChatUser kCarol{L"carol", L"Carol King", L""};

// Runs Action on a thread of its own once a visible window of the class
// shows in this process; the main thread goes on processing messages.
class WindowAction {
 public:
  WindowAction(const wchar_t* className, std::function<void(HWND)> action);
  ~WindowAction();
  WindowAction(const WindowAction&) = delete;
  WindowAction& operator=(const WindowAction&) = delete;
  bool Done() const { return done_; }

 private:
  // Before the thread, which reads them from its first moment.
  std::atomic<bool> done_ = false;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The visible window of the class in this process, or null.
HWND FindProcessWindow(const wchar_t* className);
// The top-level windows of the class in this process, shown or not.
int CountProcessWindows(const wchar_t* className);

class MonitorTest : public VelquinTest {
 protected:
  void SetUp() override;

  // Opens a conversation, starts translation over it (the main window made
  // first when there is none) and returns its monitor window.
  TfrmSkype_Monitor* OpenMonitor(const std::wstring& title, ConversationKind kind = ConversationKind::Conversation);
  // The same, with read-aloud on and the speech going to Server, which
  // answers every utterance with a short sound.
  TfrmSkype_Monitor* OpenSpeakingMonitor(const std::wstring& title, SpeechServer& server);
  // The first request for speech that Server got, waited for; empty when
  // none came.
  static std::string FirstSpeechRequest(const SpeechServer& server);
  // Ends translation and frees the main window, so that the next case
  // starts afresh.
  void CloseAll();

  // Posts the text as typed characters, then Enter as a key press; the
  // latter returns once the engine's answers have been handled.
  static void Type(TfrmSkype_Monitor* monitor, const std::wstring& text);
  static void PressEnter(TfrmSkype_Monitor* monitor, UINT modifier = 0);
  // What the display shows, with lone CRs as the control keeps them.
  static std::wstring Display(TfrmSkype_Monitor* monitor);
  // The colour of the display's characters at the first place that holds
  // Text; CLR_INVALID when the text is not shown.
  static COLORREF ColorOf(TfrmSkype_Monitor* monitor, const std::wstring& text);

  static std::wstring Hint(const wchar_t* key) { return frmSkype_Main->GetHintText(key); }
  // Today's day file of the partner.
  static std::wstring HistoryFile(const std::wstring& partner);
  static std::wstring Today();
  // A day file's bytes as UTF-16 units (its marks included).
  static std::wstring ReadUtf16(const std::wstring& path);

  std::vector<SentMessage> SentSince(std::size_t before) {
    const std::vector<SentMessage> all = client.Sent();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
  }

  std::vector<HWND> conversations_;
};

// The test engine's log.
int EngineCalls();
int EngineAnswers();
// Lets the answers that the engine holds go.
void ReleaseEngineAnswers();
// Processes messages until every call to the engine has been answered and
// its handler has run.
bool WaitForAnswers();
OstrelleCall EngineCall(int index);
