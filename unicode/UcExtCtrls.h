// Panels with a UTF-16 caption and hint, and the notification-area icon:
// one icon with a UTF-16 tool tip and balloon, whose mouse and balloon
// notifications become events.
#pragma once

#include "ExtCtrls.h"
#include "ImgList.h"
#include "UcActnList.h"

#include <shellapi.h>

class TPopupMenu;

// ---- panels ----

class TUcCustomPanel : public TCustomPanel {
  DECLARE_CLASS(TUcCustomPanel, TCustomPanel)
 public:
  void DefineProperties(TFiler& filer) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void Paint() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  bool IsCaptionStored() const { return IsControlWideCaptionStored(const_cast<TUcCustomPanel*>(this)); }
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcCustomPanel*>(this)); }
};

class TUcPanel : public TUcCustomPanel {
  DECLARE_CLASS(TUcPanel, TUcCustomPanel)
};

// ---- tray icon ----

// The shell's balloon icons (NIIF_NONE to NIIF_ERROR).
DECLARE_ENUM(TBalloonFlags, bfNone, bfInfo, bfWarning, bfError)

// The keyboard part of a shift state: Shift, Ctrl and Alt as they are down.
TShiftState ShiftStateFromKeyboard();

// The icon lives in the notification area while Visible. The shell's
// notifications arrive as message 1025 at a hidden window of its own.
// Texts longer than the shell's fields (tip 127, balloon 255, balloon
// title 63) are cut there; the properties keep them whole.
class TUcTrayIcon : public TComponent {
  DECLARE_CLASS(TUcTrayIcon, TComponent)
 public:
  static constexpr UINT CallbackMessage = WM_USER + 1;

  void Create(TComponent* owner) override;
  void Destroy() override;

  bool Visible() const { return visible_; }
  // Adds or removes the icon: EOutOfResources when the shell refuses
  // (Visible keeps the new value; no removal while the form is read).
  virtual void SetVisible(bool value);
  TIcon* Icon() const { return icon_; }
  void SetIcon(TIcon* value);
  TCustomImageList* Icons() const { return icons_; }
  void SetIcons(TCustomImageList* value);
  int IconIndex() const { return iconIndex_; }
  virtual void SetIconIndex(int value);
  // Steps through Icons every AnimateInterval while visible.
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  Cardinal AnimateInterval() const { return timer_->Interval(); }
  void SetAnimateInterval(Cardinal value) { timer_->SetInterval(value); }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* value);

  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& value);
  const WideString& BalloonHint() const { return balloonHint_; }
  void SetBalloonHint(const WideString& value);
  const WideString& BalloonTitle() const { return balloonTitle_; }
  void SetBalloonTitle(const WideString& value);
  TBalloonFlags BalloonFlags() const { return balloonFlags_; }
  void SetBalloonFlags(TBalloonFlags value) { balloonFlags_ = value; }
  int BalloonTimeout() const;
  void SetBalloonTimeout(int value);
  // Shows BalloonHint under BalloonTitle; false when the shell refuses.
  virtual bool ShowBalloonHint();

  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnAnimate;
  TNotifyEvent OnBalloonHintShow;
  TNotifyEvent OnBalloonHintHide;
  TNotifyEvent OnBalloonHintTimeout;
  TNotifyEvent OnBalloonHintClick;

 protected:
  // The hidden window's procedure: session end, the shell's notifications
  // and the taskbar's re-creation; nothing goes to the default procedure.
  virtual void WndProc(TMessage& m);
  virtual void AnimateTimer(TObject* sender);
  void Notification(TComponent* c, TOperation op) override;
  bool NotifyShell(DWORD message);
  // The icon handed to the shell, changed in place while visible.
  void UpdateIcon();
  // Icon, or the application's icon while Icon is empty.
  void SetDefaultIcon();
  // The records handed to the shell; only the one of the running
  // platform is live.
  const NOTIFYICONDATAW& WideData() const { return wideData_; }
  const NOTIFYICONDATAA& AnsiData() const { return ansiData_; }
  HWND Window() const { return window_; }

 private:
  template <class F> void WithLiveData(F&& f) {
    if (IsUnicodePlatform) f(wideData_);
    else f(ansiData_);
  }
  void Notify(UINT code);
  void IconFromList();

  bool animate_ = false;
  NOTIFYICONDATAW wideData_{};
  NOTIFYICONDATAA ansiData_{};
  bool clicked_ = false;
  TIcon* currentIcon_ = nullptr;
  TIcon* icon_ = nullptr;
  TCustomImageList* icons_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  TTimer* timer_ = nullptr;
  HWND window_ = nullptr;
  WideString hint_;
  int iconIndex_ = 0;
  bool visible_ = false;
  WideString balloonHint_;
  WideString balloonTitle_;
  TBalloonFlags balloonFlags_ = bfNone;
};

void InitializeUcExtCtrls();
