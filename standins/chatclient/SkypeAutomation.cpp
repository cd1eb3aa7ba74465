// The chat client's automation object: an in-process, apartment-threaded
// server whose objects hand every call to the simulator over the channel
// and raise its events on the thread that created them.
#include "ChatChannel.h"
#include "ComPtr.h"
#include "ServerRegistration.h"
#include "Skype4COM.h"

#include <atomic>
#include <memory>
#include <new>

#include <olectl.h>

// The start of this module's own image; its address is the module's handle, so ThisModule names
// the DLL rather than the program that loaded it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Each DualObject construction and each LockServer(TRUE) adds one, and each destruction and each
// LockServer(FALSE) takes one away; the module may unload only at zero.
std::atomic<long> liveObjects{0};  // objects and server locks, for DllCanUnloadNow

using Channel = std::shared_ptr<ChatChannel>;

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Hands the failure's text to the caller through the thread's error object.
HRESULT Report(REFIID iid, HRESULT code, const std::wstring& text) {
  TComPtr<ICreateErrorInfo> create;
  // When no error object can be made, the code is still returned, just without text.
  if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(L"ChatClient.Automation"));
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    if (TComPtr<IErrorInfo> info = create.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
  }
  // A success code passed in still comes back as a failure (E_FAIL), so callers always see FAILED.
  return FAILED(code) ? code : E_FAIL;
}

// A null BSTR counts as empty. The length comes from SysStringLen, so embedded null characters are
// kept.
std::wstring FromBstr(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// A field of the client's reply, empty when the reply is shorter.
std::wstring FieldOf(const ChatFields& reply, std::size_t index) {
  return index < reply.size() ? reply[index] : std::wstring();
}

BSTR ToBstr(const std::wstring& s) {
  // On failure it throws bad_alloc, which Call turns into E_OUTOFMEMORY.
  BSTR b = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  if (!b) throw std::bad_alloc();
  return b;
}

// Checks an out pointer before a body writes through it; a null pointer ends the call with
// E_POINTER through Call.
template <class T> T* Out(T* p) {
  if (!p) throw ChatClientError(E_POINTER, L"No place for the result");
  return p;
}

// IUnknown, IDispatch without type information (callers bind to the
// vtable) and ISupportErrorInfo around the dual interface I, with the
// further interfaces Extra.
template <class I, class... Extra> class DualObject : public I, public ISupportErrorInfo, public Extra... {
 public:
  // Every object counts toward liveObjects for its whole life, so DllCanUnloadNow refuses while
  // any object exists.
  DualObject() { ++liveObjects; }
  virtual ~DualObject() { --liveObjects; }
  DualObject(const DualObject&) = delete;
  DualObject& operator=(const DualObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(I)) *out = static_cast<I*>(this);
    else if (riid == IID_ISupportErrorInfo) *out = static_cast<ISupportErrorInfo*>(this);
    else (void)((riid == __uuidof(Extra) && (*out = static_cast<Extra*>(this))) || ...);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // refs_ starts at 0, so a new object is held only once its first AddRef is made.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG r = --refs_;
    // Deletion goes through the virtual destructor, so the most-derived destructor runs, including
    // the top object's farewell to the client.
    if (r == 0) delete this;
    return r;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // No name resolves and Invoke finds no member, so late-bound callers fail and only vtable calls
  // work.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Only the main interface is reported, matching the IID that Call always gives Report.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override { return riid == __uuidof(I) ? S_OK : S_FALSE; }

 protected:
  // Runs a method body: whatever it raises becomes a failing HRESULT.
  template <class F> static HRESULT Call(F&& body) noexcept {
    try {
      body();
      return S_OK;
    } catch (const ChatClientError& e) {
      return Report(__uuidof(I), e.Code, e.Text);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return Report(__uuidof(I), E_UNEXPECTED, L"Unexpected failure");
    }
  }

 private:
  // Atomic, so AddRef and Release made from different threads agree on the count.
  std::atomic<ULONG> refs_{0};
};

// Hands a new object's first reference to an out parameter.
template <class I, class T> void Give(I** out, T* object) {
  TComPtr<I> held(object);
  *out = held.Detach();
}

// A fixed snapshot of one user, copied from a reply; nothing is asked of the client later.
class User : public DualObject<IUser> {
 public:
  explicit User(ChatUser user) : user_(std::move(user)) {}
  HRESULT STDMETHODCALLTYPE get_Handle(BSTR* v) override { return Call([&] { *Out(v) = ToBstr(user_.Handle); }); }
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* v) override { return Call([&] { *Out(v) = ToBstr(user_.FullName); }); }
  HRESULT STDMETHODCALLTYPE get_DisplayName(BSTR* v) override { return Call([&] { *Out(v) = ToBstr(user_.DisplayName); }); }

 private:
  const ChatUser user_;
};

