/*
 * Runs a simulated chat client on a thread of its own. A Client owns a message-only control window
 * that takes WM_COPYDATA requests, a main window with a contact list, and conversation windows
 * whose class names and child controls follow the kinds of ConversationKind. ControlProc decodes
 * each request and Execute runs it, either as an automation command, which also enrols the sender
 * as an event listener, or as a test-control command. The reply goes back to the sender's channel
 * window before its request returns, and Fire sends events to every listener. ChatClientSimulator
 * starts the thread, waits for the control window, runs the setup through a ChatClientControl, and
 * only then titles the control window "ready".
 */
#include "ChatClientSimulator.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ServerRegistration.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Bound on each reply and event send. A listener that does not take an event within it counts as
// undelivered in Fire.
constexpr UINT kEventTimeoutMs = 5000;
constexpr long kMessageReceived = 2;  // the message status of a message that arrived

// The main and conversation classes come in pairs, with and without ".UnicodeClass", chosen by
// PlainClass. IsConversationClass accepts all four conversation names.
constexpr wchar_t kMainClass[] = L"tSkMainForm.UnicodeClass";
constexpr wchar_t kMainPlainClass[] = L"tSkMainForm";
constexpr wchar_t kConversationClass[] = L"TConversationForm.UnicodeClass";
constexpr wchar_t kConversationPlainClass[] = L"TConversationForm";
constexpr wchar_t kMultiChatClass[] = L"TskMultiChatForm.UnicodeClass";
constexpr wchar_t kMultiChatPlainClass[] = L"TskMultiChatForm";
constexpr wchar_t kContentClass[] = L"TChatContentControl";
constexpr wchar_t kMeClass[] = L"TMeControl";
constexpr wchar_t kEntryClass[] = L"TChatEntryControl";

// Window sizes: a conversation window, the main window, and the main
// window's list column left of a docked conversation. Top-level
// conversations open right of the main window: under Wine without a
// window manager a top-level window lying wholly inside an older one of
// the process is never painted.
constexpr int kConversationWidth = 520, kConversationHeight = 620;
// kListWidth is also where a docked conversation starts: in a main client area 684 pixels wide, a
// docked conversation lies at x 180 and is 504 wide.
constexpr int kMainWidth = 700, kMainHeight = 600, kListWidth = 180;
constexpr int kConversationLeft = 720, kConversationTop = 40;

// Dock switches a conversation between these two styles and carries WS_VISIBLE over, so docking
// neither shows nor hides it.
const DWORD kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
const DWORD kDockedStyle = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// A conversation that shows a chat: the band above the message area
// holds the partner's last received message and the reply row.
constexpr int kChatBandHeight = 66, kPlainBandHeight = 50;
// In LayOut, for a client width of 500, the reply box runs from x 10 with width 354 (500 − 26 −
// 120), and the button starts at 370 (500 − 10 − 120), leaving a gap of 6 pixels.
constexpr int kReplyButtonWidth = 120;

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// The module that the client's windows belong to: the client's own library
// beside this program, as a real client's windows belong to the client and
// never to a program that runs beside it (which may take its own module's
// windows for its own: a skin engine paints them).
HINSTANCE ClientModule() {
  // Computed once per process. If the library cannot be loaded, windows fall back to this module.
  static const HINSTANCE module = [] {
    wchar_t path[MAX_PATH];
    std::wstring library(path, GetModuleFileNameW(ThisModule(), path, MAX_PATH));
    // Keeps everything up to and including the last backslash and appends the DLL name. With no
    // backslash, or an empty path from a failed call, npos + 1 is 0 and only the bare name
    // remains.
    library.erase(library.find_last_of(L'\\') + 1) += kAutomationDllName;
    const HINSTANCE loaded = LoadLibraryW(library.c_str());
    return loaded ? loaded : ThisModule();
  }();
  return module;
}

// A failed call leaves the name empty; longer names are cut to 255 characters.
std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

bool IsConversationClass(const std::wstring& c) {
  return c == kConversationClass || c == kConversationPlainClass || c == kMultiChatClass || c == kMultiChatPlainClass;
}

[[noreturn]] void Fail(const std::wstring& text, HRESULT code = E_FAIL) { throw ChatClientError(code, text); }

