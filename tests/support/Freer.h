// Frees a component from one of its own handlers, or from a timer while
// something of it runs (a tracking loop): what runs on must touch it no
// more.
#pragma once

#include <windows.h>

#include "Controls.h"

class TFreer : public TObject {
 public:
  TFreer();
  ~TFreer() override;
  TFreer(const TFreer&) = delete;
  TFreer& operator=(const TFreer&) = delete;

  // The component to free; null once freed.
  TComponent* victim = nullptr;
  // How often a handler or the timer came.
  int calls = 0;

  void Event(TObject*) { FreeVictim(); }
  void MouseEvent(TObject*, TMouseButton, TShiftState, int, int) { FreeVictim(); }
  // Frees the victim from a timer after the time.
  void FreeAfter(UINT ms);

 private:
  void TimerProc(TMessage& m);
  void FreeVictim();

  HWND timerWindow_;
};
