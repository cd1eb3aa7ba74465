/*
 * Binds the class library to Windows: file and resource streams, the loader of form descriptions,
 * executable thunks that turn a method into a window procedure, window subclassing, hidden utility
 * windows and threads. MakeObjectInstance hands out thunks from a free list guarded by
 * InstanceLock; TWindowSubclass and AllocateHWnd install them as window procedures, and
 * FreeObjectInstance puts them back on the list. A worker's Synchronize queues a request that
 * lives on its own stack, signals syncEvent and waits until CheckSynchronize, on the main thread,
 * runs the request and marks it done. WaitFor on the main thread drains that queue while it waits.
 * InitializeClassesWin must run on the main thread before any of this, because it records
 * MainThreadID and creates syncEvent.
 */
#include "ClassesWin.h"

#include <process.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

DWORD MainThreadID = 0;
void (*ApplicationHandleException)(const std::exception_ptr&) = nullptr;
void (*WakeMainThread)() = nullptr;

// Meant to be called inside a catch block, since it rethrows the current exception to sort it.
// EAbort is dropped silently. Anything else goes to ApplicationHandleException when one is set,
// and nothing leaves this noexcept function.
void HandleCallbackException() noexcept {
  std::exception_ptr e = std::current_exception();
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    return;
  } catch (...) {
  }
  if (ApplicationHandleException) {
    try {
      ApplicationHandleException(e);
    } catch (...) {
      // The handler itself failed: nothing can cross the system frame.
    }
  }
}

// A null module name yields the handle of the executable that started the process.
HINSTANCE MainInstance() { return GetModuleHandleA(nullptr); }

// ---- handle and file streams ----

std::int32_t THandleStream::Read(void* buffer, std::int32_t count) {
  DWORD n = 0;
  // A failed ReadFile is reported as 0 bytes, which callers cannot tell apart from the end of the
  // file.
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
  return static_cast<std::int32_t>(n);
}

std::int32_t THandleStream::Write(const void* buffer, std::int32_t count) {
  DWORD n = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
  return static_cast<std::int32_t>(n);
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER d, r;
  d.QuadPart = offset;
  DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN : origin == TSeekOrigin::soCurrent ? FILE_CURRENT : FILE_END;
  // On failure the result is -1, so Position() then reports -1 as well.
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), d, &r, method)) return -1;
  return r.QuadPart;
}

void THandleStream::SetSize(std::int64_t size) {
  // SetEndOfFile cuts or extends the file at the current pointer, so the pointer is moved to the
  // new size first and stays there afterwards.
  SetPosition(size);
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(handle_))) RaiseLastOSError();
}

void TFileStream::Create(const AnsiString& fileName, Word mode) {
  fileName_ = fileName;
  HANDLE h;
  // fmCreate is compared as a whole value, because its bits would otherwise also decode as an
  // access and share mode. The file is created or truncated and is not shared.
  if (mode == fmCreate) {
    h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      throw EFCreateError(WideFormat(L"Cannot create file \"%s\". %s", {fileName, SysErrorMessage(e)}));
    }
  } else {
    static const DWORD access[4] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
    static const DWORD share[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    // Bits 4 to 7 select the sharing. For example, fmOpenReadWrite|fmShareDenyWrite is 0x22:
    // access[2] is read plus write, s is 2 and the share is FILE_SHARE_READ. Share codes above 4
    // fall back to no sharing.
    unsigned s = (mode >> 4) & 0xF;
    h = CreateFileA(fileName.c_str(), access[mode & 3], s < 5 ? share[s] : 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      throw EFOpenError(WideFormat(L"Cannot open file \"%s\". %s", {fileName, SysErrorMessage(e)}));
    }
  }
  // From here the stream holds the handle, and Destroy closes it.
  THandleStream::Create(reinterpret_cast<THandle>(h));
}

