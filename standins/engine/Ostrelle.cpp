// A stand-in translation engine: the engine's two entry points with a
// deterministic "translation", the answer modes of OstrelleControl.h and a
// record of every call.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "OstrelleControl.h"

namespace {

// 4102 bytes with no padding: two 1025-unit fields of 2 bytes each plus two single bytes, 2050 + 2
// + 2050.
struct TransResult {
  wchar_t Source[1025];
  std::uint8_t Success;
  std::uint8_t Reserved;
  wchar_t Translation[1025];
};
static_assert(sizeof(TransResult) == 4102);

using Callback = void(__stdcall*)(void* sender, TransResult* result);

enum class When { Sync, Async, Held, Never };
enum class Answer { Translate, Fail, Long, Echo };

// The defaults equal a mode with no words: sync, one translate answer, no delay, and a full
// Source.
struct Mode {
  When when = When::Sync;
  std::vector<DWORD> delaysMs{0};  // by call, the last for every later one
  Answer answer = Answer::Translate;
  int answers = 1;  // callbacks per call
  std::size_t sourceUnits = 1025;  // the most of the text that Source holds
};

// Unknown words are ignored, and a later word overrides an earlier one of the same kind.
Mode ParseMode(const char* text) {
  Mode m;
  std::istringstream words(text ? text : "");
  for (std::string w; words >> w;) {
    if (w == "sync") m.when = When::Sync;
    else if (w.rfind("async=", 0) == 0) {
      m.when = When::Async;
      m.delaysMs.clear();
      std::istringstream delays(w.substr(6));
      // Each comma-separated number becomes one delay, and strtoul gives 0 for text that is not a
      // number, so async=100,x,300 gives 100, 0, 300.
      for (std::string d; std::getline(delays, d, ',');) m.delaysMs.push_back(std::strtoul(d.c_str(), nullptr, 10));
      // "async=" with nothing after it still gets one delay of 0, so delaysMs is never empty when
      // it is indexed.
      if (m.delaysMs.empty()) m.delaysMs.push_back(0);
    } else if (w == "held") m.when = When::Held;
    else if (w == "never") m.when = When::Never;
    else if (w == "twice") m.answers = 2;
    else if (w == "translate") m.answer = Answer::Translate;
    else if (w == "fail") m.answer = Answer::Fail;
    else if (w == "long") m.answer = Answer::Long;
    else if (w == "echo") m.answer = Answer::Echo;
    else if (w == "cut") m.sourceUnits = 1024;
  }
  return m;
}

std::mutex lock;
// Read once when the library loads; OstrelleControl replaces it.
Mode mode = ParseMode(std::getenv("OSTRELLE_MODE"));
std::vector<OstrelleCall> calls;
// Callbacks that have returned, counted under lock after each one ends.
int answered = 0;
// Manual-reset and initially unset, so one SetEvent frees every held worker until OstrelleControl
// resets it.
const HANDLE released = CreateEventA(nullptr, TRUE, FALSE, nullptr);

struct Job {
  std::wstring text;
  std::string toCode;
  Callback callback;
  void* sender;
  std::int32_t timeOut;
  Mode mode;
  DWORD delayMs = 0;
  HMODULE module = nullptr;  // held by a worker thread so that the engine stays loaded
};

std::wstring Translation(const Job& job) {
  switch (job.mode.answer) {
    case Answer::Translate:
      // toCode is widened byte by byte, so the text "hello" with toCode "de" gives "[de] hello".
      return L"[" + std::wstring(job.toCode.begin(), job.toCode.end()) + L"] " + job.text;
    case Answer::Long: {
      std::wstring t(1500, L'a');
      // The letters a to z repeat, so unit 26 is 'a' again.
      for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<wchar_t>(L'a' + i % 26);
      return t;
    }
    case Answer::Echo:
      return std::to_wstring(job.timeOut);
    case Answer::Fail:
      // Fail answers with an empty translation.
      break;
  }
  return {};
}

void Reply(const Job& job) {
  // An over-long translation runs on past the record, so that reading
  // beyond the field's 1025 units shows.
  struct {
    TransResult record;
    wchar_t after[500];
  } block{};
  TransResult& r = block.record;
  std::copy_n(job.text.begin(), std::min(job.text.size(), job.mode.sourceUnits), r.Source);
  r.Success = job.mode.answer != Answer::Fail;
  const std::wstring t = Translation(job);
  const std::size_t inField = std::min<std::size_t>(t.size(), 1025);
  std::copy_n(t.begin(), inField, r.Translation);
  // The rest goes into after, at most 499 units so that after ends with a zero; 1500 units put
  // 1025 in the field and 475 after it.
  std::copy_n(t.begin() + inField, std::min<std::size_t>(t.size() - inField, 499), block.after);
  // The callback runs before answered is raised, so the count includes only callbacks that have
  // returned.
  job.callback(job.sender, &r);
  std::lock_guard guard(lock);
  ++answered;
}

DWORD WINAPI Worker(void* param) {
  std::unique_ptr<Job> job(static_cast<Job*>(param));
  if (job->mode.when == When::Held) WaitForSingleObject(released, INFINITE);
  else Sleep(job->delayMs);
  for (int i = 0; i < job->mode.answers; ++i) Reply(*job);
  // The handle is taken out and the job freed first, because FreeLibraryAndExitThread never
  // returns and the unique_ptr would never be destroyed.
  HMODULE module = job->module;
  job.reset();
  FreeLibraryAndExitThread(module, 0);
}

void Translate(const char* entry, const wchar_t* text, const char* fromCode, const char* toCode, Callback callback,
               void* sender, std::int32_t timeOut) noexcept {
  try {
    // Job keeps its own copies of the text and the target code, so a worker never reads the
    // caller's buffers after the call returns.
    auto job = std::make_unique<Job>(Job{text, toCode, callback, sender, timeOut, {}});
    {
      std::lock_guard guard(lock);
      OstrelleCall c{};
      // Copying at most size - 1 bytes into a zeroed record keeps the last byte as a terminator;
      // Text's 1026th unit plays the same part below.
      std::strncpy(c.EntryPoint, entry, sizeof c.EntryPoint - 1);
      std::wcsncpy(c.Text, text, 1025);
      std::strncpy(c.FromCode, fromCode, sizeof c.FromCode - 1);
      std::strncpy(c.ToCode, toCode, sizeof c.ToCode - 1);
      c.Callback = reinterpret_cast<void*>(callback);
      c.Sender = sender;
      c.TimeOut = timeOut;
      c.ThreadId = GetCurrentThreadId();
      job->mode = mode;
      // Indexed by the number of calls before this one, capped at the last delay: with delays
      // 100,200 the first call waits 100 and the third waits 200.
      job->delayMs = mode.delaysMs[std::min(calls.size(), mode.delaysMs.size() - 1)];
      calls.push_back(c);
    }
    // A never-mode call is still recorded above.
    if (job->mode.when == When::Never) return;
    if (job->mode.when == When::Sync) {
      for (int i = 0; i < job->mode.answers; ++i) Reply(*job);
      return;
    }
    // Takes an extra reference on this DLL for the worker, which gives it back on exit, so the
    // engine stays loaded while a reply is pending.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&Worker), &job->module);
    if (HANDLE t = CreateThread(nullptr, 0, &Worker, job.get(), 0, nullptr)) {
      // The worker owns the job only once the thread has started.
      job.release();
      CloseHandle(t);
    } else FreeLibrary(job->module);
  } catch (...) {
    // Nothing may cross back into the caller.
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall SendTranslate(const wchar_t* text, const char* fromCode, const char* toCode,
                                                   Callback callback, void* sender, std::int32_t timeOut) {
  Translate("SendTranslate", text, fromCode, toCode, callback, sender, timeOut);
}

#ifndef OSTRELLE_WITHOUT_RECEIVE
__declspec(dllexport) void __stdcall ReceiveTranslate(const wchar_t* text, const char* fromCode, const char* toCode,
                                                      Callback callback, void* sender, std::int32_t timeOut) {
  Translate("ReceiveTranslate", text, fromCode, toCode, callback, sender, timeOut);
}
#endif

// Accepts the host name and ignores it.
__declspec(dllexport) void __stdcall SetTransHostName(const char*) {}

__declspec(dllexport) void __stdcall OstrelleControl(const char* text) {
  std::lock_guard guard(lock);
  // Under lock, so Translate never copies a mode while it is being replaced.
  mode = ParseMode(text);
  calls.clear();
  answered = 0;
  // Held answers from this point on wait for a new OstrelleRelease.
  ResetEvent(released);
}

__declspec(dllexport) void __stdcall OstrelleRelease() { SetEvent(released); }

__declspec(dllexport) int __stdcall OstrelleCallCount() {
  std::lock_guard guard(lock);
  return static_cast<int>(calls.size());
}

__declspec(dllexport) BOOL __stdcall OstrelleGetCall(int index, OstrelleCall* call) {
  std::lock_guard guard(lock);
  if (index < 0 || static_cast<std::size_t>(index) >= calls.size()) return FALSE;
  *call = calls[index];
  return TRUE;
}

__declspec(dllexport) int __stdcall OstrelleAnswered() {
  std::lock_guard guard(lock);
  return answered;
}

}  // extern "C"