// Indexes are 1-based: for 3 items, 1 to 3 pass and 0 or 4 throw E_INVALIDARG.
void CheckIndex(LONG index, std::size_t count) {
  if (index < 1 || static_cast<std::size_t>(index) > count) throw ChatClientError(E_INVALIDARG, L"Index out of range");
}

class UserCollection : public DualObject<IUserCollection> {
 public:
  explicit UserCollection(std::vector<ChatUser> users) : users_(std::move(users)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* v) override {
    return Call([&] { *Out(v) = static_cast<LONG>(users_.size()); });
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, IUser** v) override {
    return Call([&] {
      // Out here only checks v before any work is done, since Give writes through v itself.
      Out(v);
      CheckIndex(index, users_.size());
      // index - 1 turns the checked 1-based index into the vector position.
      Give(v, new User(users_[index - 1]));
    });
  }

 private:
  const std::vector<ChatUser> users_;
};

// Declared ahead because Chat::SendMessage, defined after ChatMessage, builds one.
class ChatMessage;

// A chat by its name; its data is read from the client at each call.
class Chat : public DualObject<IChat> {
 public:
  Chat(Channel channel, std::wstring name) : channel_(std::move(channel)), name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE get_FriendlyName(BSTR* v) override {
    return Call([&] { *Out(v) = ToBstr(Read().FriendlyName); });
  }
  HRESULT STDMETHODCALLTYPE get_Members(IUserCollection** v) override {
    return Call([&] {
      Out(v);
      Give(v, new UserCollection(Read().Members));
    });
  }
  HRESULT STDMETHODCALLTYPE get_DialogPartner(BSTR* v) override {
    return Call([&] { *Out(v) = ToBstr(Read().DialogPartner); });
  }
  HRESULT STDMETHODCALLTYPE SendMessage(BSTR text, IChatMessage** v) override;

 private:
  // Each read sends a "chat" request by name and parses the whole reply from field 0. Nothing is
  // cached, so two reads can differ if the client changed in between.
  ChatInfo Read() const {
    const ChatFields reply = channel_->Request({L"chat", name_});
    std::size_t at = 0;
    return ReadChat(reply, at);
  }
  // Shared by every object made from the same top object, so all their requests go over one
  // channel.
  const Channel channel_;
  const std::wstring name_;
};

// A message with its chat's name and its author's handle, each empty when
// the client knows none (then reading the author fails with AuthorError,
// or a text of its own).
class ChatMessage : public DualObject<IChatMessage> {
 public:
  // authorError is used only when author is empty; it defaults to none, so FromHandle then gives
  // its generic text.
  ChatMessage(Channel channel, std::wstring chat, std::wstring body, std::wstring author, std::wstring authorError = {})
      : channel_(std::move(channel)),
        chat_(std::move(chat)),
        body_(std::move(body)),
        author_(std::move(author)),
        authorError_(std::move(authorError)) {}
  HRESULT STDMETHODCALLTYPE get_Chat(IChat** v) override {
    return Call([&] {
      Out(v);
      // A message without a chat name offers no chat object and fails the call instead.
      if (chat_.empty()) throw ChatClientError(E_FAIL, L"The message belongs to no chat");
      Give(v, new Chat(channel_, chat_));
    });
  }
  HRESULT STDMETHODCALLTYPE get_Body(BSTR* v) override { return Call([&] { *Out(v) = ToBstr(body_); }); }
  HRESULT STDMETHODCALLTYPE get_FromHandle(BSTR* v) override {
    return Call([&] {
      Out(v);
      if (author_.empty())
        throw ChatClientError(E_FAIL, authorError_.empty() ? L"The message names no author" : authorError_);
      *v = ToBstr(author_);
    });
  }