void TFileStream::Destroy() {
  // Both -1 and 0 count as no handle. Resetting the field to -1 keeps a repeated Destroy from
  // closing the handle again.
  if (handle_ != -1 && handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  THandleStream::Destroy();
}

IMPLEMENT_CLASS(TResourceStream)

void TResourceStream::Create(HINSTANCE instance, const AnsiString& name, LPCSTR type) {
  HRSRC res = FindResourceA(instance, name.c_str(), type);
  if (!res) throw EResNotFound(Format("Resource %s not found", {name}));
  HGLOBAL g = LoadResource(instance, res);
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) throw EResNotFound(Format("Resource %s not found", {name}));
  DWORD size = SizeofResource(instance, res);
  // The resource bytes are copied into the memory stream's own buffer.
  data_.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + size);
}

std::int32_t TResourceStream::Write(const void*, std::int32_t) { throw EStreamError("Can't write to a read-only resource stream"); }

namespace {
// Exactly SizeofResource bytes are copied, so the resource does not need a terminating zero.
// Returning false means the class has no description.
bool LoadFormFromResources(const char* className, AnsiString& text) {
  HINSTANCE inst = MainInstance();
  HRSRC res = FindResourceA(inst, className, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!res) return false;
  HGLOBAL g = LoadResource(inst, res);
  const char* p = g ? static_cast<const char*>(LockResource(g)) : nullptr;
  if (!p) return false;
  text.assign(p, SizeofResource(inst, res));
  return true;
}
}  // namespace

// ---- window-procedure thunks ----
//
// Each thunk inserts its record's address as an extra first argument of
// a stdcall procedure and jumps to it; that procedure pops the extra
// argument with the others:
//   pop ecx; push <record>; push ecx; jmp InstanceWndProc

namespace {

// The code comes first, so the address of the thunk equals the address of the record.
// FreeObjectInstance and ObjectInstanceMethod depend on that when they cast a WNDPROC back to the
// record. nextFree is used only while the record is on the free list.
struct ObjectInstance {
  std::uint8_t code[12];
  TWndMethod method;
  ObjectInstance* nextFree;
};

std::mutex& InstanceLock() {
  static std::mutex lock;
  return lock;
}
ObjectInstance* freeInstances = nullptr;

// Reached through the thunk, with the record as the extra first argument. Exceptions are caught
// here because they cannot cross the system's frame, and the handler's result comes from m.Result.
LRESULT __stdcall InstanceWndProc(ObjectInstance* inst, HWND, UINT msg, WPARAM w, LPARAM l) {
  TMessage m = MakeMessage(msg, w, l);
  try {
    inst->method(m);
  } catch (...) {
    HandleCallbackException();
  }
  return m.Result;
}

}  // namespace

WNDPROC MakeObjectInstance(TWndMethod method) {
  std::lock_guard guard(InstanceLock());
  if (!freeInstances) {
    const std::size_t page = 4096;
    auto* block = static_cast<ObjectInstance*>(VirtualAlloc(nullptr, page, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (!block) throw EOutOfResources("Out of system resources");
    // A fresh page is cut into as many records as fit, and all of them go onto the free list.
    for (std::size_t i = 0; i < page / sizeof(ObjectInstance); ++i) {
      new (&block[i]) ObjectInstance{};
      block[i].nextFree = freeInstances;
      freeInstances = &block[i];
    }
  }
  ObjectInstance* inst = freeInstances;
  freeInstances = inst->nextFree;
  inst->nextFree = nullptr;
  inst->method = method;
  std::uint8_t* c = inst->code;
  c[0] = 0x59;  // pop ecx
  c[1] = 0x68;  // push imm32
  std::uint32_t self = reinterpret_cast<std::uint32_t>(inst);
  std::memcpy(c + 2, &self, 4);
  c[6] = 0x51;  // push ecx
  c[7] = 0xE9;  // jmp rel32
  // The offset of jmp rel32 counts from the end of the 12-byte thunk, which is why it is taken
  // from c + 12.
  std::int32_t rel = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&InstanceWndProc) -
                                               reinterpret_cast<std::uintptr_t>(c + 12));
  std::memcpy(c + 8, &rel, 4);
  // The code bytes were just written, so the instruction cache is flushed before the thunk can be
  // called.
  FlushInstructionCache(GetCurrentProcess(), c, sizeof inst->code);
  return reinterpret_cast<WNDPROC>(static_cast<void*>(c));
}