// Lays the chat controls out in the conversation window's client area:
// the message area on top, the own-status bar below it, the typing area
// at the bottom; a window that shows a chat has the partner's band above
// them.
void LayOut(HWND conversation) {
  // For a client height of 600 with a band, the message area runs from 66 to 430 (600 − 170 − 66
  // high), the own-status bar from 430 to 470, and the typing area from 480 to 590. Without the
  // band the message area starts at 50.
  RECT c;
  GetClientRect(conversation, &c);
  const int w = c.right, h = c.bottom;
  // Only AddChatView creates the reply box, so its presence marks a window that shows a chat.
  const bool band = GetDlgItem(conversation, kChatReplyBoxId) != nullptr;
  const int top = band ? kChatBandHeight : kPlainBandHeight;
  for (HWND child = GetWindow(conversation, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(child);
    if (cls == kContentClass) {
      MoveWindow(child, 10, top, w - 20, h - 170 - top, TRUE);
      RECT inside;
      GetClientRect(child, &inside);
      // The message pane fills the message area's client rectangle, so the area's border stays
      // around it.
      if (HWND pane = GetDlgItem(child, kChatPaneId)) MoveWindow(pane, 0, 0, inside.right, inside.bottom, TRUE);
    } else if (cls == kMeClass) {
      MoveWindow(child, 10, h - 170, w - 20, 40, TRUE);
    } else if (cls == kEntryClass) {
      MoveWindow(child, 10, h - 120, w - 20, 110, TRUE);
    }
  }
  if (!band) return;
  // The band's rows: the received line at y 8, 18 high, then the reply box (31 to 55) and the
  // button (30 to 56), all inside kChatBandHeight.
  MoveWindow(GetDlgItem(conversation, kChatReceivedId), 10, 8, w - 20, 18, TRUE);
  MoveWindow(GetDlgItem(conversation, kChatReplyBoxId), 10, 31, w - 26 - kReplyButtonWidth, 24, TRUE);
  MoveWindow(GetDlgItem(conversation, kChatReplyButtonId), w - 10 - kReplyButtonWidth, 30, kReplyButtonWidth, 26, TRUE);
}

// A message as a chat window shows it: line breaks as the edit control
// takes them, or as blanks on one line.
std::wstring PaneText(const std::wstring& text, bool oneLine) {
  // A "\r\n" pair counts as one break, and a lone "\r" or "\n" is one break too: "a\r\nb\nc"
  // becomes "a b c" on one line and "a\r\nb\r\nc" otherwise. Tabs become blanks only on one line.
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += oneLine ? L" " : L"\r\n";
    } else {
      out += oneLine && c == L'\t' ? L' ' : c;
    }
  }
  return out;
}

// The own user's handle: the first member of every chat.
std::wstring OwnHandle(const ChatInfo& chat) { return chat.Members.empty() ? std::wstring() : chat.Members.front().Handle; }

std::wstring TimeNow() {
  wchar_t time[64] = L"";
  // A null time asks for the current local time in the user's format; a failure leaves the text
  // empty.
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 64);
  return time;
}

