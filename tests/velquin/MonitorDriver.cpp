/*
 * Helpers that drive a monitor window of the program under test from the test's main thread. They
 * open a simulated conversation and wait for its monitor, post typed characters and Enter into the
 * input box, and read the rich-edit display back with its colours. They also read the test
 * engine's call log through functions looked up in EngineLibrary. WindowAction runs its callback
 * on a thread of its own, so a modal window can be handled while the main thread keeps pumping.
 * PressEnter ends in WaitForAnswers, which pumps until the engine's answer count reaches its call
 * count, so the checks that follow see what the handlers posted.
 */
#include "MonitorDriver.h"

#include <richedit.h>

#include <algorithm>
#include <iterator>

#include "BrevlonDriver.h"
#include "EngineBinding.h"

namespace {

// Carries the wanted class into the enumeration callback through its LPARAM and brings the first
// match back out; window stays null when nothing matches.
struct FoundWindow {
  const wchar_t* className;
  HWND window;
};

}  // namespace

HWND FindProcessWindow(const wchar_t* className) {
  FoundWindow found{className, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL __attribute__((stdcall)) {
        auto& f = *reinterpret_cast<FoundWindow*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        // The class name is read into 64 characters, so a longer class name is cut and never
        // equals className.
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // Windows of other processes, of other classes and hidden ones are passed over; TRUE keeps
        // EnumWindows going.
        if (pid != GetCurrentProcessId() || std::wstring(name) != f.className || !IsWindowVisible(window)) return TRUE;
        f.window = window;
        // FALSE stops the enumeration, so the first match in enumeration order is the result.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// Counts whatever TopLevelWindowsOf gives for this process, with no visibility test here, unlike
// FindProcessWindow.
int CountProcessWindows(const wchar_t* className) {
  return static_cast<int>(TopLevelWindowsOf(GetCurrentProcessId(), className).size());
}

WindowAction::WindowAction(const wchar_t* className, std::function<void(HWND)> action)
    : thread_([this, className, action] {
        // Polls every 10 ms for up to 10 s, or until the destructor sets stop_. The signed
        // difference keeps the deadline right across a GetTickCount wrap: with end at 0x2700 after
        // wrapping, a tick of 0xFFFFFFF5 gives a negative LONG and the loop goes on.
        for (DWORD end = GetTickCount() + 10000; !stop_ && static_cast<LONG>(GetTickCount() - end) < 0; Sleep(10))
          if (const HWND window = FindProcessWindow(className)) {
            action(window);
            // Set after the action returns, so Done() means the action has finished, not merely
            // started.
            done_ = true;
            // Acts on the first window found, once.
            return;
          }
      }) {}

WindowAction::~WindowAction() {
  stop_ = true;
  // stop_ only cuts the polling short; an action already running is waited for here, so everything
  // it captured must still be alive.
  thread_.join();
}

void MonitorTest::SetUp() {
  VelquinTest::SetUp();
  // Every case starts with the chat #alice, named Alice before the bar, and three friends, which
  // the partner lookups search.
  client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
  client.SetFriends({kAlice, kBob, kCarol});
}

TfrmSkype_Monitor* MonitorTest::OpenMonitor(const std::wstring& title, ConversationKind kind) {
  const HWND conversation = client.OpenConversation({kind, title});
  // Recorded so that CloseAll can close it.
  conversations_.push_back(conversation);
  if (!frmSkype_Main) CreateMainWindow();
  // When the main window's timer already runs, translation is not started again.
  if (!frmSkype_Main->tmrMain->Enabled()) {
    EXPECT_TRUE(StartTranslation(0, 2));
  }
  // Waits until a monitor belongs to this conversation; the EXPECT below names the title when none
  // appeared.
  Track([&] { return MonitorOf(conversation) != nullptr; });
  TfrmSkype_Monitor* const monitor = MonitorOf(conversation);
  EXPECT_NE(monitor, nullptr) << "no monitor over " << testing::PrintToString(title);
  PumpMessages(100);  // placed by the next tick
  return monitor;
}

void MonitorTest::CloseAll() {
  // conversations_ is cleared below, so a later OpenMonitor in the same case starts a fresh list.
  FreeMainWindow();
  for (const HWND conversation : conversations_) client.CloseConversation(conversation);
  conversations_.clear();
}

void MonitorTest::Type(TfrmSkype_Monitor* monitor, const std::wstring& text) {
  const HWND edit = monitor->edtInput->Handle();
  // Each character goes as WM_CHAR with a repeat count of 1, straight into the edit's queue; the
  // pump lets them all be handled before Enter.
  for (const wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
  PumpMessages(50);
}

void MonitorTest::PressEnter(TfrmSkype_Monitor* monitor, UINT modifier) {
  const HWND edit = monitor->edtInput->Handle();
  // The modifier held in this thread's key state while the keys are handled.
  BYTE keys[256] = {}, held[256] = {};
  GetKeyboardState(keys);
  std::copy(std::begin(keys), std::end(keys), held);
  // 0x80 is the down bit of the key state table. For Shift, VK_SHIFT and VK_LSHIFT are marked; for
  // any other modifier, VK_LCONTROL is marked with it, e.g. VK_CONTROL sets held[VK_CONTROL] and
  // held[VK_LCONTROL].
  if (modifier) held[modifier] = held[modifier == VK_SHIFT ? VK_LSHIFT : VK_LCONTROL] = 0x80;
  // Changes only this thread's key state, which is what key handlers read while the posted keys
  // are handled.
  SetKeyboardState(held);
  // The message loop translates the key into its character.
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
  // Through the application's loop, which offers keys to the form first.
  for (const DWORD end = GetTickCount() + 100; static_cast<LONG>(GetTickCount() - end) < 0; Sleep(5))
    Application->ProcessMessages();
  // The real state is put back after 100 ms, so later steps see no modifier held.
  SetKeyboardState(keys);
  WaitForAnswers();
}

bool WaitForAnswers() {
  // The chat client's events arrive during its request and are handed on
  // through this thread's queue: their calls are made once it is pumped.
  PumpMessages(0);
  // Ends when answers catch up with calls, or after 10 s; with no calls made it ends at once,
  // since 0 >= 0.
  const bool answered = PumpUntil([] { return EngineAnswers() >= EngineCalls(); }, 10000);
  PumpMessages(50);  // what the handlers posted
  return answered;
}

std::wstring MonitorTest::Display(TfrmSkype_Monitor* monitor) {
  // Room for 16383 characters and the terminator; cb counts bytes, so sizeof text is passed.
  wchar_t text[16384] = {};
  // Code page 1200 asks for UTF-16; GT_DEFAULT keeps paragraph ends as lone CRs.
  GETTEXTEX how{sizeof text, GT_DEFAULT, 1200, nullptr, nullptr};
  SendMessageW(monitor->edtReceive->Handle(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how),
               reinterpret_cast<LPARAM>(text));
  return text;
}

COLORREF MonitorTest::ColorOf(TfrmSkype_Monitor* monitor, const std::wstring& text) {
  // Offsets into Display's text serve as character positions because both count a paragraph end as
  // one CR; only the first occurrence is looked at.
  const std::size_t at = Display(monitor).find(text);
  if (at == std::wstring::npos) return CLR_INVALID;
  const HWND edit = monitor->edtReceive->Handle();
  // E.g. a 5-character text found at 12 selects 12 to 17.
  CHARRANGE range{static_cast<LONG>(at), static_cast<LONG>(at + text.size())};
  // The display's selection stays changed after this returns.
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  // With SCF_SELECTION the control clears CFM_COLOR in dwMask when the selection mixes colours.
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  // One colour over the whole range, and not the automatic one.
  if (!(format.dwMask & CFM_COLOR) || (format.dwEffects & CFE_AUTOCOLOR)) return CLR_INVALID;
  return format.crTextColor;
}

std::wstring MonitorTest::Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[16];
  // Zero-padded year-month-day, ten characters and a terminator, e.g. year 5, month 3, day 7 gives
  // 0005-03-07.
  swprintf(date, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

std::wstring MonitorTest::HistoryFile(const std::wstring& partner) {
  // One folder per partner under History, and one file per local day.
  return ProgramFolder() + L"History\\" + partner + L"\\" + Today() + L".dat";
}

std::wstring MonitorTest::ReadUtf16(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  std::wstring text;
  // Pairs bytes little-endian: 0x41 0x00 gives L'A'. An odd last byte is dropped, and a byte order
  // mark stays at the front as U+FEFF.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

int EngineCalls() {
  // The export is looked up by name at each call; WaitForAnswers compares this count with
  // EngineAnswers.
  return reinterpret_cast<OstrelleCallCountProc>(GetProcAddress(EngineLibrary, "OstrelleCallCount"))();
}

int EngineAnswers() {
  return reinterpret_cast<OstrelleAnsweredProc>(GetProcAddress(EngineLibrary, "OstrelleAnswered"))();
}

void ReleaseEngineAnswers() {
  reinterpret_cast<OstrelleReleaseProc>(GetProcAddress(EngineLibrary, "OstrelleRelease"))();
}

OstrelleCall EngineCall(int index) {
  OstrelleCall call{};
  // An index the engine does not have fails the test, and the zeroed call is returned.
  EXPECT_TRUE(reinterpret_cast<OstrelleGetCallProc>(GetProcAddress(EngineLibrary, "OstrelleGetCall"))(index, &call));
  return call;
}

TfrmSkype_Monitor* MonitorTest::OpenSpeakingMonitor(const std::wstring& title, SpeechServer& server) {
  // Registered before the monitor exists, so the first utterance already finds an answer.
  server.Answer("/translate_tts", AudioReply(50));
  // The speech queue takes its host when the monitor makes it.
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", server.Host().c_str());
  TfrmSkype_Monitor* const monitor = OpenMonitor(title);
  // Cleared right after, so monitors made later do not take this host.
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", nullptr);
  // Auto-read is switched on only when a monitor came up.
  if (monitor) Click(frmSkype_Main->chkAutoRead);
  return monitor;
}

std::string MonitorTest::FirstSpeechRequest(const SpeechServer& server) {
  std::string line;
  // Polls the logged requests for up to 10 s; empty when no request line held the speech path by
  // then.
  PumpUntil(
      [&] {
        for (const LoggedRequest& r : server.Requests())
          if (r.Line.find("/translate_tts?") != std::string::npos) line = r.Line;
        return !line.empty();
      },
      10000);
  return line;
}
