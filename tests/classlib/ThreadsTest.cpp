// Threads, the hand-over to the main thread in every message loop, timers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "TestEnvironment.h"

namespace {

// Closes the message box of this process once it shows.
void CloseMessageBoxWhenShown(std::atomic<bool>& closed) {
  for (int i = 0; i < 500 && !closed; ++i) {
    HWND box = FindWindowA("#32770", nullptr);
    DWORD pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    if (box && pid == GetCurrentProcessId()) {
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      closed = true;
      return;
    }
    Sleep(10);
  }
}

class TCountingThread : public TThread {
  DECLARE_CLASS(TCountingThread, TThread)
 public:
  std::atomic<int> syncedOnMain{0};
  void Execute() override {
    for (int i = 0; i < 3; ++i) Synchronize(MakeEvent<&TCountingThread::OnMain>(this));
  }
  void OnMain() {
    if (GetCurrentThreadId() == MainThreadID) ++syncedOnMain;
  }
};
IMPLEMENT_CLASS(TCountingThread)

// A wake-up of the main thread that fails; when asked, only once the main
// thread has begun to run the hand-over it was to announce. State the
// hand-overs share with it, for the captureless procedures below.
std::atomic<bool> wakeLetsTheRequestBeTaken{false}, wakeCalled{false}, handOverStarted{false}, handOverFinished{false};

void FailingWake() {
  wakeCalled = true;
  if (wakeLetsTheRequestBeTaken)
    while (!handOverStarted) Sleep(1);
  throw EThread("no wake-up");
}

void SlowHandOver() {
  handOverStarted = true;
  Sleep(200);
  handOverFinished = true;
}

// Waits until Released holds, a stretch of the thread's stack cleared: the
// frames of calls that returned meanwhile hold nothing any more, as when
// the thread goes on with other work.
__attribute__((noinline)) void HoldWithStackCleared(const std::atomic<bool>& released) {
  volatile char frames[16384];
  for (volatile char& c : frames) c = 0;
  while (!released) Sleep(1);
  (void)frames[0];
}

struct EndWatcher : TObject {
  int ended = 0;
  DWORD thread = 0;
  void Ended(TObject*) {
    ++ended;
    thread = GetCurrentThreadId();
  }
};

}  // namespace

TEST(Threads, ForeignThreadHandOverRunsWhileTheMainThreadIsInAMessageBox) {
  std::atomic<bool> ran{false}, closed{false};
  DWORD ranOn = 0;
  std::thread foreign([&] {
    TThread::Synchronize([&] {
      ranOn = GetCurrentThreadId();
      ran = true;
    });
    CloseMessageBoxWhenShown(closed);
  });
  // The system's own modal loop: nothing of ours pumps here.
  MessageBoxA(Application->Handle(), "waiting", "test", MB_OK);
  foreign.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, MainThreadID);
}

TEST(Threads, WaitForKeepsHandOversRunningAndOnTerminateRunsOnTheMainThread) {
  EndWatcher watcher;
  TCountingThread* t = New<TCountingThread>(true);
  t->OnTerminate = MakeEvent<&EndWatcher::Ended>(&watcher);
  t->Start();
  t->WaitFor();
  EXPECT_EQ(t->syncedOnMain, 3);
  EXPECT_EQ(watcher.ended, 1);
  EXPECT_EQ(watcher.thread, MainThreadID);
  Free(t);
}

TEST(Threads, AnExceptionInAHandOverIsRaisedInTheCallingThread) {
  std::wstring message;
  std::thread foreign([&] {
    try {
      TThread::Synchronize([] { throw EConvertError("from the main thread"); });
    } catch (const Exception& e) {
      message = e.Message();
    }
  });
  EXPECT_TRUE(PumpUntil([&] { return !message.empty(); }, 3000));
  foreign.join();
  EXPECT_EQ(message, L"from the main thread");
}

// A hand-over lives on the calling thread's stack. When waking the main
// thread fails, the caller gets the failure, and the request is withdrawn
// (the main thread's next look runs nothing) or, when the main thread has
// already taken it, is run to its end before the call is left.
TEST(Threads, AHandOverWhoseWakeFailsIsLeftToNobody) {
  const struct {
    const char* name;
    bool takenFirst;
  } cases[] = {
      {"not taken yet", false},
      {"taken by the main thread", true},
  };
  struct TWakeSwap {
    void (*const saved)() = std::exchange(WakeMainThread, &FailingWake);
    ~TWakeSwap() { WakeMainThread = saved; }
  } swap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wakeLetsTheRequestBeTaken = c.takenFirst;
    wakeCalled = handOverStarted = handOverFinished = false;
    std::atomic<bool> left{false}, checked{false};
    std::wstring message;
    bool finishedWhenLeft = false;
    std::thread foreign([&] {
      try {
        TThread::Synchronize(&SlowHandOver);
      } catch (const EThread& e) {
        message = e.Message();
      }
      finishedWhenLeft = handOverFinished;
      left = true;
      HoldWithStackCleared(checked);
    });
    while (!wakeCalled) Sleep(1);
    if (c.takenFirst) {
      EXPECT_TRUE(CheckSynchronize());
    }
    while (!left) Sleep(1);
    EXPECT_FALSE(CheckSynchronize());
    checked = true;
    foreign.join();
    EXPECT_EQ(message, L"no wake-up");
    EXPECT_EQ(handOverStarted, c.takenFirst);
    EXPECT_EQ(finishedWhenLeft, c.takenFirst);
  }
}

// Objects that lock are made and freed again and again; their locks must
// not keep memory once they are gone.
TEST(Locks, ObjectsThatLockedLeaveNoMemoryWhenFreed) {
  const struct {
    const char* what;
    std::function<void()> use;
  } cases[] = {
      {"canvas", [] {
         const TOwn<TCanvas> canvas = Make<TCanvas>();
         canvas->Lock();
         canvas->Unlock();
       }},
      {"thread list", [] {
         const TOwn<TThreadList> list = Make<TThreadList>();
         list->Add(nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.use();  // whatever is made once
    const SIZE_T before = HeapInUse();
    for (int i = 0; i < 500; ++i) c.use();
    EXPECT_LT(HeapInUse(), before + 1024);
  }
}

TEST(Timers, TimerFiresInTheLoopAndInsideAMessageBox) {
  struct Ticks : TObject {
    int count = 0;
    void Tick(TObject*) { ++count; }
  } ticks;
  TOwn<TTimer> timer = Make<TTimer>(nullptr);
  timer->SetInterval(20);
  timer->SetOnTimer(MakeEvent<&Ticks::Tick>(&ticks));
  EXPECT_TRUE(PumpUntil([&] { return ticks.count >= 2; }, 2000));

  int before = ticks.count;
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    Sleep(300);
    CloseMessageBoxWhenShown(closed);
  });
  MessageBoxA(Application->Handle(), "ticking", "test", MB_OK);
  closer.join();
  EXPECT_GT(ticks.count, before + 3);

  timer->SetEnabled(false);
  PumpMessages(50);
  int stopped = ticks.count;
  PumpMessages(100);
  EXPECT_EQ(ticks.count, stopped);
}