std::wstring TextOf(HWND window) {
  // One extra character for the terminator, then trimmed to the count GetWindowTextW reports.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Enter in the reply box sends the reply, as the button does.
LRESULT CALLBACK ReplyBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The edit's own procedure, stored in its user data by AddChatView when the box was subclassed.
  const auto inherited = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Enter arrives twice, as the key press and as the character "\r". Both are swallowed so the
  // edit never sees them, but only the key press clicks the button, so one press sends once.
  if ((msg == WM_CHAR || msg == WM_KEYDOWN) && wParam == (msg == WM_CHAR ? L'\r' : VK_RETURN)) {
    if (msg == WM_KEYDOWN) {
      const HWND button = GetDlgItem(GetParent(window), kChatReplyButtonId);
      SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(kChatReplyButtonId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
    return 0;
  }
  return CallWindowProcW(inherited, window, msg, wParam, lParam);
}

// The client: its windows and the state behind the automation object.
// Lives on the simulator thread; every request runs there.
class Client {
 public:
  Client();
  ~Client();
  HWND Control() const { return control_; }

 private:
  static LRESULT CALLBACK ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ConversationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ContentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static void RegisterClasses();

  ChatFields Execute(HWND sender, const ChatFields& request);
  ChatFields Automation(const std::wstring& command, const ChatFields& request);
  void Fire(const ChatFields& event);
  const ChatInfo& FindChat(const std::wstring& name) const;
  // The chat of that name, or null when the client does not list it.
  const ChatInfo* ListedChat(const std::wstring& name) const;
  void CheckClient() const {
    if (!clientError_.empty()) Fail(clientError_);
  }

  HWND SetMainWindow(bool present, bool plainClass);
  // The main window's contact list: the friends by name.
  void ListContacts();
  HFONT Font();
  HWND Open(const ConversationSetup& setup);
  HWND Conversation(const ChatFields& request) const;  // a conversation window of this client
  void Dock(HWND window, bool docked);
  void CloseAll();

  // Windows that show a chat (ConversationSetup::Chat).
  struct ChatView {
    HWND Window;
    std::wstring Chat;
  };
  void AddChatView(HWND window, const std::wstring& chat);
  // The partner's name as a window shows it: the friendly name before "|".
  std::wstring PartnerName(const std::wstring& chat) const;
  // Shows a message of the chat in the panes of its windows: sent by the
  // own user, or received from the partner.
  void ShowInChat(const std::wstring& chat, const std::wstring& text, bool sent);
  // A message reached the chat from Author, or from the partner when none
  // is named: the client reports it with its author.
  void Receive(const std::wstring& chat, const std::wstring& body, long status, const std::wstring& author = {});
  // Who writes into the chat as its partner: a dialog's partner, else the
  // first member after the own user; empty for a chat not listed.
  std::wstring PartnerHandle(const std::wstring& chat) const;
  // The partner's reply box of the window is sent.
  void Reply(HWND window);

  HWND control_ = nullptr;
  HWND main_ = nullptr;
  HFONT font_ = nullptr;
  // Counts the windows Open created; it drives the cascade of top-level conversations.
  int opened_ = 0;
  // Entries leave in ConversationProc on WM_NCDESTROY, so ShowInChat and Reply only reach live
  // windows.
  std::vector<ChatView> views_;
  // Set by "quit"; ControlProc acts on it only after the reply has gone out.
  bool quitting_ = false;

  // Reported by "version" until a test sets another.
  std::wstring version_ = L"4.2.0.169";
  bool running_ = true;
  // An empty text lets the call succeed. set-failure addresses these by the ChatFailure order:
  // attach, client, send, every, author.
  std::wstring attachError_, clientError_, sendError_, everyError_, authorError_;
  std::vector<ChatInfo> chats_;
  std::vector<ChatUser> friends_;
  std::vector<std::wstring> calls_;
  std::vector<SentMessage> sent_;
  // Added by any automation command or by "announce", removed by "bye" or when Fire finds the
  // window gone.
  std::vector<HWND> listeners_;  // channel windows of automation objects
};

void Client::RegisterClasses() {
  // The background brush is the system colour index plus one, the class convention for colour
  // brushes. Every class belongs to ClientModule, as do the windows created from it.
  auto add = [](const wchar_t* name, WNDPROC proc, int brush) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = ClientModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(brush + 1));
    wc.lpszClassName = name;
    RegisterClassExW(&wc);  // a second simulator of the process finds them registered
  };
  add(kChatClientControlClass, &Client::ControlProc, COLOR_WINDOW);
  add(kMainClass, &Client::MainProc, COLOR_APPWORKSPACE);
  add(kMainPlainClass, &Client::MainProc, COLOR_APPWORKSPACE);
  for (const wchar_t* c : {kConversationClass, kConversationPlainClass, kMultiChatClass, kMultiChatPlainClass})
    add(c, &Client::ConversationProc, COLOR_BTNFACE);
  add(kContentClass, &Client::ContentProc, COLOR_WINDOW);
  // The own-status bar and the typing area are bare placeholders with the default procedure.
  add(kMeClass, &DefWindowProcW, COLOR_BTNFACE);
  add(kEntryClass, &DefWindowProcW, COLOR_WINDOW);
}

Client::Client() {
  RegisterClasses();
  control_ = CreateWindowExW(0, kChatClientControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ClientModule(), nullptr);
  if (!control_) Fail(L"Cannot create the chat client's control window");
  SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The client starts with its main window, as the non-plain class.
  SetMainWindow(true, false);
}

Client::~Client() {
  // Windows first, then the control window, and the shared font last, once no control that uses it
  // remains.
  CloseAll();
  DestroyWindow(control_);
  if (font_) DeleteObject(font_);
}

void Client::CloseAll() {
  // Destroying the main window takes its docked conversations along. The enumeration then reaches
  // only this thread's top-level windows, that is the undocked conversations.
  if (main_) DestroyWindow(std::exchange(main_, nullptr));
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM) -> BOOL __attribute__((stdcall)) {
        if (IsConversationClass(ClassOf(w))) DestroyWindow(w);
        return TRUE;
      },
      0);
}

LRESULT CALLBACK Client::ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Client*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Anything but WM_COPYDATA, or a message that arrives before the Client pointer is stored, goes
  // to the default procedure.
  if (msg != WM_COPYDATA || !self) return DefWindowProcW(window, msg, wParam, lParam);
  const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // Other kinds answer FALSE, which the sender's SendFields reports as not delivered.
  if (data.dwData != kChatRequest) return FALSE;
  const auto sender = reinterpret_cast<HWND>(wParam);
  // The reply starts with "ok" and gets the result fields appended. A failure replaces it with the
  // three fields that ChatChannel::Request turns back into a ChatClientError; any other exception,
  // such as std::out_of_range from a short request, becomes E_UNEXPECTED.
  ChatFields reply{L"ok"};
  try {
    const ChatFields result = self->Execute(sender, ReadFields(data));
    reply.insert(reply.end(), result.begin(), result.end());
  } catch (const ChatClientError& e) {
    reply = {L"error", Number(e.Code), e.Text};
  } catch (...) {
    reply = {L"error", Number(E_UNEXPECTED), L"Unexpected failure in the chat client"};
  }
  // The requester is still blocked in its own send, so it handles this reply inside that call and
  // sees it when the call returns.
  SendFields(sender, window, kChatReply, reply, kEventTimeoutMs);
  if (self->quitting_) {
    // While the requester waits, so that its windows inside ours go too.
    self->CloseAll();
    PostQuitMessage(0);
  }
  return TRUE;
}

