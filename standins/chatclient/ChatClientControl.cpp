/*
 * Turns each scripting call into one command field list, sent through the object's own channel to
 * the given control window or, when none was given, to whichever simulator is ready. Every failure
 * reaches the caller as ChatClientError. Booleans travel as "1" or "0" through Number, and window
 * handles as decimal text.
 */
#include "ChatClientControl.h"

void ChatClientControl::SetVersion(const std::wstring& version) { Request({L"set-version", version}); }

void ChatClientControl::SetChats(const std::vector<ChatInfo>& chats) {
  ChatFields request{L"set-chats"};
  for (const ChatInfo& c : chats) AppendChat(request, c);
  Request(request);
}

void ChatClientControl::SetFriends(const std::vector<ChatUser>& friends) {
  ChatFields request{L"set-friends"};
  for (const ChatUser& u : friends) AppendUser(request, u);
  Request(request);
}

void ChatClientControl::SetRunning(bool running) { Request({L"set-running", Number(running)}); }

// The failure travels as the enumerator's index, which the simulator maps onto its error texts in
// the same order; ChatFailure::Send is sent as "2".
void ChatClientControl::SetFailure(ChatFailure call, const std::wstring& text) {
  Request({L"set-failure", Number(static_cast<long>(call)), text});
}

std::vector<std::wstring> ChatClientControl::Calls() { return Request({L"calls"}); }

std::vector<SentMessage> ChatClientControl::Sent() {
  const ChatFields reply = Request({L"sent"});
  std::vector<SentMessage> sent;
  // The reply holds three fields per message: kind, target and text. The kind "chat" marks a
  // message into a chat, and an incomplete trailing group is skipped.
  for (std::size_t i = 0; i + 2 < reply.size(); i += 3) sent.push_back({reply[i] == L"chat", reply[i + 1], reply[i + 2]});
  return sent;
}

void ChatClientControl::ForgetSent() { Request({L"forget-sent"}); }

void ChatClientControl::FireAttachmentStatus(long status) { Request({L"fire-attach", Number(status)}); }

void ChatClientControl::FireMessageStatus(const std::wstring& chatName, const std::wstring& body, long status,
                                          const std::wstring& author) {
  Request({L"fire-message", chatName, body, Number(status), author});
}

void ChatClientControl::AnnounceAvailable() { Request({L"announce"}); }

HWND ChatClientControl::MainWindow() { return ReadWindow(Request({L"main-window"}), 0); }

HWND ChatClientControl::SetMainWindow(bool present, bool plainClass) {
  return ReadWindow(Request({L"set-main-window", Number(present), Number(plainClass)}), 0);
}

HWND ChatClientControl::OpenConversation(const ConversationSetup& setup) {
  // The field order must match the simulator's "open" reader: kind, title, the three control
  // flags, visibility, plain class, chat name.
  return ReadWindow(Request({L"open", Number(static_cast<long>(setup.Kind)), setup.Title, Number(setup.Content),
                             Number(setup.Me), Number(setup.Entry), Number(setup.Visible), Number(setup.PlainClass), setup.Chat}),
                    0);
}

void ChatClientControl::CloseConversation(HWND window) { Request({L"close", WindowText(window)}); }

void ChatClientControl::RenameConversation(HWND window, const std::wstring& title) {
  Request({L"rename", WindowText(window), title});
}

void ChatClientControl::ShowConversation(HWND window, bool visible) {
  Request({L"show", WindowText(window), Number(visible)});
}

void ChatClientControl::DockConversation(HWND window, bool docked) {
  Request({L"dock", WindowText(window), Number(docked)});
}

void ChatClientControl::Quit() { Request({L"quit"}); }
