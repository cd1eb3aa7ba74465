/*
 * Frees the victim from a handler, or from a one-shot timer on a hidden window whose procedure
 * kills the timer before it frees.
 */
#include "Freer.h"

#include <utility>

#include "ClassesWin.h"

TFreer::TFreer() : timerWindow_(AllocateHWnd(MakeEvent<&TFreer::TimerProc>(this))) {}

TFreer::~TFreer() { DeallocateHWnd(timerWindow_); }

void TFreer::FreeAfter(UINT ms) { SetTimer(timerWindow_, 1, ms, nullptr); }

void TFreer::TimerProc(TMessage& m) {
  if (m.Msg != WM_TIMER) return;
  KillTimer(timerWindow_, 1);
  FreeVictim();
}

void TFreer::FreeVictim() {
  ++calls;
  // std::exchange clears victim before Free runs, so a handler reached again during the free finds
  // null.
  if (victim) Free(std::exchange(victim, nullptr));
}
