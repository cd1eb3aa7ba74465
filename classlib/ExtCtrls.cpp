#include "ExtCtrls.h"

#include "Forms.h"

// ---- TTimer ----

BEGIN_PUBLISHED(TTimer)
  PUBLISH(Enabled, &TTimer::enabled_, &TTimer::SetEnabled)
  PUBLISH(Interval, &TTimer::interval_, &TTimer::SetInterval)
  PUBLISH(OnTimer, &TTimer::onTimer_, &TTimer::SetOnTimer)
END_PUBLISHED

void TTimer::Create(TComponent* owner) {
  TComponent::Create(owner);
  window_ = AllocateHWnd(MakeEvent<&TTimer::WndProc>(this));
}

void TTimer::Destroy() {
  enabled_ = false;
  UpdateTimer();
  DeallocateHWnd(window_);
  window_ = nullptr;
  TComponent::Destroy();
}

void TTimer::UpdateTimer() {
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_ && onTimer_ && !SetTimer(window_, 1, interval_, nullptr))
    throw EOutOfResources("Not enough timers available");
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& e) {
  onTimer_ = e;
  UpdateTimer();
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      if (Application) Application->HandleException(std::current_exception());
    }
    return;
  }
  m.Result = DefWindowProcA(window_, m.Msg, m.WParam, m.LParam);
}

void InitializeExtCtrls() { RegisterClasses({TTimer::StaticClass()}); }
