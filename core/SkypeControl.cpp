/*
 * Wraps the chat client's automation interfaces in small value types whose accessors turn each
 * failing result into an EOleSysError through Check. TSkype creates the in-process automation
 * object lazily: Loaded tries once, and every public call calls Connect again, so a client that
 * was missing at start can still be reached later. Connect also subscribes a TEventSink at the
 * object's event connection point. The sink forwards Invoke to EventInvoked, which unpacks the
 * arguments and raises OnAttachmentStatus or OnMessageStatus. Disconnect detaches the sink before
 * unsubscribing, so an event that arrives late reaches no control.
 */
#include "SkypeControl.h"

#include "ClassesWin.h"

#include <new>

namespace {

// Raises a failing result of a call on the object through its interface
// Iid, with the object's own error text when it offers one.
void Check(HRESULT result, IUnknown* object, REFIID iid) {
  if (SUCCEEDED(result)) return;
  WideString text;
  TComPtr<ISupportErrorInfo> support;
  // Error info is read only when the object says this interface supports it; otherwise
  // GetErrorInfo could hand back text left over from an unrelated call.
  if (object && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.Put()))) &&
      support->InterfaceSupportsErrorInfo(iid) == S_OK) {
    TComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    if (GetErrorInfo(0, info.Put()) == S_OK && info && SUCCEEDED(info->GetDescription(&description)) && description)
      text.assign(description, SysStringLen(description));
    SysFreeString(description);
  }
  // The text comes from the object, then from the system message of the code, and last the bare
  // code, such as "OLE error 80004003".
  if (text.empty()) text = SysErrorMessage(static_cast<Cardinal>(result));
  if (text.empty()) text = WideFormat(L"OLE error %.8X", {static_cast<unsigned>(result)});
  throw EOleSysError(text, static_cast<Integer>(result));
}

template <class I> void Check(HRESULT result, const TComPtr<I>& object) { Check(result, object.Get(), __uuidof(I)); }

// A text property read through the getter.
template <auto Get, class I> WideString TextOf(const TComPtr<I>& object) {
  BSTR value = nullptr;
  // The string is copied and freed before Check can throw, so a getter that fails after filling
  // Value leaks nothing.
  const HRESULT result = (object.Get()->*Get)(&value);
  WideString text = value ? WideString(value, SysStringLen(value)) : WideString();
  SysFreeString(value);
  Check(result, object);
  return text;
}

// An object property read through the getter; a missing object fails too.
template <class J, auto Get, class I, class... A> TComPtr<J> ObjectOf(const TComPtr<I>& object, A... args) {
  TComPtr<J> value;
  Check((object.Get()->*Get)(args..., value.Put()), object);
  // A call that succeeds but returns no object is raised as E_POINTER, so no wrapper is ever built
  // around null.
  if (!value) Check(E_POINTER, object);
  return value;
}

template <auto Get, class I> Integer CountOf(const TComPtr<I>& object) {
  LONG count = 0;
  Check((object.Get()->*Get)(&count), object);
  return count;
}

