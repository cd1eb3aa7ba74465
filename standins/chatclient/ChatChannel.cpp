/*
 * Encodes the protocol's values as lists of wide-string fields, carries such lists through
 * WM_COPYDATA as one buffer of NUL-terminated fields, and runs the calling thread's channel
 * window. Request sends a list to the client's control window. While that send blocks, the
 * client's reply arrives at the channel window through WndProc, which stores it in reply_ and sets
 * replied_, and Request then unwraps the "ok" or "error" reply. Events arrive the same way but are
 * queued and re-posted, so OnEvent runs later from the thread's message loop.
 */
#include "ChatChannel.h"

#include <cwchar>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr UINT kRequestTimeoutMs = 10000;
constexpr UINT WM_CHANNEL_EVENT = WM_APP + 1;

// The module that holds this code, found through the image base symbol, so the class and window
// belong to this DLL or program and not to the process's executable.
HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

[[noreturn]] void Malformed() { throw ChatClientError(E_INVALIDARG, L"Malformed chat client message"); }

const std::wstring& FieldAt(const ChatFields& fields, std::size_t at) {
  if (at >= fields.size()) Malformed();
  return fields[at];
}

}  // namespace

void AppendUser(ChatFields& fields, const ChatUser& user) {
  fields.insert(fields.end(), {user.Handle, user.FullName, user.DisplayName});
}

// Layout: Name, FriendlyName, DialogPartner, the member count, then three fields per member. A
// chat of two members takes 4 + 2×3 = 10 fields, which ReadChat reads back in the same order.
void AppendChat(ChatFields& fields, const ChatInfo& chat) {
  fields.insert(fields.end(), {chat.Name, chat.FriendlyName, chat.DialogPartner, Number(static_cast<long>(chat.Members.size()))});
  for (const ChatUser& u : chat.Members) AppendUser(fields, u);
}

ChatUser ReadUser(const ChatFields& fields, std::size_t& at) {
  ChatUser u{FieldAt(fields, at), FieldAt(fields, at + 1), FieldAt(fields, at + 2)};
  at += 3;
  return u;
}

ChatInfo ReadChat(const ChatFields& fields, std::size_t& at) {
  ChatInfo c{FieldAt(fields, at), FieldAt(fields, at + 1), FieldAt(fields, at + 2), {}};
  // The count is read at at + 3 before at moves past the four fixed fields. A negative count
  // throws, and each member then advances at by three.
  const long count = ReadNumber(fields, at + 3);
  at += 4;
  if (count < 0) Malformed();
  for (long i = 0; i < count; ++i) c.Members.push_back(ReadUser(fields, at));
  return c;
}

long ReadNumber(const ChatFields& fields, std::size_t at) {
  const std::wstring& text = FieldAt(fields, at);
  wchar_t* end = nullptr;
  const long long v = std::wcstoll(text.c_str(), &end, 10);
  // Empty text, or any character after the digits, is rejected, so "12x" throws while "12" gives
  // 12.
  if (text.empty() || *end != L'\0') Malformed();
  return static_cast<long>(v);
}

std::wstring Number(long long value) { return std::to_wstring(value); }

// Window handles travel as the decimal value of the handle, as WindowText writes them; a null
// window is "0".
HWND ReadWindow(const ChatFields& fields, std::size_t at) {
  const std::wstring& text = FieldAt(fields, at);
  wchar_t* end = nullptr;
  const unsigned long long v = std::wcstoull(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0') Malformed();
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v));
}

std::wstring WindowText(HWND window) { return std::to_wstring(reinterpret_cast<std::uintptr_t>(window)); }