 private:
  const Channel channel_;
  const std::wstring chat_, body_, author_, authorError_;
};

// The reply's first field is taken as the author's handle. An empty reply leaves it empty, so a
// later FromHandle on the returned message fails.
HRESULT STDMETHODCALLTYPE Chat::SendMessage(BSTR text, IChatMessage** v) {
  return Call([&] {
    Out(v);
    // The text is converted once for the request and again for the message body; both give the
    // same string.
    const ChatFields reply = channel_->Request({L"chatsend", name_, FromBstr(text)});
    Give(v, new ChatMessage(channel_, name_, FromBstr(text), FieldOf(reply, 0)));
  });
}

// Holds the chat names from one "chats" reply; each Item makes a new Chat that reads its data
// live.
class ChatCollection : public DualObject<IChatCollection> {
 public:
  ChatCollection(Channel channel, std::vector<std::wstring> names) : channel_(std::move(channel)), names_(std::move(names)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* v) override {
    return Call([&] { *Out(v) = static_cast<LONG>(names_.size()); });
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, IChat** v) override {
    return Call([&] {
      Out(v);
      CheckIndex(index, names_.size());
      Give(v, new Chat(channel_, names_[index - 1]));
    });
  }

 private:
  const Channel channel_;
  const std::vector<std::wstring> names_;
};

// Starts ChatClient.exe beside this library and waits until it answers.
void StartClientProgram() {
  wchar_t path[MAX_PATH];
  // n is the length of the path written, used to build the string without the rest of the buffer.
  const DWORD n = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
  std::wstring dir(path, n);
  // Keeps the trailing backslash: C:\dir\lib.dll gives C:\dir\.
  dir.erase(dir.find_last_of(L'\\') + 1);
  // Quoted so that a directory with spaces stays one argument.
  std::wstring command = L"\"" + dir + L"ChatClient.exe\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  // command.data() is passed because CreateProcessW may write to its command line. The working
  // directory is the library's folder.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
    throw ChatClientError(HRESULT_FROM_WIN32(GetLastError()), L"Cannot start the chat client");
  // Only the start matters; closing the handles does not end the process.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Polls up to 200 times at 50 ms, about 10 seconds, for FindClient to succeed.
  for (int i = 0; i < 200 && !ChatChannel::FindClient(); ++i) Sleep(50);
  // Checked once more, so a client that shows up after the last sleep still counts.
  if (!ChatChannel::FindClient()) throw ChatClientError(E_FAIL, L"The chat client did not start");
}

