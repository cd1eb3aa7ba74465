// Timers, panels and images.
#pragma once

#include "Controls.h"

// A timer on a hidden window of its own: it fires from any message loop
// of its thread, the system's modal loops included.
class TTimer : public TComponent {
  DECLARE_CLASS(TTimer, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal v);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(const TNotifyEvent& e);

 protected:
  virtual void Timer();

 private:
  void WndProc(TMessage& m);
  void UpdateTimer();
  HWND window_ = nullptr;
  Cardinal interval_ = 1000;
  bool enabled_ = true;
  TNotifyEvent onTimer_;
};

void InitializeExtCtrls();
