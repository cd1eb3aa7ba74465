// The binding of the translation engine library "Ostrelle.dll": loading
// it, its two translation calls, and the hand-over of each result to the
// monitor window that asked for it, on the main thread. The only place
// that knows the engine's binary interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "System.h"

// The record the engine fills and passes to the callback: UTF-16 text
// fields of 1025 units, zero-terminated unless full. The natural layout
// is the engine's, without padding.
struct TTransResult {
  static constexpr std::size_t TextUnits = 1025;
  WideChar Source[TextUnits];  // the text that was to be translated
  Byte Success;                // zero: failed or timed out
  Byte Reserved;
  WideChar Translation[TextUnits];

  WideString SourceText() const;
  WideString TranslationText() const;
};
static_assert(sizeof(WideChar) == 2);
static_assert(sizeof(TTransResult) == 4102);
static_assert(offsetof(TTransResult, Success) == 2050 && offsetof(TTransResult, Reserved) == 2051 &&
              offsetof(TTransResult, Translation) == 2052);

// The engine hands Sender back unchanged with its result.
using TTransCallback = void(__stdcall*)(void* sender, TTransResult& result);
using TTranslateProc = void(__stdcall*)(const WideChar* text, const AnsiChar* fromCode, const AnsiChar* toCode,
                                        TTransCallback callback, void* sender, Integer timeOut);

// What the binding needs of a monitor window: a result buffer and a
// handler per direction. The handlers run on the main thread, one at a
// time per window and direction, and read only the buffer and the whole
// text of the call it answers.
//
// A target takes results from when it is made until it withdraws; a result
// for a target that has withdrawn or is gone is dropped. Its owner
// withdraws first thing when it is torn down, because hand-overs keep
// running while it frees its parts (waiting for a speech thread, say).
class ITranslationTarget {
 public:
  ITranslationTarget(const ITranslationTarget&) = delete;
  ITranslationTarget& operator=(const ITranslationTarget&) = delete;

  virtual void SendTranslatedMessage() = 0;    // FSendResult holds an outgoing result
  virtual void ShowReceivedTranslation() = 0;  // FRecvResult holds an incoming result

  // Main thread. Results still under way for this target are dropped.
  void WithdrawFromEngine();
  // The value the engine gets as sender. Never used twice in a run, so a
  // late result cannot reach a newer target that took this one's address.
  void* EngineSender() const { return reinterpret_cast<void*>(sender_); }

 protected:
  ITranslationTarget();
  virtual ~ITranslationTarget();

  TTransResult FSendResult{};
  TTransResult FRecvResult{};
  // The text handed to the engine for the call each result answers: the
  // record's Source holds only its first TextUnits units.
  WideString FSendSource;
  WideString FRecvSource;

 private:
  friend class TResultLanes;
  std::uintptr_t sender_;
};

extern const char* const EngineLibraryName;  // "Ostrelle.dll"
// Set by LoadEngineLibrary and cleared by FreeEngineLibrary; an entry point
// the library lacks stays null.
extern HMODULE EngineLibrary;
extern TTranslateProc EngineSendTranslate;
extern TTranslateProc EngineReceiveTranslate;
extern FARPROC EngineSetTransHostName;  // looked up, never called

// The binding's start-up step: loads the library through the system's
// library search (the program's directory first) and looks up its entry
// points. Nothing is reported when the library or an entry point is
// missing: every translation of that direction fails.
void LoadEngineLibrary(const char* fileName = EngineLibraryName);
// The binding's shut-down step.
void FreeEngineLibrary();

// Hands text to the engine, which answers once through callback with
// sender. The strings are the binding's own copies for the call's length.
// Without the entry point the callback gets a failed result at once.
void SendTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                   ITranslationTarget& sender, Integer timeOut);
void ReceiveTranslate(WideString text, AnsiString fromCode, AnsiString toCode, TTransCallback callback,
                      ITranslationTarget& sender, Integer timeOut);

// The callbacks: each takes the result over into its sender's buffer and
// returns when the sender's handler has run on the main thread. A result
// that arrives on the main thread while the same handler of the same
// sender is still running (from a nested message loop) is kept and handed
// over right after it, since waiting there would never end. A result
// beyond the calls made for that sender and direction (an engine answering
// one call twice) is dropped. A result is matched to the oldest call
// awaiting one whose text its Source holds as the record holds it (the
// first TextUnits units), else to the oldest whose text begins with its
// non-empty Source (an engine may cut a long text shorter), else to the
// oldest.
void __stdcall OnSendTranslated(void* sender, TTransResult& result);
void __stdcall OnReceiveTranslated(void* sender, TTransResult& result);