void FreeObjectInstance(WNDPROC instance) {
  if (!instance) return;
  std::lock_guard guard(InstanceLock());
  auto* inst = reinterpret_cast<ObjectInstance*>(reinterpret_cast<void*>(instance));
  // The code stays in place and the record is reused as it is. Only the method is dropped here,
  // and MakeObjectInstance rewrites the code later.
  inst->method = TWndMethod();
  inst->nextFree = freeInstances;
  freeInstances = inst;
}

TWndMethod ObjectInstanceMethod(WNDPROC instance) {
  auto* c = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<void*>(instance));
  // A procedure counts as a thunk only when its fixed bytes match and its embedded address points
  // back at itself. Anything else yields an empty method.
  if (!c || c[0] != 0x59 || c[1] != 0x68 || c[6] != 0x51 || c[7] != 0xE9) return {};
  auto* inst = reinterpret_cast<const ObjectInstance*>(c);
  std::uint32_t self;
  std::memcpy(&self, c + 2, 4);
  return self == reinterpret_cast<std::uint32_t>(inst) ? inst->method : TWndMethod();
}

// ---- subclassing ----

namespace {

LRESULT CallWindowProcAs(bool unicode, WNDPROC proc, HWND window, const TMessage& m) {
  return unicode ? CallWindowProcW(proc, window, m.Msg, m.WParam, m.LParam)
                 : CallWindowProcA(proc, window, m.Msg, m.WParam, m.LParam);
}

}  // namespace

// The previous procedure is restored only while our thunk is still the current one. If another
// procedure was installed later, restoring would cut it out, so the function returns false
// instead.
bool RestoreWindowProc(HWND window, WNDPROC ours, WNDPROC previous, bool unicode) {
  const auto current = unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
  if (reinterpret_cast<WNDPROC>(current) != ours) return false;
  const auto proc = reinterpret_cast<LONG_PTR>(previous);
  if (unicode) SetWindowLongPtrW(window, GWLP_WNDPROC, proc);
  else SetWindowLongPtrA(window, GWLP_WNDPROC, proc);
  return true;
}

// Owns the thunk and the chain entry. When it cannot be unhooked, it outlives its TWindowSubclass
// as a plain forwarder.
class TWindowSubclass::TLink : public TObject {
 public:
  TLink(HWND window, TWndMethod method, bool unicode) : window_(window), method_(method), unicode_(unicode) {
    instance_ = MakeObjectInstance(MakeEvent<&TLink::Proc>(this));
    const auto proc = reinterpret_cast<LONG_PTR>(instance_);
    previous_ = reinterpret_cast<WNDPROC>(unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, proc)
                                                  : SetWindowLongPtrA(window, GWLP_WNDPROC, proc));
  }
  ~TLink() override { FreeObjectInstance(instance_); }
  WNDPROC Previous() const { return previous_; }

  // Out of the chain when it can be; else forwarding until the window goes.
  void Release() {
    method_.Clear();
    // The method is cleared first, so later messages are only passed on. The link frees itself at
    // once when the window is gone or the old procedure was restored. Otherwise it waits for
    // WM_NCDESTROY. While the last message is being passed on, freeing is left to LastMessage.
    if (!passingLast_ && (!IsWindow(window_) || RestoreWindowProc(window_, instance_, previous_, unicode_))) Free(this);
  }

 private:
  void Proc(TMessage& m) {
    // WM_NCDESTROY is the last message a window receives.
    if (m.Msg == WM_NCDESTROY) return LastMessage(m);
    if (method_) return method_(m);
    PassOn(m);
  }

  void PassOn(TMessage& m) const { m.Result = CallWindowProcAs(unicode_, previous_, window_, m); }

  // Released (or released meanwhile), the link passes the window's last
  // message on and goes after it: the rest of it may still come through.
  void LastMessage(TMessage& m) {
    passingLast_ = true;
    if (method_) method_(m);
    else PassOn(m);
    // An empty method here means Release ran before or during the call, so the link goes now.
    // Otherwise its owner still holds it.
    if (!method_) Free(this);
    else passingLast_ = false;
  }

  HWND window_;
  TWndMethod method_;
  bool unicode_;
  bool passingLast_ = false;
  WNDPROC instance_ = nullptr;
  WNDPROC previous_ = nullptr;
};

