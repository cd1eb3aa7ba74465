// The chat client's automation control that the main form carries as
// Skype1: it creates the automation object, forwards the calls Velquin
// makes, and turns the object's events into its two events on the
// thread that created it (the main thread). Every failing call raises
// EOleSysError with the object's error text.
#pragma once

#include "Classes.h"
#include "ComPtr.h"
#include "Skype4COM.h"
#include "SysUtils.h"

// Value wrappers over the automation objects, each holding one reference
// (never null).

class TSkypeUser {
 public:
  explicit TSkypeUser(TComPtr<IUser> user) : intf_(std::move(user)) {}
  WideString Handle() const;
  WideString FullName() const;
  WideString DisplayName() const;  // may be empty

 private:
  TComPtr<IUser> intf_;
};

// Users by index from 1.
class TSkypeUsers {
 public:
  explicit TSkypeUsers(TComPtr<IUserCollection> users) : intf_(std::move(users)) {}
  Integer Count() const;
  TSkypeUser Item(Integer index) const;

 private:
  TComPtr<IUserCollection> intf_;
};

class TSkypeChatMessage;

class TSkypeChat {
 public:
  explicit TSkypeChat(TComPtr<IChat> chat) : intf_(std::move(chat)) {}
  WideString FriendlyName() const;
  TSkypeUsers Members() const;     // the own user included
  WideString DialogPartner() const;  // empty for a group chat
  TSkypeChatMessage SendMessage(const WideString& text) const;

 private:
  TComPtr<IChat> intf_;
};

class TSkypeChatMessage {
 public:
  explicit TSkypeChatMessage(TComPtr<IChatMessage> message) : intf_(std::move(message)) {}
  TSkypeChat Chat() const;
  WideString Body() const;
  WideString FromHandle() const;  // the author's handle

 private:
  TComPtr<IChatMessage> intf_;
};

// Chats by index from 1.
class TSkypeChats {
 public:
  explicit TSkypeChats(TComPtr<IChatCollection> chats) : intf_(std::move(chats)) {}
  Integer Count() const;
  TSkypeChat Item(Integer index) const;

 private:
  TComPtr<IChatCollection> intf_;
};

class TSkypeClient {
 public:
  explicit TSkypeClient(TComPtr<IClient> client) : intf_(std::move(client)) {}
  bool IsRunning() const;
  void Start(bool minimized, bool nosplash) const;
  // The call for a client that already runs: brings it forward.
  void Focus() const;

 private:
  TComPtr<IClient> intf_;
};

using TSkypeAttachmentStatus = TEvent<TObject* /*ASender*/, Integer /*Status*/>;
using TSkypeMessageStatus = TEvent<TObject* /*ASender*/, const TSkypeChatMessage& /*pMessage*/, Integer /*Status*/>;

class TSkype : public TComponent {
  DECLARE_CLASS(TSkype, TComponent)
 public:
  void Destroy() override;
  // A control read from a form connects at once; a failure then waits
  // for the first call, which raises it.
  void Loaded() override;

  // Creates the automation object and subscribes to its events (done by
  // the first call when not yet done).
  void Connect();

  // With Wait, returns once attached.
  void Attach(Integer protocol, bool wait);
  WideString Version();
  TSkypeClient Client();
  TSkypeChats Chats();
  TSkypeUsers Friends();
  TSkypeChatMessage SendMessage(const WideString& username, const WideString& text);

  // The only published members: a class-typed one would be read by every
  // form translation.
  TSkypeAttachmentStatus OnAttachmentStatus;
  TSkypeMessageStatus OnMessageStatus;

 private:
  class TEventSink;
  void Disconnect();
  void EventInvoked(DISPID id, const DISPPARAMS& params);

  TComPtr<ISkype> intf_;
  TComPtr<IConnectionPoint> events_;
  TComPtr<IDispatch> sink_;  // a TEventSink
  DWORD cookie_ = 0;
};