// An owned BSTR copy of a wide string for an [in] argument.
class TBstr {
 public:
  // Copies by length, so embedded null characters survive; a null result can only mean the
  // allocation failed.
  explicit TBstr(const WideString& s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {
    if (!b_) throw std::bad_alloc();
  }
  ~TBstr() { SysFreeString(b_); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
  // The BSTR lives only as long as this object, so the call that uses it must finish inside the
  // object's scope.
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

VARIANT_BOOL ToVariantBool(bool v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// An event argument as a value of the type: VT_I4, VT_UNKNOWN...
class TVariantArg {
 public:
  TVariantArg(const VARIANTARG& source, VARTYPE type) {
    VariantInit(&v_);
    // Coerces the argument to the type asked for; a value that cannot be converted raises with the
    // system's text, as no object is named.
    Check(VariantChangeType(&v_, const_cast<VARIANTARG*>(&source), 0, type), nullptr, IID_NULL);
  }
  // Also releases an interface held by a VT_UNKNOWN value.
  ~TVariantArg() { VariantClear(&v_); }
  TVariantArg(const TVariantArg&) = delete;
  TVariantArg& operator=(const TVariantArg&) = delete;
  const VARIANT& operator*() const { return v_; }

 private:
  VARIANT v_;
};

}  // namespace

// ---- wrappers ----

WideString TSkypeUser::Handle() const { return TextOf<&IUser::get_Handle>(intf_); }
WideString TSkypeUser::FullName() const { return TextOf<&IUser::get_FullName>(intf_); }
WideString TSkypeUser::DisplayName() const { return TextOf<&IUser::get_DisplayName>(intf_); }

Integer TSkypeUsers::Count() const { return CountOf<&IUserCollection::get_Count>(intf_); }
TSkypeUser TSkypeUsers::Item(Integer index) const {
  // The index goes through unchanged, so callers count from 1.
  return TSkypeUser(ObjectOf<IUser, &IUserCollection::get_Item>(intf_, static_cast<LONG>(index)));
}

WideString TSkypeChat::FriendlyName() const { return TextOf<&IChat::get_FriendlyName>(intf_); }
TSkypeUsers TSkypeChat::Members() const { return TSkypeUsers(ObjectOf<IUserCollection, &IChat::get_Members>(intf_)); }
WideString TSkypeChat::DialogPartner() const { return TextOf<&IChat::get_DialogPartner>(intf_); }
TSkypeChatMessage TSkypeChat::SendMessage(const WideString& text) const {
  const TBstr t(text);
  return TSkypeChatMessage(ObjectOf<IChatMessage, &IChat::SendMessage>(intf_, static_cast<BSTR>(t)));
}

TSkypeChat TSkypeChatMessage::Chat() const { return TSkypeChat(ObjectOf<IChat, &IChatMessage::get_Chat>(intf_)); }
WideString TSkypeChatMessage::Body() const { return TextOf<&IChatMessage::get_Body>(intf_); }
WideString TSkypeChatMessage::FromHandle() const { return TextOf<&IChatMessage::get_FromHandle>(intf_); }

Integer TSkypeChats::Count() const { return CountOf<&IChatCollection::get_Count>(intf_); }
TSkypeChat TSkypeChats::Item(Integer index) const {
  return TSkypeChat(ObjectOf<IChat, &IChatCollection::get_Item>(intf_, static_cast<LONG>(index)));
}

bool TSkypeClient::IsRunning() const {
  VARIANT_BOOL running = VARIANT_FALSE;
  Check(intf_->get_IsRunning(&running), intf_);
  // Any non-zero value counts as running, not only VARIANT_TRUE.
  return running != VARIANT_FALSE;
}
void TSkypeClient::Start(bool minimized, bool nosplash) const {
  Check(intf_->Start(ToVariantBool(minimized), ToVariantBool(nosplash)), intf_);
}
void TSkypeClient::Focus() const { Check(intf_->Focus(), intf_); }

// ---- the control ----

// Receives the object's events and hands them to the control; nothing
// raised there crosses back into the object.
class TSkype::TEventSink : public IDispatch {
 public:
  explicit TEventSink(TSkype* owner) : owner_(owner) {}
  // After this, Invoke drops every event, even while the object still holds a reference to the
  // sink.
  void Detach() { owner_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ISkypeEvents ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG r = --refs_;
    // The destructor is private, so only the last Release frees the sink.
    if (r == 0) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (!owner_ || !params) return S_OK;
    // A handler's error goes to the application's error display.
    return GuardCallback(
        [&] {
          owner_->EventInvoked(id, *params);
          return S_OK;
        },
        S_OK);
  }

 private:
  virtual ~TEventSink() = default;
  ULONG refs_ = 0;
  TSkype* owner_;
};

BEGIN_PUBLISHED(TSkype)
  PUBLISH(OnAttachmentStatus, &TSkype::OnAttachmentStatus, &TSkype::OnAttachmentStatus)
  PUBLISH(OnMessageStatus, &TSkype::OnMessageStatus, &TSkype::OnMessageStatus)
END_PUBLISHED

void TSkype::Destroy() {
  // Disconnect runs first, so no event reaches a component that is half destroyed.
  Disconnect();
  TComponent::Destroy();
}

void TSkype::Loaded() {
  TComponent::Loaded();
  try {
    Connect();
  } catch (const EOleSysError&) {
    // Raised again by the first call: the program runs without the client.
  }
}

void TSkype::Connect() {
  // Connecting twice does nothing; after a failure intf_ stays empty and the next call tries
  // again.
  if (intf_) return;
  TComPtr<ISkype> skype;
  // Only an in-process server is asked for.
  Check(CoCreateInstance(CLSID_Skype, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ISkype), reinterpret_cast<void**>(skype.Put())),
        nullptr, IID_NULL);
  TComPtr<IConnectionPointContainer> container = skype.As<IConnectionPointContainer>();
  // As gives null when the interface is missing; that is turned into an error here.
  if (!container) Check(E_NOINTERFACE, skype);
  TComPtr<IConnectionPoint> events;
  Check(container->FindConnectionPoint(DIID__ISkypeEvents, events.Put()), container);
  TComPtr<IDispatch> sink(new TEventSink(this));
  DWORD cookie = 0;
  Check(events->Advise(sink.Get(), &cookie), events);
  // The members are set only after Advise succeeded; on any earlier throw, the locals release what
  // was made and the control stays unconnected.
  intf_ = std::move(skype);
  events_ = std::move(events);
  sink_ = std::move(sink);
  cookie_ = cookie;
}

void TSkype::Disconnect() {
  // Detaching before Unadvise drops events that arrive while the subscription ends.
  if (sink_) static_cast<TEventSink*>(sink_.Get())->Detach();
  if (events_) events_->Unadvise(cookie_);
  events_.Reset();
  sink_.Reset();
  intf_.Reset();
}

void TSkype::Attach(Integer protocol, bool wait) {
  // Raises when the automation object cannot be created.
  Connect();
  Check(intf_->Attach(protocol, ToVariantBool(wait)), intf_);
}

WideString TSkype::Version() {
  Connect();
  return TextOf<&ISkype::get_Version>(intf_);
}

TSkypeClient TSkype::Client() {
  Connect();
  return TSkypeClient(ObjectOf<IClient, &ISkype::get_Client>(intf_));
}

TSkypeChats TSkype::Chats() {
  Connect();
  return TSkypeChats(ObjectOf<IChatCollection, &ISkype::get_Chats>(intf_));
}

TSkypeUsers TSkype::Friends() {
  Connect();
  return TSkypeUsers(ObjectOf<IUserCollection, &ISkype::get_Friends>(intf_));
}

TSkypeChatMessage TSkype::SendMessage(const WideString& username, const WideString& text) {
  Connect();
  const TBstr user(username), body(text);
  return TSkypeChatMessage(
      ObjectOf<IChatMessage, &ISkype::SendMessage>(intf_, static_cast<BSTR>(user), static_cast<BSTR>(body)));
}

void TSkype::EventInvoked(DISPID id, const DISPPARAMS& params) {
  // Arguments arrive last to first.
  if (id == DISPID_SkypeAttachmentStatus && params.cArgs >= 1) {
    // rgvarg[0] holds the last argument, Status; in the message event, rgvarg[1] holds the
    // message.
    const Integer status = (*TVariantArg(params.rgvarg[0], VT_I4)).lVal;
    if (OnAttachmentStatus) OnAttachmentStatus(this, status);
  } else if (id == DISPID_SkypeMessageStatus && params.cArgs >= 2) {
    const Integer status = (*TVariantArg(params.rgvarg[0], VT_I4)).lVal;
    const TVariantArg object(params.rgvarg[1], VT_UNKNOWN);
    TComPtr<IChatMessage> message;
    // The result of QueryInterface is not looked at; the null test below covers its failure.
    if ((*object).punkVal)
      (*object).punkVal->QueryInterface(__uuidof(IChatMessage), reinterpret_cast<void**>(message.Put()));
    // Raised inside Invoke's GuardCallback, so the handler is not called and the object still gets
    // S_OK.
    if (!message) Check(E_NOINTERFACE, nullptr, IID_NULL);
    // Unknown DISPIDs and events with too few arguments are ignored without a word.
    if (OnMessageStatus) OnMessageStatus(this, TSkypeChatMessage(message), status);
  }
}