LRESULT CALLBACK Client::ConversationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Runs for every resize, including the ones during CreateWindowExW before any child exists.
  if (msg == WM_SIZE) LayOut(window);
  auto* self = reinterpret_cast<Client*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && msg == WM_COMMAND && LOWORD(wParam) == kChatReplyButtonId && HIWORD(wParam) == BN_CLICKED) {
    try {
      self->Reply(window);
    } catch (...) {
      // Nothing may unwind through the system's frame; the reply stays in its box.
    }
    return 0;
  }
  // Drops the window's chat view as the window's last message, whether the window was closed by a
  // request, by CloseAll or by its parent.
  if (self && msg == WM_NCDESTROY) std::erase_if(self->views_, [&](const ChatView& v) { return v.Window == window; });
  return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK Client::ContentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message pane is read-only, yet white like the message area.
  if (msg == WM_CTLCOLORSTATIC) {
    // A read-only edit asks its parent for its colours through WM_CTLCOLORSTATIC, and the message
    // area is that parent.
    SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK Client::MainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Before the Client pointer is stored, WM_CLOSE takes the default path and only the window
  // closes.
  if (msg == WM_CLOSE) {
    // The user ends the client.
    if (auto* self = reinterpret_cast<Client*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      self->CloseAll();
      PostQuitMessage(0);
      return 0;
    }
  }
  if (msg == WM_SIZE) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // lParam carries the new client width and height: at 684 × 560, a docked conversation gets x
      // 180, 504 × 560, and the contact list 180 × 560.
      if (IsConversationClass(ClassOf(child))) MoveWindow(child, kListWidth, 0, LOWORD(lParam) - kListWidth, HIWORD(lParam), TRUE);
      else MoveWindow(child, 0, 0, kListWidth, HIWORD(lParam), TRUE);  // the contact list
    }
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

const ChatInfo& Client::FindChat(const std::wstring& name) const {
  const ChatInfo* chat = ListedChat(name);
  // An unknown chat name fails with E_INVALIDARG and the name in the text.
  if (!chat) Fail(L"No such chat: " + name, E_INVALIDARG);
  return *chat;
}

const ChatInfo* Client::ListedChat(const std::wstring& name) const {
  // The first chat of that name. The pointer refers into chats_ and lasts until set-chats rebuilds
  // the list.
  auto it = std::find_if(chats_.begin(), chats_.end(), [&](const ChatInfo& c) { return c.Name == name; });
  return it == chats_.end() ? nullptr : &*it;
}

void Client::Fire(const ChatFields& event) {
  // Events go to one listener after another, each waiting up to kEventTimeoutMs. A listener is
  // dropped only when delivery failed and its window no longer exists; one that is slow but alive
  // stays.
  std::erase_if(listeners_, [&](HWND l) { return !SendFields(l, control_, kChatEvent, event, kEventTimeoutMs) && !IsWindow(l); });
}

