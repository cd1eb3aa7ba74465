// The tracking loop of the main window: every tick finds the chat
// client's conversation windows by their window classes, lays a monitor
// window into each visible one that has none and keeps every monitor
// window over its conversation's message area.
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "MainWindow.h"
#include "MonitorWindow.h"

namespace {

// Window rectangles (screen) of the chat controls last met; a window
// without one of them keeps the value of an earlier one.
RECT ContentRect{};
RECT MeRect{};
RECT EntryRect{};

constexpr int NameCount = 254;
const wchar_t* const MonitorClassName = L"TfrmSkype_Monitor.UnicodeClass";

void AddFound(HWND window) {
  wchar_t title[NameCount] = {};
  GetWindowTextW(window, title, NameCount);
  FoundTitles->Add(title);
  FoundHandles->Add(IntToStr(reinterpret_cast<std::uintptr_t>(window)));
}

HWND FoundHandle(int index) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(FoundHandles->Strings(index))));
}

// An enumeration callback parks what it raises, so the exception reaches
// the tick after the enumeration has returned.
template <class F> BOOL Guarded(LPARAM data, F&& body) {
  try {
    body();
    return TRUE;
  } catch (...) {
    *reinterpret_cast<std::exception_ptr*>(data) = std::current_exception();
    return FALSE;
  }
}

BOOL CALLBACK EnumMultiChatWindowsProc(HWND window, LPARAM data) {
  return Guarded(data, [window] {
    wchar_t name[NameCount] = {};
    GetClassNameW(window, name, NameCount);
    if (!std::wcscmp(name, L"TskMultiChatForm.UnicodeClass") || !std::wcscmp(name, L"TskMultiChatForm"))
      AddFound(window);
  });
}

BOOL CALLBACK EnumChatControlsProc(HWND window, LPARAM data) {
  return Guarded(data, [window] {
    char name[NameCount] = {};
    GetClassNameA(window, name, NameCount);
    if (!std::strcmp(name, "TChatContentControl")) GetWindowRect(window, &ContentRect);
    else if (!std::strcmp(name, "TMeControl")) GetWindowRect(window, &MeRect);
    else if (!std::strcmp(name, "TChatEntryControl")) GetWindowRect(window, &EntryRect);
  });
}

template <class Enumerate> void RunEnumeration(Enumerate&& enumerate) {
  std::exception_ptr raised;
  enumerate(reinterpret_cast<LPARAM>(&raised));
  if (raised) std::rethrow_exception(raised);
}

// The conversation windows among Parent's children, or among the
// top-level windows when Parent is null.
void EnumConversationForms(HWND parent) {
  HWND previous = nullptr;
  HWND window;
  do {
    window = FindWindowExW(parent, previous, L"TConversationForm.UnicodeClass", nullptr);
    if (!window) window = FindWindowExW(parent, previous, L"TConversationForm", nullptr);
    if (window) AddFound(window);
    previous = window;
  } while (window);
}

// The conversation name of a window title: the newer layout's title as it
// stands, the older one's text before "(".
WideString ConversationName(const WideString& title, Cardinal generation) {
  if (generation != 3) return title;
  const std::size_t bracket = title.find(L'(');
  return bracket == WideString::npos ? WideString() : Trim(title.substr(0, bracket));
}

}  // namespace

void TfrmSkype_Main::tmrMainTimer(TObject*) {
  if (FTimerBusy == 1) return;
  FTimerBusy = 1;
  try {
    TrackConversations();
  } catch (...) {
  }
  FTimerBusy = 0;
}

void TfrmSkype_Main::TrackConversations() {
  FoundTitles->Clear();
  FoundHandles->Clear();
  if (FSkypeUIVersion == 3) {
    RunEnumeration([](LPARAM data) { EnumWindows(EnumMultiChatWindowsProc, data); });
  } else {
    HWND main = FindWindowA("tSkMainForm.UnicodeClass", nullptr);
    if (!main) main = FindWindowA("tSkMainForm", nullptr);
    EnumConversationForms(nullptr);
    EnumConversationForms(main);
  }

  for (int i = 0; i < FoundTitles->Count(); ++i) {
    const WideString name = ConversationName(FoundTitles->Strings(i), FSkypeUIVersion);
    if (name.empty()) continue;
    const HWND conversation = FoundHandle(i);
    if (!FindWindowExW(conversation, nullptr, MonitorClassName, name.c_str()) && IsWindowVisible(conversation))
      AttachMonitor(name, conversation);
    else
      PlaceMonitor(conversation);
  }
}

