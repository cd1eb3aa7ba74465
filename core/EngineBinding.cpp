#include "EngineBinding.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "ClassesWin.h"

const char* const EngineLibraryName = "Ostrelle.dll";
HMODULE EngineLibrary = nullptr;
TTranslateProc EngineSendTranslate = nullptr;
TTranslateProc EngineReceiveTranslate = nullptr;
FARPROC EngineSetTransHostName = nullptr;

namespace {

WideString FieldText(const WideChar* field) {
  return WideString(field, std::find(field, field + TTransResult::TextUnits, WideChar(0)));
}

enum TDirection { tdSend, tdReceive };

// Per target and direction: the calls still waiting for their result,
// whether a result is being taken over, and the results that reached the
// main thread meanwhile.
struct TLane {
  int awaited = 0;
  bool busy = false;
  std::deque<TTransResult> kept;
};

struct TLiveTarget {
  ITranslationTarget* target = nullptr;
  TLane lanes[2];
};

// The live targets by sender value. Changed on the main thread, read by the
// engine's threads too.
std::mutex targetsLock;
std::condition_variable laneFreed;
std::map<std::uintptr_t, TLiveTarget> liveTargets;
std::uintptr_t lastSender = 0;

// Under targetsLock; null when the target is gone.
TLane* FindLane(std::uintptr_t sender, TDirection direction) {
  auto it = liveTargets.find(sender);
  return it == liveTargets.end() ? nullptr : &it->second.lanes[direction];
}

// Takes one awaited result of the lane; false when every call has had its
// answer, so that an engine answering twice sends and stores nothing twice.
bool TakeAwaited(TLane& lane) {
  if (lane.awaited == 0) return false;
  --lane.awaited;
  return true;
}

bool CallEngine(TTranslateProc entry, TDirection direction, const WideString& text, const AnsiString& fromCode,
                const AnsiString& toCode, TTransCallback callback, const ITranslationTarget& sender, Integer timeOut) {
  if (!entry) return false;
  void* const senderValue = sender.EngineSender();
  {
    // Before the call: the engine may answer inside it.
    std::lock_guard guard(targetsLock);
    if (TLane* lane = FindLane(reinterpret_cast<std::uintptr_t>(senderValue), direction)) ++lane->awaited;
  }
  entry(text.c_str(), fromCode.c_str(), toCode.c_str(), callback, senderValue, timeOut);
  return true;
}

}  // namespace

WideString TTransResult::SourceText() const { return FieldText(Source); }
WideString TTransResult::TranslationText() const { return FieldText(Translation); }

// Results pass through a lane of their target one at a time.
class TResultLanes {
 public:
  static std::uintptr_t Enter(ITranslationTarget* target) {
    std::lock_guard guard(targetsLock);
    liveTargets[++lastSender].target = target;
    return lastSender;
  }

  static void Leave(std::uintptr_t sender) {
    std::lock_guard guard(targetsLock);
    liveTargets.erase(sender);
    laneFreed.notify_all();  // waiters for its lanes give up
  }

  // The callbacks' body.
  static void Take(void* senderValue, TDirection direction, const TTransResult& result) noexcept {
    const auto sender = reinterpret_cast<std::uintptr_t>(senderValue);
    try {
      if (GetCurrentThreadId() == MainThreadID) {
        {
          std::lock_guard guard(targetsLock);
          TLane* lane = FindLane(sender, direction);
          if (!lane || !TakeAwaited(*lane)) return;
          // The running handler is below on this very stack: waiting for
          // it would never end, so the result follows it.
          if (lane->busy) {
            lane->kept.push_back(result);
            return;
          }
          lane->busy = true;
        }
        HandOver(sender, direction, result);
        return;
      }
      {
        std::unique_lock guard(targetsLock);
        TLane* lane = nullptr;
        laneFreed.wait(guard, [&] {
          lane = FindLane(sender, direction);
          return !lane || !lane->busy;
        });
        if (!lane || !TakeAwaited(*lane)) return;
        lane->busy = true;
      }
      // The engine's record stays valid while this thread waits.
      TThread::Synchronize([&] { HandOver(sender, direction, result); });
    } catch (...) {
      // Nothing may cross into the engine; a result that cannot be handed
      // over is lost.
    }
  }

 private:
  // Main thread, with the lane taken: runs the handler for the result and
  // for those kept meanwhile, then frees the lane.
  static void HandOver(std::uintptr_t sender, TDirection direction, const TTransResult& first) {
    TTransResult result = first;
    ITranslationTarget* target;
    {
      std::lock_guard guard(targetsLock);
      auto it = liveTargets.find(sender);
      if (it == liveTargets.end()) return;  // its lanes went with it
      target = it->second.target;
    }
    for (;;) {
      Run(*target, direction, result);
      std::lock_guard guard(targetsLock);
      auto it = liveTargets.find(sender);  // the handler may have freed it
      if (it == liveTargets.end()) return;
      TLane& lane = it->second.lanes[direction];
      if (lane.kept.empty()) {
        lane.busy = false;
        laneFreed.notify_all();
        return;
      }
      result = lane.kept.front();
      lane.kept.pop_front();
    }
  }

  static void Run(ITranslationTarget& target, TDirection direction, const TTransResult& result) noexcept {
    try {
      if (direction == tdSend) {
        target.FSendResult = result;
        target.SendTranslatedMessage();
      } else {
        target.FRecvResult = result;
        target.ShowReceivedTranslation();
      }
    } catch (...) {
      HandleCallbackException();
    }
  }
};

ITranslationTarget::ITranslationTarget() : sender_(TResultLanes::Enter(this)) {}

ITranslationTarget::~ITranslationTarget() { WithdrawFromEngine(); }

void ITranslationTarget::WithdrawFromEngine() { TResultLanes::Leave(sender_); }

void LoadEngineLibrary(const char* fileName) {
  FreeEngineLibrary();
  EngineLibrary = LoadLibraryA(fileName);
  if (!EngineLibrary) return;
  EngineSendTranslate = reinterpret_cast<TTranslateProc>(GetProcAddress(EngineLibrary, "SendTranslate"));
  EngineReceiveTranslate = reinterpret_cast<TTranslateProc>(GetProcAddress(EngineLibrary, "ReceiveTranslate"));
  EngineSetTransHostName = GetProcAddress(EngineLibrary, "SetTransHostName");
}

void FreeEngineLibrary() {
  EngineSendTranslate = nullptr;
  EngineReceiveTranslate = nullptr;
  EngineSetTransHostName = nullptr;
  if (EngineLibrary) FreeLibrary(EngineLibrary);
  EngineLibrary = nullptr;
}

bool SendTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                   ITranslationTarget& sender, Integer timeOut) {
  return CallEngine(EngineSendTranslate, tdSend, text, fromCode, toCode, callback, sender, timeOut);
}

bool ReceiveTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                      ITranslationTarget& sender, Integer timeOut) {
  return CallEngine(EngineReceiveTranslate, tdReceive, text, fromCode, toCode, callback, sender, timeOut);
}

void __stdcall OnSendTranslated(void* sender, TTransResult& result) { TResultLanes::Take(sender, tdSend, result); }

void __stdcall OnReceiveTranslated(void* sender, TTransResult& result) {
  TResultLanes::Take(sender, tdReceive, result);
}