ChatFields Client::Execute(HWND sender, const ChatFields& request) {
  if (request.empty()) Fail(L"Empty request", E_INVALIDARG);
  const std::wstring& command = request[0];

  // The automation object's commands; its channel window gets the events.
  static const wchar_t* const automation[] = {L"hello", L"attach", L"version", L"client",  L"isrunning", L"start",
                                              L"focus", L"chats",  L"chat",    L"friends", L"send",      L"chatsend"};
  // The sender is enrolled once, before the command runs, so it stays a listener even when the
  // command fails.
  if (std::find(std::begin(automation), std::end(automation), command) != std::end(automation)) {
    if (std::find(listeners_.begin(), listeners_.end(), sender) == listeners_.end()) listeners_.push_back(sender);
    return Automation(command, request);
  }
  if (command == L"bye") {
    std::erase(listeners_, sender);
    return {};
  }

  // The tests' control.
  if (command == L"set-version") {
    // request.at throws std::out_of_range on a short request, which ControlProc reports as
    // E_UNEXPECTED.
    version_ = request.at(1);
  } else if (command == L"set-chats") {
    chats_.clear();
    // Each ReadChat moves at past one whole chat, so the loop ends exactly at the end of the
    // fields; a short tail throws as malformed. The list is cleared first, so set-chats replaces
    // it.
    for (std::size_t at = 1; at < request.size();) chats_.push_back(ReadChat(request, at));
  } else if (command == L"set-friends") {
    friends_.clear();
    for (std::size_t at = 1; at < request.size();) friends_.push_back(ReadUser(request, at));
    // Refreshes the main window's list at once.
    ListContacts();
  } else if (command == L"set-running") {
    running_ = ReadNumber(request, 1) != 0;
  } else if (command == L"set-failure") {
    std::wstring* texts[] = {&attachError_, &clientError_, &sendError_, &everyError_, &authorError_};
    const long which = ReadNumber(request, 1);
    // A number outside 0 to 4 fails.
    if (which < 0 || which >= static_cast<long>(std::size(texts))) Fail(L"No such call", E_INVALIDARG);
    *texts[which] = request.at(2);
  } else if (command == L"calls") {
    return calls_;
  } else if (command == L"sent") {
    ChatFields r;
    for (const SentMessage& m : sent_) r.insert(r.end(), {m.IntoChat ? L"chat" : L"user", m.Target, m.Text});
    return r;
  } else if (command == L"forget-sent") {
    // Swapping with an empty vector releases the storage too, not just the entries.
    std::vector<SentMessage>().swap(sent_);
  } else if (command == L"fire-attach") {
    Fire({L"attach", Number(ReadNumber(request, 1))});
  } else if (command == L"announce") {
    // Every channel window of the class among the message-only windows, of any process, is
    // enrolled once before attachment status 4 goes out to all listeners.
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, kChatChannelClass, nullptr));)
      if (std::find(listeners_.begin(), listeners_.end(), w) == listeners_.end()) listeners_.push_back(w);
    Fire({L"attach", Number(4)});
  } else if (command == L"fire-message") {
    // The author field may be empty, and Receive then picks the author itself.
    Receive(request.at(1), request.at(2), ReadNumber(request, 3), request.at(4));
  } else if (command == L"main-window") {
    return {WindowText(main_)};
  } else if (command == L"set-main-window") {
    return {WindowText(SetMainWindow(ReadNumber(request, 1) != 0, ReadNumber(request, 2) != 0))};
  } else if (command == L"open") {
    ConversationSetup setup;
    const long kind = ReadNumber(request, 1);
    // Only 0 to 2, the three ConversationKind values, are accepted.
    if (kind < 0 || kind > 2) Fail(L"No such conversation kind", E_INVALIDARG);
    setup.Kind = static_cast<ConversationKind>(kind);
    setup.Title = request.at(2);
    setup.Content = ReadNumber(request, 3) != 0;
    setup.Me = ReadNumber(request, 4) != 0;
    setup.Entry = ReadNumber(request, 5) != 0;
    setup.Visible = ReadNumber(request, 6) != 0;
    setup.PlainClass = ReadNumber(request, 7) != 0;
    setup.Chat = request.at(8);
    return {WindowText(Open(setup))};
  } else if (command == L"close") {
    // Conversation checks the handle before it is used.
    DestroyWindow(Conversation(request));
  } else if (command == L"rename") {
    SetWindowTextW(Conversation(request), request.at(2).c_str());
  } else if (command == L"show") {
    // Any nonzero flag shows the window without activating it.
    ShowWindow(Conversation(request), ReadNumber(request, 2) ? SW_SHOWNOACTIVATE : SW_HIDE);
  } else if (command == L"dock") {
    Dock(Conversation(request), ReadNumber(request, 2) != 0);
  } else if (command == L"quit") {
    // Only flags the quit; the windows close and the loop ends in ControlProc once the reply has
    // been sent.
    quitting_ = true;
  } else {
    Fail(L"Unknown request: " + command, E_INVALIDARG);
  }
  return {};
}

