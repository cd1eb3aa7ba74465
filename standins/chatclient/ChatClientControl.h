// What a test uses to script the chat client simulator, in this process
// or in another one: the automation object's data, modes and logs, its
// events, and the client's windows.
#pragma once

#include "ChatChannel.h"

// The kinds of conversation window the client shows.
enum class ConversationKind {
  MultiChat,     // older layout: a top-level "TskMultiChatForm" window
  Conversation,  // newer layout: a top-level "TConversationForm" window
  Docked,        // newer layout: a "TConversationForm" child of the main window
};

struct ConversationSetup {
  ConversationKind Kind = ConversationKind::Conversation;
  std::wstring Title;
  // Which chat controls the window holds.
  bool Content = true, Me = true, Entry = true;
  bool Visible = true;
  // The window class without ".UnicodeClass".
  bool PlainClass = false;
  // The chat (its name in SetChats) that the window shows, or empty. Such a
  // window shows what the chat carries in its message pane, inside the
  // message area; above the message area, outside what Velquin covers,
  // the last message the partner received and a reply box with its button,
  // with which the user, playing the partner, writes into the chat.
  std::wstring Chat;
};

// The controls of a window that shows a chat, by their identifiers: the
// message pane is a child of the message area, the others of the
// conversation window.
enum ChatViewControl : int {
  kChatPaneId = 101,
  kChatReceivedId,
  kChatReplyBoxId,
  kChatReplyButtonId,
};

// The automation calls that can be made to fail, with a text of the test's.
enum class ChatFailure {
  Attach,  // Attach refuses (raised when waiting)
  Client,  // Client and IsRunning raise: the client is not installed
  Send,    // every send raises
  Every,   // every call of the automation object raises; events still come
  Author,  // a received message names no author: reading it raises
};

class ChatClientControl {
 public:
  // Scripts the simulator whose control window is given, or whichever
  // one runs.
  explicit ChatClientControl(HWND client = nullptr) : client_(client) {}

  void SetVersion(const std::wstring& version);
  void SetChats(const std::vector<ChatInfo>& chats);
  void SetFriends(const std::vector<ChatUser>& friends);
  // Not running: IsRunning answers false and Attach fails until Start.
  void SetRunning(bool running);
  // An empty text lets the call succeed again.
  void SetFailure(ChatFailure call, const std::wstring& text);

  // Attach, Start and Focus as they arrived: "attach 8 1", "start 0 0",
  // "focus".
  std::vector<std::wstring> Calls();
  // The messages delivered, in order.
  std::vector<SentMessage> Sent();
  // Forgets the messages delivered so far (a long run's log would grow
  // without end).
  void ForgetSent();

  // Events to every automation object that has talked to the client;
  // they arrive while the object's thread processes messages. A message's
  // author is the one named, or else the chat's dialog partner, or else
  // its first member after the own user.
  void FireAttachmentStatus(long status);
  void FireMessageStatus(const std::wstring& chatName, const std::wstring& body, long status,
                         const std::wstring& author = {});
  // A client that comes back tells every automation object waiting for
  // one (any channel window, in any process) that it is available: they
  // all get the events from now on, starting with attachment status 4.
  void AnnounceAvailable();

  // The main window ("tSkMainForm"), null while there is none.
  HWND MainWindow();
  // Opens or closes the main window; closing it closes the docked
  // conversations.
  HWND SetMainWindow(bool present, bool plainClass = false);
  HWND OpenConversation(const ConversationSetup& setup);
  void CloseConversation(HWND window);
  void RenameConversation(HWND window, const std::wstring& title);
  void ShowConversation(HWND window, bool visible);
  // Moves a newer-layout conversation into the main window or out of it.
  void DockConversation(HWND window, bool docked);

  // Closes every window and ends the simulator.
  void Quit();

 private:
  ChatFields Request(const ChatFields& request) { return channel_.Request(request, client_); }
  ChatChannel channel_;
  HWND client_;
};