bool SendFields(HWND target, HWND sender, ULONG_PTR kind, const ChatFields& fields, UINT timeoutMs) {
  std::wstring data;
  // Each field is followed by one NUL, so the fields {"ok", "x"} become five characters, a cbData
  // of 10 bytes, and an empty field survives as a lone NUL.
  for (const std::wstring& f : fields) data.append(f).push_back(L'\0');
  COPYDATASTRUCT cds{kind, static_cast<DWORD>(data.size() * sizeof(wchar_t)), data.data()};
  DWORD_PTR result = 0;
  // Not abandoned for a thread that looks hung: a requester waiting for
  // its reply looks so when it last took a message seconds ago, and a
  // window that is gone fails at once anyway.
  return SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds),
                             SMTO_NORMAL, timeoutMs, &result) != 0 &&
         result != 0;
}

// Splits the buffer at each NUL; characters after the last NUL form no field.
ChatFields ReadFields(const COPYDATASTRUCT& data) {
  ChatFields fields;
  const auto* text = static_cast<const wchar_t*>(data.lpData);
  const std::size_t n = data.cbData / sizeof(wchar_t);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] == L'\0') {
      fields.emplace_back(text + start, i - start);
      start = i + 1;
    }
  return fields;
}

ChatChannel::ChatChannel() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ChatChannel::WndProc;
  wc.hInstance = ThisModule();
  wc.lpszClassName = kChatChannelClass;
  RegisterClassExW(&wc);  // fails harmlessly when an earlier channel registered it
  window_ = CreateWindowExW(0, kChatChannelClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
  if (!window_) throw ChatClientError(HRESULT_FROM_WIN32(GetLastError()), L"Cannot create the chat channel window");
  // Until the pointer is stored, WndProc finds no channel and passes every message, including
  // those sent during creation, to the default procedure.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ChatChannel::~ChatChannel() {
  DestroyWindow(window_);
  // With the last channel, so that an unloaded DLL leaves no class behind.
  UnregisterClassW(kChatChannelClass, ThisModule());
}

HWND ChatChannel::FindClient() { return FindWindowExW(HWND_MESSAGE, nullptr, kChatClientControlClass, kChatClientReady); }

ChatFields ChatChannel::Request(const ChatFields& request, HWND client) {
  if (!client) client = FindClient();
  if (!client) throw ChatClientError(E_FAIL, L"The chat client is not running");
  // The reply is a sent WM_COPYDATA to window_ that this thread handles inside
  // SendMessageTimeoutW, so replied_ is already set when the send returns. Resetting it first
  // keeps a stale reply from an earlier request from counting.
  replied_ = false;
  reply_.clear();
  if (!SendFields(client, window_, kChatRequest, request, kRequestTimeoutMs) || !replied_)
    throw ChatClientError(RPC_E_TIMEOUT, L"The chat client does not answer");
  ChatFields reply = std::move(reply_);
  // An "ok" reply loses its marker. An "error" reply of exactly three fields becomes a
  // ChatClientError with the client's code and text, and anything else is malformed.
  if (!reply.empty() && reply[0] == L"ok") return ChatFields(reply.begin() + 1, reply.end());
  if (reply.size() == 3 && reply[0] == L"error") throw ChatClientError(ReadNumber(reply, 1), reply[2]);
  Malformed();
}

LRESULT CALLBACK ChatChannel::WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ChatChannel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, msg, wParam, lParam);
  try {
    if (msg == WM_COPYDATA) {
      const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data.dwData == kChatReply) {
        self->reply_ = ReadFields(data);
        self->replied_ = true;
        return TRUE;
      }
      if (data.dwData == kChatEvent) {
        // Handed on from the message loop: the sender is waiting now.
        self->events_.push_back(ReadFields(data));
        // One posted message per queued event: two events give two WM_CHANNEL_EVENT messages, and
        // each takes the oldest entry from events_.
        PostMessageW(window, WM_CHANNEL_EVENT, 0, 0);
        return TRUE;
      }
      return FALSE;
    }
    if (msg == WM_CHANNEL_EVENT) {
      if (self->events_.empty()) return 0;
      ChatFields event = std::move(self->events_.front());
      self->events_.pop_front();
      if (self->OnEvent) self->OnEvent(event);
      return 0;
    }
  } catch (...) {
    // Nothing may unwind through the system's frame; a lost event or
    // reply shows as a failed request.
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}