ChatFields Client::Automation(const std::wstring& command, const ChatFields& request) {
  // "hello" is exempt from the every-call failure, so a channel can still enrol and receive
  // events.
  if (!everyError_.empty() && command != L"hello") Fail(everyError_);
  if (command == L"attach") {
    const bool wait = ReadNumber(request, 2) != 0;
    // Both fields are logged verbatim, giving entries such as "attach 8 1", and the log entry is
    // written before any failure.
    calls_.push_back(L"attach " + request.at(1) + L" " + request.at(2));
    // Without waiting the outcome would only be reported by events.
    if (wait && !running_) Fail(L"The chat client is not running");
    if (wait && !attachError_.empty()) Fail(attachError_);
  } else if (command == L"version") {
    return {version_};
  } else if (command == L"client") {
    CheckClient();
  } else if (command == L"isrunning") {
    CheckClient();
    // "1" or "0".
    return {Number(running_)};
  } else if (command == L"start") {
    CheckClient();
    calls_.push_back(L"start " + request.at(1) + L" " + request.at(2));
    running_ = true;
  } else if (command == L"focus") {
    CheckClient();
    calls_.push_back(L"focus");
    // Raises the main window in the z-order without activating it; without a main window only the
    // log changes.
    if (main_) SetWindowPos(main_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (command == L"chats") {
    ChatFields names;
    for (const ChatInfo& c : chats_) names.push_back(c.Name);
    return names;
  } else if (command == L"chat") {
    ChatFields r;
    AppendChat(r, FindChat(request.at(1)));
    return r;
  } else if (command == L"friends") {
    ChatFields r;
    for (const ChatUser& u : friends_) AppendUser(r, u);
    return r;
  } else if (command == L"send") {
    const std::wstring& handle = request.at(1);
    if (!sendError_.empty()) Fail(sendError_);
    // A message is logged in sent_ only after both checks pass.
    if (handle.empty()) Fail(L"Invalid user handle", E_INVALIDARG);
    sent_.push_back({false, handle, request.at(2)});
    // The message lands in the dialog with that user, when there is one;
    // the own user, its author, is known from there.
    auto dialog = std::find_if(chats_.begin(), chats_.end(), [&](const ChatInfo& c) { return c.DialogPartner == handle; });
    // With no dialog the reply still carries two fields, both empty, so the reader always finds a
    // chat name and an author.
    if (dialog == chats_.end()) return {std::wstring(), std::wstring()};
    ShowInChat(dialog->Name, request.at(2), true);
    return {dialog->Name, OwnHandle(*dialog)};
  } else if (command == L"chatsend") {
    // An unknown chat fails before the send failure is checked.
    const ChatInfo& chat = FindChat(request.at(1));
    if (!sendError_.empty()) Fail(sendError_);
    sent_.push_back({true, chat.Name, request.at(2)});
    ShowInChat(chat.Name, request.at(2), true);
    return {OwnHandle(chat)};
  }
  return {};
}

HWND Client::SetMainWindow(bool present, bool plainClass) {
  // Any earlier main window goes first, taking its docked conversations along; present = false
  // stops there and answers a null window.
  if (main_) DestroyWindow(std::exchange(main_, nullptr));
  if (!present) return nullptr;
  main_ = CreateWindowExW(0, plainClass ? kMainPlainClass : kMainClass, L"ChatClient", kTopLevelStyle, 10, 10, kMainWidth,
                          kMainHeight, nullptr, nullptr, ClientModule(), nullptr);
  if (!main_) Fail(L"Cannot create the main window");
  // Stored only after creation, so messages during creation, WM_CLOSE among them, see no Client.
  SetWindowLongPtrW(main_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT m;
  GetClientRect(main_, &m);
  // The contact list fills the left column; MainProc's WM_SIZE keeps it so afterwards.
  CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                  kListWidth, m.bottom, main_, nullptr, ClientModule(), nullptr);
  ListContacts();
  ShowWindow(main_, SW_SHOWNOACTIVATE);
  return main_;
}

HWND Client::Open(const ConversationSetup& setup) {
  // Docked windows use the newer layout's classes, like Conversation.
  const wchar_t* cls = setup.Kind == ConversationKind::MultiChat
                           ? (setup.PlainClass ? kMultiChatPlainClass : kMultiChatClass)
                           : (setup.PlainClass ? kConversationPlainClass : kConversationClass);
  HWND w;
  if (setup.Kind == ConversationKind::Docked) {
    if (!main_) Fail(L"The client has no main window");
    RECT m;
    GetClientRect(main_, &m);
    w = CreateWindowExW(0, cls, setup.Title.c_str(), kDockedStyle, kListWidth, 0, m.right - kListWidth, m.bottom, main_,
                        nullptr, ClientModule(), nullptr);
  } else {
    // Top-level windows cascade by 0, 20 and 40 pixels; the fourth returns to the first position.
    const int step = 20 * (opened_ % 3);
    w = CreateWindowExW(0, cls, setup.Title.c_str(), kTopLevelStyle, kConversationLeft + step, kConversationTop + step,
                        kConversationWidth, kConversationHeight, nullptr, nullptr, ClientModule(), nullptr);
  }
  if (!w) Fail(L"Cannot create the conversation window");
  ++opened_;
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Clipped by their siblings: the monitor window laid over them stays whole.
  auto control = [&](bool wanted, const wchar_t* name, DWORD border) {
    if (wanted)
      CreateWindowExW(0, name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | border, 0, 0, 0, 0, w, nullptr,
                      ClientModule(), nullptr);
  };
  control(setup.Content, kContentClass, WS_BORDER);
  control(setup.Me, kMeClass, 0);
  control(setup.Entry, kEntryClass, WS_BORDER);
  // AddChatView first checks that the chat is listed. On any failure the half-built window is
  // destroyed before the error goes on.
  if (!setup.Chat.empty()) {
    try {
      AddChatView(w, setup.Chat);
    } catch (...) {
      DestroyWindow(w);
      throw;
    }
  }
  // WM_SIZE during creation came before the children existed, so they are laid out here.
  LayOut(w);
  if (setup.Visible) ShowWindow(w, SW_SHOWNOACTIVATE);
  return w;
}

HFONT Client::Font() {
  if (!font_) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // A negative height asks for a character height of 13 pixels. The font is made once, shared by
    // the contact list and the chat controls, and deleted by the destructor.
    metrics.lfMessageFont.lfHeight = -13;
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return font_;
}

void Client::ListContacts() {
  // Without a main window or its list box there is nothing to fill.
  const HWND list = main_ ? FindWindowExW(main_, nullptr, L"LISTBOX", nullptr) : nullptr;
  if (!list) return;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  // Emptied first, so each call shows exactly the current friends, by display name or, when that
  // is empty, by full name.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const ChatUser& u : friends_)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((u.DisplayName.empty() ? u.FullName : u.DisplayName).c_str()));
}

void Client::AddChatView(HWND window, const std::wstring& chat) {
  // Throws before any control is created, so an unknown chat leaves the window untouched.
  FindChat(chat);  // it must exist
  const std::wstring partner = PartnerName(chat);
  auto add = [&](HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, DWORD exStyle, int id) {
    HWND c = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ClientModule(), nullptr);
    if (!c) Fail(L"Cannot create the chat's controls");
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    return c;
  };
  add(window, L"STATIC", partner + L" has received nothing yet.", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, kChatReceivedId);
  HWND box = add(window, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kChatReplyBoxId);
  // The inner call installs ReplyBoxProc and returns the edit's own procedure, which is then kept
  // in the box's user data for ReplyBoxProc to call.
  SetWindowLongPtrW(box, GWLP_USERDATA, SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplyBoxProc)));
  add(window, L"BUTTON", L"Send as partner", WS_TABSTOP | BS_PUSHBUTTON, 0, kChatReplyButtonId);
  // The message pane exists only in a window that has a message area; ShowInChat skips windows
  // without one.
  if (HWND content = FindWindowExW(window, nullptr, kContentClass, nullptr))
    add(content, L"EDIT", L"", WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, kChatPaneId);
  // Registered only after every control exists, so a failed creation leaves no view behind.
  views_.push_back({window, chat});
}