void TWindowSubclass::Subclass(HWND window, TWndMethod method, bool unicode) {
  // One subclass object holds at most one link, so any earlier one is released first.
  Release();
  link_ = new TLink(window, method, unicode);
  window_ = window;
  unicode_ = unicode;
  previous_ = link_->Previous();
}

LRESULT TWindowSubclass::CallPrevious(const TMessage& m) const {
  return CallWindowProcAs(unicode_, previous_, window_, m);
}

void TWindowSubclass::Release() {
  // link_ is cleared before the call, so a Release that re-enters does not release the same link
  // twice.
  if (link_) std::exchange(link_, nullptr)->Release();
}

// ---- utility windows ----

namespace {
const char kUtilWindowClass[] = "TPUtilWindow";
}

HWND AllocateHWnd(TWndMethod method) {
  WNDCLASSA cls{};
  // The class is registered once per process with the default procedure. Each window is a hidden
  // zero-size popup whose procedure is then swapped for the method's thunk.
  if (!GetClassInfoA(MainInstance(), kUtilWindowClass, &cls)) {
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = MainInstance();
    cls.lpszClassName = kUtilWindowClass;
    if (!RegisterClassA(&cls)) RaiseLastOSError();
  }
  HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             MainInstance(), nullptr);
  if (!wnd) RaiseLastOSError();
  if (method) SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MakeObjectInstance(method)));
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  if (!wnd) return;
  // The procedure is read while the window still exists, and the thunk is freed only if it
  // replaced DefWindowProcA.
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  DestroyWindow(wnd);
  if (proc != DefWindowProcA) FreeObjectInstance(proc);
}

// ---- the hand-over to the main thread ----

namespace {

// Lives on the stack of the requesting thread. done is written only under syncLock.
struct SyncRequest {
  std::function<void()> proc;
  std::exception_ptr error;
  bool done = false;
};

std::mutex syncLock;
std::condition_variable syncDone;
std::deque<SyncRequest*> syncQueue;
// A manual-reset event, created in InitializeClassesWin.
HANDLE syncEvent = nullptr;  // set while requests wait

}  // namespace

bool CheckSynchronize() {
  if (GetCurrentThreadId() != MainThreadID) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  bool ran = false;
  for (;;) {
    SyncRequest* r;
    {
      // Requests are taken one at a time, and the lock is released while each one runs, so other
      // threads can queue meanwhile.
      std::lock_guard guard(syncLock);
      if (syncQueue.empty()) {
        // The event is reset only under the lock and only when the queue is empty. Pushing a
        // request and setting the event happen under the same lock, so a new request cannot be
        // left unsignalled.
        if (syncEvent) ResetEvent(syncEvent);
        return ran;
      }
      r = syncQueue.front();
      syncQueue.pop_front();
    }
    try {
      r->proc();
    } catch (...) {
      // The exception is stored here and rethrown on the requesting thread.
      r->error = std::current_exception();
    }
    {
      std::lock_guard guard(syncLock);
      r->done = true;
    }
    // Several threads may be waiting on the same condition for their own requests, so all of them
    // are woken.
    syncDone.notify_all();
    ran = true;
  }
}

void TThread::Synchronize(const std::function<void()>& proc) {
  // On the main thread the procedure runs directly, because waiting for the queue would wait on
  // this thread itself.
  if (GetCurrentThreadId() == MainThreadID) {
    proc();
    return;
  }
  SyncRequest r;
  r.proc = proc;
  {
    std::lock_guard guard(syncLock);
    syncQueue.push_back(&r);
    if (syncEvent) SetEvent(syncEvent);
  }
  try {
    if (WakeMainThread) WakeMainThread();
  } catch (...) {
    // The request lives on this stack: once this call is left, the main
    // thread must neither find it queued nor still be running it.
    std::unique_lock guard(syncLock);
    if (const auto queued = std::find(syncQueue.begin(), syncQueue.end(), &r); queued != syncQueue.end())
      syncQueue.erase(queued);
    else syncDone.wait(guard, [&] { return r.done; });
    throw;
  }
  std::unique_lock guard(syncLock);
  syncDone.wait(guard, [&] { return r.done; });
  if (r.error) std::rethrow_exception(r.error);
}