class Client : public DualObject<IClient> {
 public:
  explicit Client(Channel channel) : channel_(std::move(channel)) {}
  HRESULT STDMETHODCALLTYPE get_IsRunning(VARIANT_BOOL* v) override {
    return Call([&] {
      Out(v);
      // Short-circuits: with no client found, no request is sent, and IsRunning answers false
      // instead of failing.
      const bool running = ChatChannel::FindClient() && ReadNumber(channel_->Request({L"isrunning"}), 0) != 0;
      *v = running ? VARIANT_TRUE : VARIANT_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE Start(VARIANT_BOOL minimized, VARIANT_BOOL nosplash) override {
    return Call([&] {
      // Starts the program only when no client is found, then sends "start" with both flags as
      // numbers.
      if (!ChatChannel::FindClient()) StartClientProgram();
      channel_->Request({L"start", Number(minimized != VARIANT_FALSE), Number(nosplash != VARIANT_FALSE)});
    });
  }
  HRESULT STDMETHODCALLTYPE Focus() override {
    return Call([&] { channel_->Request({L"focus"}); });
  }

 private:
  const Channel channel_;
};

// The object's one connection point, for the event interface. Part of the
// object: it lives and counts references with it.
class EventPoint : public IConnectionPoint {
 public:
  // owner_ is not owned. The point is a member of the top object, so it passes its reference
  // counting to the owner and is never deleted on its own.
  explicit EventPoint(IConnectionPointContainer* owner) : owner_(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = riid == IID_IUnknown || riid == IID_IConnectionPoint ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = DIID__ISkypeEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override {
    if (!c) return E_POINTER;
    owner_->AddRef();
    *c = owner_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    TComPtr<IDispatch> events;
    // Prefers the event interface and falls back to plain IDispatch; either is kept as IDispatch,
    // since events go out through Invoke.
    if (FAILED(sink->QueryInterface(DIID__ISkypeEvents, reinterpret_cast<void**>(events.Put()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(events.Put()))))
      return CONNECT_E_CANNOTCONNECT;
    try {
      // Cookies start at 1 and rise with each Advise, so 0 is never handed out.
      sinks_.push_back({++lastCookie_, events});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    *cookie = lastCookie_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    // erase_if returns how many sinks were removed; zero means the cookie was unknown.
    return std::erase_if(sinks_, [&](const Sink& s) { return s.Cookie == cookie; }) ? S_OK : CONNECT_E_NOCONNECTION;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  struct Sink {
    DWORD Cookie;
    TComPtr<IDispatch> Events;
  };
  std::vector<Sink> Sinks() const { return sinks_; }

 private:
  IConnectionPointContainer* const owner_;
  std::vector<Sink> sinks_;
  // The last cookie handed out; 0 before the first Advise.
  DWORD lastCookie_ = 0;
};

class Skype : public DualObject<ISkype, IConnectionPointContainer> {
 public:
  // point_ gets this before the body runs. The channel's handler captures this, so events from the
  // client reach Fire on this object.
  Skype() : channel_(std::make_shared<ChatChannel>()), point_(this) {
    channel_->OnEvent = [this](const ChatFields& e) { Fire(e); };
    Tell(L"hello");  // later, every call of the object subscribes it
  }
  ~Skype() override {
    channel_->OnEvent = nullptr;  // the channel may outlive this object
    // Tell swallows every failure, so the destructor never throws.
    Tell(L"bye");
  }

  HRESULT STDMETHODCALLTYPE Attach(LONG protocol, VARIANT_BOOL wait) override {
    // The protocol and the wait flag go to the client as numbers; the reply is not used.
    return Call([&] { channel_->Request({L"attach", Number(protocol), Number(wait != VARIANT_FALSE)}); });
  }
  HRESULT STDMETHODCALLTYPE get_Version(BSTR* v) override {
    return Call([&] {
      Out(v);
      const ChatFields reply = channel_->Request({L"version"});
      *v = ToBstr(reply.empty() ? std::wstring() : reply[0]);
    });
  }
  HRESULT STDMETHODCALLTYPE get_Client(IClient** v) override {
    return Call([&] {
      Out(v);
      // Without a client program the object still offers Start.
      if (ChatChannel::FindClient()) channel_->Request({L"client"});
      Give(v, new Client(channel_));
    });
  }
  HRESULT STDMETHODCALLTYPE get_Chats(IChatCollection** v) override {
    return Call([&] {
      Out(v);
      // Every field of the reply is taken as one chat name.
      Give(v, new ChatCollection(channel_, channel_->Request({L"chats"})));
    });
  }
  HRESULT STDMETHODCALLTYPE get_Friends(IUserCollection** v) override {
    return Call([&] {
      Out(v);
      const ChatFields reply = channel_->Request({L"friends"});
      std::vector<ChatUser> users;
      // The loop relies on ReadUser moving at past each user's fields. An empty reply gives an
      // empty collection.
      for (std::size_t at = 0; at < reply.size();) users.push_back(ReadUser(reply, at));
      Give(v, new UserCollection(std::move(users)));
    });
  }
  HRESULT STDMETHODCALLTYPE SendMessage(BSTR username, BSTR text, IChatMessage** v) override {
    return Call([&] {
      Out(v);
      const ChatFields reply = channel_->Request({L"send", FromBstr(username), FromBstr(text)});
      // Field 0 is the chat name and field 1 the author. Missing fields become empty, and then
      // Chat and FromHandle fail on the message.
      Give(v, new ChatMessage(channel_, FieldOf(reply, 0), FromBstr(text), FieldOf(reply, 1)));
    });
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    if (!cp) return E_POINTER;
    *cp = nullptr;
    // Only the event interface has a point.
    if (riid != DIID__ISkypeEvents) return CONNECT_E_NOCONNECTION;
    // The returned pointer is the member point_, whose AddRef raises the top object's own count.
    point_.AddRef();
    *cp = &point_;
    return S_OK;
  }

 private:
  // Subscribes to the client's events or ends that, when a client runs.
  void Tell(const wchar_t* command) noexcept {
    try {
      // With no client found, nothing is sent.
      if (ChatChannel::FindClient()) channel_->Request({command});
    } catch (...) {
      // The client went meanwhile.
    }
  }

  // Raises one event from the client in every sink, on this thread.
  void Fire(const ChatFields& e) noexcept {
    TComPtr<ISkype> keep(this);  // a sink may release the last reference
    try {
      // Two slots are enough: an attach event uses one and a message event uses two.
      VARIANTARG args[2];
      // No named arguments; cArgs is set for each event below.
      DISPPARAMS params{args, nullptr, 0, 0};
      DISPID id;
      TComPtr<IChatMessage> message;
      // e.at throws std::out_of_range on a short event, which the catch below drops; for example,
      // a message event needs 6 fields.
      if (e.at(0) == L"attach") {
        id = DISPID_SkypeAttachmentStatus;
        args[0].vt = VT_I4;
        args[0].lVal = ReadNumber(e, 1);
        params.cArgs = 1;
      } else if (e.at(0) == L"message") {
        id = DISPID_SkypeMessageStatus;
        // Fields 1, 2, 4 and 5 give the chat name, body, author and author error; field 3 is read
        // below as the status.
        message = TComPtr<IChatMessage>(new ChatMessage(channel_, e.at(1), e.at(2), e.at(4), e.at(5)));
        // Arguments last to first.
        args[0].vt = VT_I4;
        args[0].lVal = ReadNumber(e, 3);
        args[1].vt = VT_DISPATCH;
        // Get passes the pointer without a reference of its own; message holds the object until
        // every sink has been called.
        args[1].pdispVal = message.Get();
        params.cArgs = 2;
      } else {
        return;
      }
      for (const EventPoint::Sink& s : point_.Sinks())  // a copy: a sink may unadvise
        s.Events->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    } catch (...) {
      // A malformed event is dropped.
    }
  }

  const Channel channel_;
  EventPoint point_;
};

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
    // No AddRef on success, since the factory's count is fixed.
    return *out ? S_OK : E_NOINTERFACE;
  }
  // One static factory per module.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      // A ChatClientError raised while the object is made returns its own code; anything else,
      // bad_alloc included, becomes E_OUTOFMEMORY.
      TComPtr<ISkype> skype(new Skype());
      return skype->QueryInterface(riid, out);
    } catch (const ChatClientError& e) {
      return e.Code;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // Locks count toward the same total as objects, so the module stays loaded while the server is
    // locked.
    lock ? ++liveObjects : --liveObjects;
    return S_OK;
  }
};

// One module-wide instance with a fixed count, so it is never deleted.
Factory factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the one automation class is served.
  if (clsid != CLSID_Skype) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() { return liveObjects == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  // The DLL's own path, not the host program's, is registered as the in-process server.
  const DWORD n = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
  return HRESULT_FROM_WIN32(RegisterChatClientServer(std::wstring(path, n)));
}

STDAPI DllUnregisterServer() { return HRESULT_FROM_WIN32(UnregisterChatClientServer()); }
