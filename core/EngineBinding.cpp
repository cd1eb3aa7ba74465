#include "EngineBinding.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

#include "ClassesWin.h"

const char* const EngineLibraryName = "Ostrelle.dll";
HMODULE EngineLibrary = nullptr;
TTranslateProc EngineSendTranslate = nullptr;
TTranslateProc EngineReceiveTranslate = nullptr;
FARPROC EngineSetTransHostName = nullptr;

namespace {

using TView = std::basic_string_view<WideChar>;

// A text field of the record: up to its terminator, or all of it when full.
TView FieldView(const WideChar* field) {
  return TView(field, std::find(field, field + TTransResult::TextUnits, WideChar(0)) - field);
}

WideString FieldText(const WideChar* field) { return WideString(FieldView(field)); }

enum TDirection { tdSend, tdReceive };

// A result on its way to its target, with the whole text of its call.
struct TTaken {
  TTransResult record;
  WideString source;
};

// Per target and direction: the texts of the calls still waiting for
// their result (oldest first), whether a result is being taken over, and
// the results that reached the main thread meanwhile.
struct TLane {
  std::deque<WideString> awaited;
  bool busy = false;
  std::deque<TTaken> kept;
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

// Takes the call of the lane that the record answers into Source; false
// when every call has had its answer, so that an engine answering twice
// sends and stores nothing twice. Allocates nothing, so a result is
// matched even when memory runs out.
bool TakeAwaited(TLane& lane, const TTransResult& record, WideString& source) {
  if (lane.awaited.empty()) return false;
  const TView held = FieldView(record.Source);
  const auto oldestWhere = [&](auto matches) {
    return std::find_if(lane.awaited.begin(), lane.awaited.end(), matches);
  };
  // The text as the record holds it (its first units); else one that
  // begins with it, as an engine may cut a long text shorter; else the oldest.
  auto call =
      oldestWhere([&](const WideString& text) { return held == TView(text).substr(0, TTransResult::TextUnits); });
  if (call == lane.awaited.end() && !held.empty())
    call = oldestWhere([&](const WideString& text) { return TView(text).starts_with(held); });
  if (call == lane.awaited.end()) call = lane.awaited.begin();
  source = std::move(*call);
  lane.awaited.erase(call);
  return true;
}

// A lane taken for a hand-over. It is freed on every way out, also when
// the hand-over to the main thread fails: later results for the lane wait
// for it on the engine's threads.
class TLaneHold {
 public:
  TLaneHold(std::uintptr_t sender, TDirection direction) : sender_(sender), direction_(direction) {}
  ~TLaneHold() {
    if (!held_) return;
    std::lock_guard guard(targetsLock);
    if (TLane* lane = FindLane(sender_, direction_)) Free(*lane);
  }
  TLaneHold(const TLaneHold&) = delete;
  TLaneHold& operator=(const TLaneHold&) = delete;

  // Under targetsLock.
  void Free(TLane& lane) {
    lane.busy = false;
    held_ = false;
    laneFreed.notify_all();
  }

 private:
  std::uintptr_t sender_;
  TDirection direction_;
  bool held_ = true;
};

void CallEngine(TTranslateProc entry, TDirection direction, const WideString& text, const AnsiString& fromCode,
                const AnsiString& toCode, TTransCallback callback, const ITranslationTarget& sender, Integer timeOut) {
  void* const senderValue = sender.EngineSender();
  {
    // Before the call: the engine may answer inside it.
    std::lock_guard guard(targetsLock);
    if (TLane* lane = FindLane(reinterpret_cast<std::uintptr_t>(senderValue), direction)) lane->awaited.push_back(text);
  }
  if (entry) {
    entry(text.c_str(), fromCode.c_str(), toCode.c_str(), callback, senderValue, timeOut);
    return;
  }
  // No engine: the call fails at once, as a failed translation does.
  TTransResult failed{};
  std::copy_n(text.begin(), std::min(text.size(), TTransResult::TextUnits), failed.Source);
  callback(senderValue, failed);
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
      TTaken taken{result, {}};
      if (GetCurrentThreadId() == MainThreadID) {
        {
          std::lock_guard guard(targetsLock);
          TLane* lane = FindLane(sender, direction);
          if (!lane || !TakeAwaited(*lane, result, taken.source)) return;
          // The running handler is below on this very stack: waiting for
          // it would never end, so the result follows it.
          if (lane->busy) {
            lane->kept.push_back(std::move(taken));
            return;
          }
          lane->busy = true;
        }
        TLaneHold hold(sender, direction);
        HandOver(sender, direction, std::move(taken), hold);
        return;
      }
      {
        std::unique_lock guard(targetsLock);
        TLane* lane = nullptr;
        laneFreed.wait(guard, [&] {
          lane = FindLane(sender, direction);
          return !lane || !lane->busy;
        });
        if (!lane || !TakeAwaited(*lane, result, taken.source)) return;
        lane->busy = true;
      }
      TLaneHold hold(sender, direction);
      TThread::Synchronize([&] { HandOver(sender, direction, std::move(taken), hold); });
    } catch (...) {
      // Nothing may cross into the engine; a result that cannot be handed
      // over is lost.
    }
  }

 private:
  // Main thread, with the lane taken: runs the handler for the result and
  // for those kept meanwhile, then frees the lane.
  static void HandOver(std::uintptr_t sender, TDirection direction, TTaken taken, TLaneHold& hold) {
    ITranslationTarget* target;
    {
      std::lock_guard guard(targetsLock);
      auto it = liveTargets.find(sender);
      if (it == liveTargets.end()) return;  // its lanes went with it
      target = it->second.target;
    }
    for (;;) {
      Run(*target, direction, taken);
      std::lock_guard guard(targetsLock);
      TLane* lane = FindLane(sender, direction);  // the handler may have freed its target
      if (!lane) return;
      if (lane->kept.empty()) {
        hold.Free(*lane);
        return;
      }
      taken = std::move(lane->kept.front());
      lane->kept.pop_front();
    }
  }

  static void Run(ITranslationTarget& target, TDirection direction, TTaken& taken) noexcept {
    try {
      if (direction == tdSend) {
        target.FSendResult = taken.record;
        target.FSendSource = std::move(taken.source);
        target.SendTranslatedMessage();
      } else {
        target.FRecvResult = taken.record;
        target.FRecvSource = std::move(taken.source);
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

void SendTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                   ITranslationTarget& sender, Integer timeOut) {
  CallEngine(EngineSendTranslate, tdSend, text, fromCode, toCode, callback, sender, timeOut);
}

void ReceiveTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                      ITranslationTarget& sender, Integer timeOut) {
  CallEngine(EngineReceiveTranslate, tdReceive, text, fromCode, toCode, callback, sender, timeOut);
}

void __stdcall OnSendTranslated(void* sender, TTransResult& result) { TResultLanes::Take(sender, tdSend, result); }

void __stdcall OnReceiveTranslated(void* sender, TTransResult& result) {
  TResultLanes::Take(sender, tdReceive, result);
}
