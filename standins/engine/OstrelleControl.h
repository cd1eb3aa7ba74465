// The test engine's control channel, reached through GetProcAddress on the
// loaded "Ostrelle.dll". A program that loads the engine itself (Velquin run
// by hand) takes its mode from the environment variable OSTRELLE_MODE.
//
// A mode is a list of words separated by blanks; later words win:
//   when:   sync (default)  the callback comes inside the call, on the caller's thread
//           async=<ms>      from a thread of the engine's own after <ms> milliseconds;
//                           a list "<ms>,<ms>,..." gives the n-th call since the mode
//                           was set the n-th delay, and later calls the last
//           held            from a thread of its own once OstrelleRelease is called
//           never           no callback at all
//   count:  twice           two callbacks with the same result for each call
//   answer: translate (default)  "[" + to-code + "] " + text
//           fail            Success 0, as for a failure or a time-out
//           long            1500 units: the first 1025 fill the field, the rest
//                           follow the record in memory
//           echo            the time-out in decimal
//   source: cut             Source holds the text's first 1024 units and a terminator,
//                           not its first 1025
#pragma once

#include <windows.h>

#include <cstdint>

// One call as the engine saw it.
struct OstrelleCall {
  char EntryPoint[20];
  wchar_t Text[1026];  // cut to 1025 units
  char FromCode[32];
  char ToCode[32];
  void* Callback;
  void* Sender;
  std::int32_t TimeOut;
  DWORD ThreadId;
};

// Sets the mode and forgets the calls and answers so far.
using OstrelleControlProc = void(__stdcall*)(const char* mode);
// Lets every held answer go, and those held later.
using OstrelleReleaseProc = void(__stdcall*)();
using OstrelleCallCountProc = int(__stdcall*)();
// False when there is no such call.
using OstrelleGetCallProc = BOOL(__stdcall*)(int index, OstrelleCall* call);
// The callbacks that have returned to the engine.
using OstrelleAnsweredProc = int(__stdcall*)();