void TThread::Synchronize(TThread*, TThreadMethod method) {
  Synchronize(std::function<void()>([method] { method(); }));
}

void TThread::Synchronize(TThreadMethod method) { Synchronize(this, method); }

// ---- TThread ----

IMPLEMENT_CLASS(TThread)

void TThread::Create(bool createSuspended) {
  createSuspended_ = createSuspended;
  // The thread is always created suspended. AfterConstruction starts it unless createSuspended was
  // asked for, so Execute cannot begin before construction ends.
  handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadProc, this, CREATE_SUSPENDED, &threadId_));
  if (!handle_) throw EThread(Format("Thread creation error: %s", {SysErrorMessage(GetLastError())}));
}

void TThread::AfterConstruction() {
  if (!createSuspended_) Start();
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  ResumeThread(handle_);
}

unsigned __stdcall TThread::ThreadProc(void* param) {
  auto* t = static_cast<TThread*>(param);
  try {
    // A thread terminated before it starts, as in Destroy, skips Execute.
    if (!t->terminated_) t->Execute();
  } catch (...) {
    t->FatalException = std::current_exception();
  }
  // These values are read now because the object may be freed below. After Free, t is not touched.
  bool freeThread = t->FreeOnTerminate;
  auto result = static_cast<unsigned>(t->ReturnValue);
  try {
    t->DoTerminate();
  } catch (...) {
    // An end handler that fails cannot stop the thread from ending.
  }
  t->finished_ = true;
  if (freeThread) Free(t);
  return result;
}

void TThread::DoTerminate() {
  // OnTerminate runs on the main thread through Synchronize.
  if (OnTerminate) Synchronize(MakeEvent<&TThread::CallOnTerminate>(this));
}

Cardinal TThread::WaitFor() {
  // On the main thread the wait also watches syncEvent and sent messages, so the thread's own
  // Synchronize calls, such as OnTerminate, can finish. The 1000 ms timeout just repeats the loop.
  if (GetCurrentThreadId() == MainThreadID) {
    HANDLE h[2] = {handle_, syncEvent};
    for (;;) {
      DWORD r = MsgWaitForMultipleObjects(2, h, FALSE, 1000, QS_SENDMESSAGE);
      if (r == WAIT_OBJECT_0) break;
      if (r == WAIT_OBJECT_0 + 1) CheckSynchronize();
      else if (r == WAIT_OBJECT_0 + 2) {
        MSG msg;
        // Peeking without removing is enough to deliver sent messages; posted ones stay queued.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers sent messages
      } else if (r == WAIT_FAILED) RaiseLastOSError();
    }
  } else WaitForSingleObject(handle_, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(handle_, &code);
  return code;
}

void TThread::Destroy() {
  // A thread that has not finished is marked terminated and started in case it was suspended, so
  // it can run to its end before the handle is closed.
  if (handle_ && !finished_) {
    Terminate();
    Start();
    WaitFor();
  }
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

// ---- TThreadList ----

IMPLEMENT_CLASS(TThreadList)

std::vector<void*>& TThreadList::LockList() {
  // The lock stays held after this returns, and every LockList must be paired with UnlockList.
  lock_.lock();
  return items_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

void TThreadList::Add(void* item) {
  std::lock_guard guard(lock_);
  // Adding an item that is already present does nothing.
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
}

void TThreadList::Remove(void* item) {
  std::lock_guard guard(lock_);
  // Every copy of the item is removed.
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

void TThreadList::Clear() {
  std::lock_guard guard(lock_);
  items_.clear();
}

int TThreadList::Count() {
  std::lock_guard guard(lock_);
  return static_cast<int>(items_.size());
}

// ---- unit start-up ----

void InitializeClassesWin() {
  MainThreadID = GetCurrentThreadId();
  if (!syncEvent) syncEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetFormResourceLoader(&LoadFormFromResources);
  // The main thread's ID, the event and the loader are set before InitializeClasses runs.
  InitializeClasses();
}

void FinalizeClassesWin() {
  SetFormResourceLoader(nullptr);
  if (syncEvent) CloseHandle(syncEvent);
  syncEvent = nullptr;
}
