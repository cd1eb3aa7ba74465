// The chat client's automation library as Velquin sees it: dual
// interfaces, the event dispatch interface and the class id of the
// automation object. Collections count from 1; texts are BSTRs.
#pragma once

// First, so that SendMessage is renamed alike in every unit (winuser.h).
#include <windows.h>

#include <ole2.h>
#include <ocidl.h>

struct IChat;
struct IChatMessage;
struct IUser;
struct IUserCollection;
struct IChatCollection;
struct IClient;
struct ISkype;

struct IUser : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Handle(BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FullName(BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisplayName(BSTR* Value) = 0;  // may be empty
};

struct IUserCollection : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(LONG Index, IUser** Value) = 0;
};

struct IChat : public IDispatch {
  // May hold "|": the text before it names the conversation.
  virtual HRESULT STDMETHODCALLTYPE get_FriendlyName(BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Members(IUserCollection** Value) = 0;  // the own user included
  virtual HRESULT STDMETHODCALLTYPE get_DialogPartner(BSTR* Value) = 0;        // empty for a group chat
  virtual HRESULT STDMETHODCALLTYPE SendMessage(BSTR MessageText, IChatMessage** Value) = 0;
};

struct IChatCollection : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(LONG Index, IChat** Value) = 0;
};

struct IChatMessage : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Chat(IChat** Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Body(BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FromHandle(BSTR* Value) = 0;  // the author's handle
};

struct IClient : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_IsRunning(VARIANT_BOOL* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(VARIANT_BOOL Minimized, VARIANT_BOOL Nosplash) = 0;
  // Brings the running client forward.
  virtual HRESULT STDMETHODCALLTYPE Focus() = 0;
};

struct ISkype : public IDispatch {
  // With Wait, returns once attached and fails when refused.
  virtual HRESULT STDMETHODCALLTYPE Attach(LONG Protocol, VARIANT_BOOL Wait) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR* Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Client(IClient** Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Chats(IChatCollection** Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Friends(IUserCollection** Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendMessage(BSTR Username, BSTR Text, IChatMessage** Value) = 0;
};

__CRT_UUID_DECL(IUser, 0x3bb2c7c9, 0x89df, 0x4b91, 0x88, 0x48, 0xe8, 0xe3, 0x5a, 0x15, 0xcd, 0x02)
__CRT_UUID_DECL(IUserCollection, 0xe6e47da7, 0x5697, 0x4576, 0x88, 0x10, 0x74, 0x60, 0x20, 0xac, 0x7c, 0x59)
__CRT_UUID_DECL(IChat, 0xa263e457, 0x52c2, 0x489d, 0x86, 0x6a, 0x61, 0xb8, 0xe9, 0xac, 0xf2, 0x61)
__CRT_UUID_DECL(IChatCollection, 0xc4a624ac, 0x327e, 0x4341, 0x9a, 0xdb, 0x95, 0x7f, 0x46, 0x51, 0xe8, 0x27)
__CRT_UUID_DECL(IChatMessage, 0x7254f150, 0x2eb4, 0x404c, 0xac, 0xac, 0x8a, 0xd8, 0x33, 0x75, 0x90, 0x54)
__CRT_UUID_DECL(IClient, 0x1693f2b6, 0x2e30, 0x4af5, 0x85, 0xb3, 0xd7, 0xff, 0xb5, 0xd5, 0x79, 0x6a)
__CRT_UUID_DECL(ISkype, 0xdc02a628, 0x2dc9, 0x42f3, 0x8d, 0x49, 0xa9, 0x41, 0xe6, 0xd6, 0x01, 0x79)

// The events, delivered through IDispatch::Invoke of the sink.
inline constexpr IID DIID__ISkypeEvents = {0x0d4ffd92, 0x610c, 0x454e, {0xa0, 0x55, 0xbc, 0x00, 0xa7, 0xe0, 0xb1, 0x76}};
enum : DISPID {
  DISPID_SkypeAttachmentStatus = 1,  // (long Status)
  DISPID_SkypeMessageStatus = 2,     // (IChatMessage* pMessage, long Status)
};

// The automation object; default interface ISkype.
inline constexpr CLSID CLSID_Skype = {0x4c54d556, 0x940c, 0x43a2, {0x92, 0x8c, 0xfe, 0xfb, 0x2a, 0x4c, 0x23, 0xa2}};

// Attachment status values.
enum : LONG {
  apiAttachUnknown = -1,
  apiAttachSuccess = 0,
  apiAttachPendingAuthorization = 1,
  apiAttachRefused = 2,
  apiAttachNotAvailable = 3,
  apiAttachAvailable = 4,  // the client can be attached again
};

// Chat message status values.
enum : LONG {
  cmsUnknown = -1,
  cmsSending = 0,
  cmsSent = 1,
  cmsReceived = 2,
  cmsRead = 3,
};
