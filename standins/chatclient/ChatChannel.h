// The local channel between the chat client simulator and its users (the
// automation DLL and the tests' control): WM_COPYDATA messages whose data
// is a list of UTF-16 fields. A request goes to the simulator's control
// window and names the sender's channel window in wParam; the simulator
// answers with a reply message to that window before the request returns,
// and sends events to the channel windows that used the automation
// commands. Works alike between threads and between processes.
#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

using ChatFields = std::vector<std::wstring>;

// A failure of the client, with its HRESULT and text.
class ChatClientError : public std::exception {
 public:
  ChatClientError(HRESULT code, std::wstring text) : Code(code), Text(std::move(text)), what_(Narrow(Text)) {}
  const char* what() const noexcept override { return what_.c_str(); }
  HRESULT Code;
  std::wstring Text;

 private:
  static std::string Narrow(const std::wstring& text) {
    std::string narrow = "chat client error: ";
    for (const wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
  }
  std::string what_;
};

// The simulator's control window: a message-only window of this class,
// titled so once the client has been set up.
inline constexpr wchar_t kChatClientControlClass[] = L"ChatClientStandinControl";
inline constexpr wchar_t kChatClientReady[] = L"ready";
// The message-only window class of every channel's own end.
inline constexpr wchar_t kChatChannelClass[] = L"ChatClientStandinChannel";

// WM_COPYDATA kinds (dwData).
enum : ULONG_PTR {
  kChatRequest = 0x43480001,
  kChatReply = 0x43480002,
  kChatEvent = 0x43480003,
};

// A user of the client: a friend or a chat member.
struct ChatUser {
  std::wstring Handle, FullName, DisplayName;
  bool operator==(const ChatUser&) const = default;
};

// A chat as the client lists it; Name identifies it. Its members begin
// with the own user.
struct ChatInfo {
  std::wstring Name, FriendlyName, DialogPartner;
  std::vector<ChatUser> Members;
  bool operator==(const ChatInfo&) const = default;
};

// A message the client delivered: into a chat (Target = its name) or to a
// user (Target = the handle).
struct SentMessage {
  bool IntoChat = false;
  std::wstring Target, Text;
  bool operator==(const SentMessage&) const = default;
};

// Field encodings of the protocol.
void AppendUser(ChatFields& fields, const ChatUser& user);
void AppendChat(ChatFields& fields, const ChatInfo& chat);
// Read from fields[at], moving at past what was read; ChatClientError on
// a short or malformed list.
ChatUser ReadUser(const ChatFields& fields, std::size_t& at);
ChatInfo ReadChat(const ChatFields& fields, std::size_t& at);
long ReadNumber(const ChatFields& fields, std::size_t at);
std::wstring Number(long long value);
HWND ReadWindow(const ChatFields& fields, std::size_t at);
std::wstring WindowText(HWND window);

// Sends one message of the kind from sender; false when it was not
// delivered within the time.
bool SendFields(HWND target, HWND sender, ULONG_PTR kind, const ChatFields& fields, UINT timeoutMs);
ChatFields ReadFields(const COPYDATASTRUCT& data);

// The calling thread's end of the channel: a message-only window that
// takes replies and events. Events reach OnEvent from the thread's
// message loop, one posted message each, never inside a request.
class ChatChannel {
 public:
  ChatChannel();
  ~ChatChannel();
  ChatChannel(const ChatChannel&) = delete;
  ChatChannel& operator=(const ChatChannel&) = delete;

  HWND Window() const { return window_; }
  // The control window of the simulator that runs and is set up, or null.
  static HWND FindClient();
  // The reply's fields; ChatClientError when the client fails the
  // request, is not running or does not answer.
  ChatFields Request(const ChatFields& request, HWND client = nullptr);

  std::function<void(const ChatFields&)> OnEvent;

 private:
  static LRESULT CALLBACK WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  ChatFields reply_;
  bool replied_ = false;
  std::deque<ChatFields> events_;
};