std::wstring Client::PartnerName(const std::wstring& chat) const {
  const ChatInfo* listed = ListedChat(chat);
  if (!listed) return chat;  // dropped from the list meanwhile
  // Up to the first "|", trimmed of blanks: "  Ann Lee | group" gives "Ann Lee". A name with no
  // "|" is taken whole, and an empty or all-blank name gives the chat's name.
  std::wstring name = listed->FriendlyName.substr(0, listed->FriendlyName.find(L'|'));
  const std::size_t first = name.find_first_not_of(L' ');
  return first == std::wstring::npos ? chat : name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

void Client::ShowInChat(const std::wstring& chat, const std::wstring& text, bool sent) {
  for (const ChatView& v : views_) {
    if (v.Chat != chat) continue;
    const std::wstring partner = PartnerName(chat);
    // GetDlgItem on a null message area finds no pane, so such windows only get the received line.
    if (HWND pane = GetDlgItem(FindWindowExW(v.Window, nullptr, kContentClass, nullptr), kChatPaneId)) {
      // Each message becomes a header line "time  Me:" or "time  partner:", then the text with its
      // breaks, then one break.
      const std::wstring line = TimeNow() + L"  " + (sent ? L"Me" : partner) + L":\r\n" + PaneText(text, false) + L"\r\n";
      const LRESULT end = GetWindowTextLengthW(pane);
      // Moving the selection to the end and replacing it appends the line without rewriting the
      // pane's text.
      SendMessageW(pane, EM_SETSEL, end, end);
      SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    }
    // Only the own user's messages update the partner's received line, in the one-line form.
    if (sent) SetDlgItemTextW(v.Window, kChatReceivedId, (partner + L" received: " + PaneText(text, true)).c_str());
  }
}

void Client::Receive(const std::wstring& chat, const std::wstring& body, long status, const std::wstring& author) {
  // Only messages with the received status appear in the panes, but every status is reported.
  if (status == kMessageReceived) ShowInChat(chat, body, false);
  // No author while reading it is to fail; the failure's text goes along.
  const std::wstring from = !authorError_.empty() ? L"" : !author.empty() ? author : PartnerHandle(chat);
  // Event fields: "message", chat name, body, status, author, failure text (empty normally).
  Fire({L"message", chat, body, Number(status), from, authorError_});
}

std::wstring Client::PartnerHandle(const std::wstring& chat) const {
  const ChatInfo* listed = ListedChat(chat);
  if (!listed) return {};
  if (!listed->DialogPartner.empty()) return listed->DialogPartner;
  // Members[0] is the own user, so a chat with no dialog partner and a single member yields an
  // empty handle.
  return listed->Members.size() > 1 ? listed->Members[1].Handle : std::wstring();
}

void Client::Reply(HWND window) {
  auto view = std::find_if(views_.begin(), views_.end(), [&](const ChatView& v) { return v.Window == window; });
  // Only windows that show a chat have a reply box to send.
  if (view == views_.end()) return;
  const HWND box = GetDlgItem(window, kChatReplyBoxId);
  const std::wstring text = TextOf(box), chat = view->Chat;
  // Text of only blanks and tabs is ignored, and the box keeps it.
  if (text.find_first_not_of(L" \t") == std::wstring::npos) return;
  SetWindowTextW(box, L"");
  // The reply counts as a received message, with the partner as its author.
  Receive(chat, text, kMessageReceived);
}

HWND Client::Conversation(const ChatFields& request) const {
  HWND w = ReadWindow(request, 1);
  // The handle must be a live window of this thread with a conversation class, so the main window,
  // the control window and other processes' windows are rejected.
  if (!IsWindow(w) || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId() || !IsConversationClass(ClassOf(w)))
    Fail(L"No such conversation window", E_INVALIDARG);
  return w;
}

void Client::Dock(HWND window, bool docked) {
  const std::wstring cls = ClassOf(window);
  // Only the newer layout docks; multi-chat windows fail.
  if (cls != kConversationClass && cls != kConversationPlainClass) Fail(L"Only conversation windows dock", E_INVALIDARG);
  const DWORD visible = GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE;
  if (docked) {
    if (!main_) Fail(L"The client has no main window");
    // The child style is set before the window gets its parent, and when undocking it is dropped
    // only after the parent is removed. SWP_FRAMECHANGED then makes the new frame take effect.
    SetWindowLongW(window, GWL_STYLE, kDockedStyle | visible);
    SetParent(window, main_);
    RECT m;
    GetClientRect(main_, &m);
    SetWindowPos(window, HWND_TOP, kListWidth, 0, m.right - kListWidth, m.bottom, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  } else {
    SetParent(window, nullptr);
    SetWindowLongW(window, GWL_STYLE, kTopLevelStyle | visible);
    SetWindowPos(window, HWND_TOP, kConversationLeft, kConversationTop, kConversationWidth, kConversationHeight,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
}

}  // namespace

ChatClientSimulator::ChatClientSimulator(const std::function<void(ChatClientControl&)>& setup) {
  // Both events are manual-reset, so a signal stays set for every later wait.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Run signals ready once the control window exists, or once creating the client failed.
  thread_ = std::thread([this, ready] { Run(ready); });
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  // A null window_ means the client could not be created; the thread has ended by then and is
  // joined.
  if (!window_) {
    thread_.join();
    CloseHandle(ended_);
    throw ChatClientError(E_FAIL, L"The chat client simulator did not start");
  }
  // The control is bound to this simulator's control window, not to whichever client FindClient
  // would pick.
  control_.emplace(window_);
  try {
    // Setup runs before the "ready" title, so FindClient does not find a client that is still
    // being set up. A failing setup ends the simulator and passes the error on.
    if (setup) setup(*control_);
  } catch (...) {
    End();
    throw;
  }
  // From here FindClient finds this client.
  SetWindowTextW(window_, kChatClientReady);
}

ChatClientSimulator::~ChatClientSimulator() { End(); }

void ChatClientSimulator::End() {
  if (thread_.joinable()) {
    try {
      // Quit is asked only while the control window exists; a client that ended in between answers
      // with a ChatClientError, which is ignored.
      if (IsWindow(window_)) control_->Quit();
    } catch (const ChatClientError&) {
      // Ended meanwhile.
    }
    // Waits until the thread has ended and joins it; ended_ is closed only afterwards.
    Wait();
  }
  CloseHandle(ended_);
}

void ChatClientSimulator::Wait() {
  if (!thread_.joinable()) return;
  // This thread's messages keep being handled while it waits, so replies and events that the
  // simulator thread sends to channel windows here are taken at once rather than held up to their
  // timeouts.
  while (MsgWaitForMultipleObjects(1, &ended_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  thread_.join();
}

void ChatClientSimulator::Run(HANDLE ready) {
  try {
    // The Client lives on this thread's stack; leaving the loop destroys it, which closes every
    // window of the client.
    Client client;
    window_ = client.Control();
    SetEvent(ready);
    MSG msg;
    // The loop stops on WM_QUIT, posted on "quit" or when the main window is closed, and also when
    // GetMessageW fails.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  } catch (const ChatClientError&) {
    SetEvent(ready);  // the constructor sees no window
  }
  // Signalled only after the Client is gone, so Wait returns once all its windows are destroyed.
  SetEvent(ended_);
}
