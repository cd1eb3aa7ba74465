// The system-bound part of the Classes unit: threads with the hand-over
// to the main thread, window-procedure thunks, utility windows and the
// program's resources.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <exception>
#include <functional>

#include "Classes.h"
#include "Messages.h"
#include "SyncObjs.h"

extern DWORD MainThreadID;

// Where exceptions caught at a system callback boundary go (the
// application object sets it); EAbort is dropped before it is called.
extern void (*ApplicationHandleException)(const std::exception_ptr&);
// Catches whatever a callback body throws and hands it on. Use in every
// window procedure, hook, timer and enumeration callback.
void HandleCallbackException() noexcept;
template <class F> auto GuardCallback(F&& body, decltype(body()) onError) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    HandleCallbackException();
    return onError;
  }
}

// ---- window-procedure thunks and utility windows ----

// A window procedure that calls Method; freed with FreeObjectInstance.
WNDPROC MakeObjectInstance(TWndMethod method);
void FreeObjectInstance(WNDPROC instance);
// The method a thunk made by MakeObjectInstance calls (empty for others).
TWndMethod ObjectInstanceMethod(WNDPROC instance);

// Gives the window back the procedure that Ours replaced, but only while
// Ours is still the window's: a procedure put in front of it since calls
// on through Ours, and writing back would cut it out of the chain. The
// setter and getter of the character set Ours was put in with (wide when
// Unicode). True when given back.
bool RestoreWindowProc(HWND window, WNDPROC ours, WNDPROC previous, bool unicode);

// A window subclassed with a thunk that calls Method. Released (or
// destroyed), it gives the window its procedure back while the thunk is
// still the window's; when another procedure has been put in front since,
// the thunk stays in the chain passing every message on, and goes with
// the window.
class TWindowSubclass {
 public:
  TWindowSubclass() = default;
  ~TWindowSubclass() { Release(); }
  TWindowSubclass(const TWindowSubclass&) = delete;
  TWindowSubclass& operator=(const TWindowSubclass&) = delete;

  void Subclass(HWND window, TWndMethod method, bool unicode);
  void Release();
  bool Active() const { return link_ != nullptr; }
  // M passed on to the procedure the thunk replaced, in the character set
  // the window was subclassed with; also after Release, for the message
  // being handled (not before Subclass).
  LRESULT CallPrevious(const TMessage& m) const;

 private:
  class TLink;
  TLink* link_ = nullptr;
  HWND window_ = nullptr;
  bool unicode_ = false;
  WNDPROC previous_ = nullptr;
};

// A hidden window whose messages go to Method.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);

// ---- threads ----

using TThreadMethod = TEvent<>;

class TThread : public TObject {
  DECLARE_CLASS(TThread, TObject)
 public:
  virtual void Create(bool createSuspended);
  void Destroy() override;
  void AfterConstruction() override;

  void Start();
  void Resume() { Start(); }
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  // Waits for the thread to end; on the main thread, hand-overs keep
  // running meanwhile.
  Cardinal WaitFor();
  HANDLE Handle() const { return handle_; }
  DWORD ThreadID() const { return threadId_; }

  bool FreeOnTerminate = false;
  TNotifyEvent OnTerminate;  // runs on the main thread
  std::exception_ptr FatalException;

  // Runs Method on the main thread and waits for it; at once when called
  // there. An exception in Method is raised again in the caller.
  void Synchronize(TThreadMethod method);
  static void Synchronize(TThread* thread, TThreadMethod method);
  static void Synchronize(const std::function<void()>& proc);

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate();
  int ReturnValue = 0;

 private:
  static unsigned __stdcall ThreadProc(void* param);
  void CallOnTerminate() { OnTerminate(this); }
  HANDLE handle_ = nullptr;
  unsigned threadId_ = 0;
  bool createSuspended_ = false;
  bool started_ = false;
  volatile bool terminated_ = false;
  volatile bool finished_ = false;
};

// Runs the hand-overs waiting for the main thread; true when one ran.
bool CheckSynchronize();
// Called when a hand-over is queued: the application posts a message to
// its window so that any message loop of the main thread runs the queue.
extern void (*WakeMainThread)();

// A list guarded by its own lock.
class TThreadList : public TObject {
  DECLARE_CLASS(TThreadList, TObject)
 public:
  std::vector<void*>& LockList();
  void UnlockList();
  void Add(void* item);  // ignored when present
  void Remove(void* item);
  void Clear();
  int Count();

 private:
  TCriticalSection lock_;
  std::vector<void*> items_;
};

// ---- files and resources ----

HINSTANCE MainInstance();

// RCDATA resource of the program by name, as a memory stream.
class TResourceStream : public TCustomMemoryStream {
  DECLARE_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  using TCustomMemoryStream::Create;
  virtual void Create(HINSTANCE instance, const AnsiString& name, LPCSTR type);  // EResNotFound
  std::int32_t Write(const void*, std::int32_t) override;  // EStreamError: read-only
};

void InitializeClassesWin();
void FinalizeClassesWin();