void TfrmSkype_Main::AttachMonitor(const WideString& name, HWND conversation) {
  // A monitor of this name whose conversation window is gone goes.
  for (int slot = 0; slot < MonitorSlots; ++slot)
    if (FMonitors[slot] && FMonitors[slot]->Caption() == name && !IsWindow(FMonitors[slot]->FSkypeWnd))
      FreeMonitor(slot);

  int target = -1;
  for (int slot = 0; slot < MonitorSlots && target < 0; ++slot)
    if (!FMonitors[slot]) target = slot;
  int reused = -1;
  for (int slot = 0; slot < MonitorSlots; ++slot)
    if (FMonitors[slot] && FMonitors[slot]->FSkypeWnd == conversation) reused = slot;
  if (reused >= 0) {
    target = reused;
  } else {
    // Every slot is taken: the first monitor whose conversation window is
    // gone makes room, else this conversation goes without.
    for (int slot = 0; slot < MonitorSlots && target < 0; ++slot)
      if (!IsWindow(FMonitors[slot]->FSkypeWnd)) {
        FreeMonitor(slot);
        target = slot;
      }
    if (target < 0) return;
    FMonitors[target] = New<TfrmSkype_Monitor>(nullptr);
  }

  TfrmSkype_Monitor* const monitor = FMonitors[target];
  monitor->SetCaption(name);
  monitor->pnlInput->SetHeight(145);
  monitor->FSkypeWnd = conversation;
  const HWND window = monitor->Handle();
  ::SetParent(window, conversation);
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_CHILD);
  SetForegroundWindow(conversation);
  monitor->Show();
  monitor->mniDoubleClick(this);
  monitor->mniSendChineseClick(cbbSendLang);
  monitor->mniRecvChineseClick(cbbRecvLang);
  SetForegroundWindow(window);
  if (monitor->pnlInput->Visible()) monitor->edtInput->SetFocus();
}

void TfrmSkype_Main::PlaceMonitor(HWND conversation) {
  // By the conversation's window: a name may belong to two conversations,
  // or to a monitor whose conversation closed and took its window along,
  // which asking for its window would make again as a stray top-level one.
  TfrmSkype_Monitor* monitor = nullptr;
  for (TfrmSkype_Monitor* candidate : FMonitors)
    if (candidate && candidate->FSkypeWnd == conversation && candidate->HandleAllocated()) monitor = candidate;
  if (!monitor) return;

  RunEnumeration([conversation](LPARAM data) { EnumChildWindows(conversation, EnumChatControlsProc, data); });
  const int width = ContentRect.right - ContentRect.left;
  int height = (ContentRect.bottom - ContentRect.top) + (MeRect.bottom - MeRect.top);
  if (FSkypeUIVersion == 4) height += EntryRect.bottom - EntryRect.top;

  RECT outer, client;
  GetWindowRect(conversation, &outer);
  ::GetClientRect(conversation, &client);
  const int border = ((outer.right - outer.left) - (client.right - client.left)) / 2;
  const int captionHeight = (outer.bottom - outer.top) - (client.bottom - client.top) - 2 * border;
  const int x = ContentRect.left - outer.left - border;
  const int y = ContentRect.top - outer.top - captionHeight - border;

  const HWND window = monitor->Handle();
  // Moving and repainting a window that already stands in place would
  // make it flicker every tick.
  auto inPlace = [window, conversation](int left, int top, int w, int h) {
    RECT current;
    GetWindowRect(window, &current);
    MapWindowPoints(nullptr, conversation, reinterpret_cast<POINT*>(&current), 2);
    return current.left == left && current.top == top && current.right - current.left == w &&
           current.bottom - current.top == h;
  };
  if (monitor->FStopped) {
    const int w = monitor->pnlStart->Width();
    const int h = monitor->pnlStart->Height();
    if (inPlace(x, y, w, h)) return;
    monitor->SetWidth(w);
    monitor->SetHeight(h);
    MoveWindow(window, x, y, w, h, TRUE);
    return;
  }
  if (inPlace(x, y, width, height)) return;
  MoveWindow(window, x, y, width, height, TRUE);
  SetWindowRgn(window, CreateRectRgn(0, 0, width, height), TRUE);
}
