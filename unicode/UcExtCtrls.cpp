/*
 * A Unicode panel that paints its caption with the wide text API, and a notification-area icon
 * that keeps the shell's icon record for both character widths and sends it with the matching
 * Shell_NotifyIcon call. The tray icon owns a hidden window that receives the shell's callback
 * messages, the end of the session and the taskbar's restart message, and Notify turns callback
 * codes into mouse, click, menu and balloon events. Setters edit the record through WithLiveData
 * and then send it with NIM_MODIFY, while SetVisible adds or deletes the icon.
 * InitializeUcExtCtrls registers the restart message and both classes.
 */
#include "UcExtCtrls.h"

#include <algorithm>

#include "Menus.h"
#include "Themes.h"
#include "UcPropertyFilers.h"
#include "WideCanvas.h"

namespace {

// "TaskbarCreated": the shell was (re)started and knows no icons.
UINT taskbarCreatedMessage = 0;

// The version-2 record sizes, one per character width; the balloon fields used below (szInfo,
// szInfoTitle, dwInfoFlags, uTimeout) belong to that layout.
DWORD RecordSize(const NOTIFYICONDATAW&) { return NOTIFYICONDATAW_V2_SIZE; }
DWORD RecordSize(const NOTIFYICONDATAA&) { return NOTIFYICONDATAA_V2_SIZE; }

// A text field of the record, cut to its width less the terminator.
template <std::size_t N> void CopyField(WCHAR (&field)[N], const WideString& text) {
  // Cutting at N - 1 keeps room for the terminator: a 200-character text copied into a 128-wide
  // field keeps 127 characters and puts 0 at index 127.
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = 0;
}
template <std::size_t N> void CopyField(CHAR (&field)[N], const WideString& text) {
  // The text is converted to 8-bit first, so the cut counts bytes of the converted text rather
  // than wide characters.
  const AnsiString ansi = WideStringToAnsi(text);
  const std::size_t n = std::min(ansi.size(), N - 1);
  std::copy_n(ansi.data(), n, field);
  field[n] = 0;
}

}  // namespace

// ---- TUcCustomPanel ----

BEGIN_PUBLISHED(TUcCustomPanel)
  PUBLISH_STORED(Hint, &TUcCustomPanel::Hint, &TUcCustomPanel::SetHint, &TUcCustomPanel::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcPanel)
  PUBLISH_STORED(Caption, &TUcPanel::Caption, &TUcPanel::SetCaption, &TUcPanel::IsCaptionStored)
END_PUBLISHED

void TUcCustomPanel::DefineProperties(TFiler& filer) {
  // The inherited properties are defined first, then the wide ones that are stored beside them.
  TCustomPanel::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomPanel::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle(this, params, WideString());
}

void TUcCustomPanel::Paint() {
  // On other platforms the inherited 8-bit painting is used unchanged.
  if (!IsUnicodePlatform) return TCustomPanel::Paint();
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  // Frame3D draws the frame and shrinks r by its width, so each later step works inside the one
  // before.
  auto bevel = [&](TBevelCut cut) {
    const TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(&canvas, r, top, bottom, BevelWidth());
  };
  if (BevelOuter() != bvNone) bevel(BevelOuter());
  const bool parentBackground = ThemeServices()->ThemesEnabled() && ParentBackground();
  // When the themed parent background shows through, the border is not painted, but r still
  // shrinks by BorderWidth so the inner bevel lands where it would otherwise be.
  if (parentBackground) InflateRect(&r, -BorderWidth(), -BorderWidth());
  else Frame3D(&canvas, r, Color(), Color(), BorderWidth());
  if (BevelInner() != bvNone) bevel(BevelInner());
  if (!parentBackground) {
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
  }
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->Assign(Font());
  const int fontHeight = WideCanvasTextHeight(canvas, L"W");
  // Centres one line vertically: with top 0, bottom 40 and a font height of 16, top becomes (40 +
  // 0 - 16) / 2 = 12 and bottom becomes 28.
  r.top = (r.bottom + r.top - fontHeight) / 2;
  r.bottom = r.top + fontHeight;
  // Indexed in the order of Alignment's values: left-justified, right-justified, centred.
  static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  // DrawTextBiDiModeFlags adds the flags for right-to-left reading where the control uses it.
  const UINT flags = DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_VCENTER | alignments[Alignment()]);
  const WideString caption = Caption();
  DrawTextW(canvas.Handle(), caption.c_str(), -1, &r, flags);
}

void TUcCustomPanel::ActionChange(TObject* sender, bool checkDefaults) {
  // The wide properties are taken from the action before the inherited handling runs.
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomPanel::ActionChange(sender, checkDefaults);
}

TClass TUcCustomPanel::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcCustomPanel*>(this), TCustomPanel::GetActionLinkClass());
}

// ---- ShiftStateFromKeyboard ----

TShiftState ShiftStateFromKeyboard() {
  TShiftState shift;
  // GetKeyState is negative while the key is down; it reports the state as of the message being
  // processed, not the live keyboard.
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// ---- TUcTrayIcon ----

BEGIN_PUBLISHED(TUcTrayIcon)
  PUBLISH(Animate, &TUcTrayIcon::animate_, &TUcTrayIcon::SetAnimate)
  PUBLISH(AnimateInterval, &TUcTrayIcon::AnimateInterval, &TUcTrayIcon::SetAnimateInterval)
  PUBLISH(Hint, &TUcTrayIcon::hint_, &TUcTrayIcon::SetHint)
  PUBLISH(BalloonHint, &TUcTrayIcon::balloonHint_, &TUcTrayIcon::SetBalloonHint)
  PUBLISH(BalloonTitle, &TUcTrayIcon::balloonTitle_, &TUcTrayIcon::SetBalloonTitle)
  PUBLISH(BalloonTimeout, &TUcTrayIcon::BalloonTimeout, &TUcTrayIcon::SetBalloonTimeout)
  PUBLISH(BalloonFlags, &TUcTrayIcon::balloonFlags_, &TUcTrayIcon::SetBalloonFlags)
  PUBLISH(Icon, &TUcTrayIcon::icon_, &TUcTrayIcon::SetIcon)
  PUBLISH(Icons, &TUcTrayIcon::icons_, &TUcTrayIcon::SetIcons)
  PUBLISH(IconIndex, &TUcTrayIcon::iconIndex_, &TUcTrayIcon::SetIconIndex)
  PUBLISH(PopupMenu, &TUcTrayIcon::popupMenu_, &TUcTrayIcon::SetPopupMenu)
  PUBLISH(Visible, &TUcTrayIcon::visible_, &TUcTrayIcon::SetVisible)
  PUBLISH(OnAnimate, &TUcTrayIcon::OnAnimate, &TUcTrayIcon::OnAnimate)
  PUBLISH(OnBalloonHintShow, &TUcTrayIcon::OnBalloonHintShow, &TUcTrayIcon::OnBalloonHintShow)
  PUBLISH(OnBalloonHintHide, &TUcTrayIcon::OnBalloonHintHide, &TUcTrayIcon::OnBalloonHintHide)
  PUBLISH(OnBalloonHintTimeout, &TUcTrayIcon::OnBalloonHintTimeout, &TUcTrayIcon::OnBalloonHintTimeout)
  PUBLISH(OnBalloonHintClick, &TUcTrayIcon::OnBalloonHintClick, &TUcTrayIcon::OnBalloonHintClick)
  PUBLISH(OnClick, &TUcTrayIcon::OnClick, &TUcTrayIcon::OnClick)
  PUBLISH(OnDblClick, &TUcTrayIcon::OnDblClick, &TUcTrayIcon::OnDblClick)
  PUBLISH(OnMouseDown, &TUcTrayIcon::OnMouseDown, &TUcTrayIcon::OnMouseDown)
  PUBLISH(OnMouseMove, &TUcTrayIcon::OnMouseMove, &TUcTrayIcon::OnMouseMove)
  PUBLISH(OnMouseUp, &TUcTrayIcon::OnMouseUp, &TUcTrayIcon::OnMouseUp)
END_PUBLISHED

void TUcTrayIcon::Create(TComponent* owner) {
  TComponent::Create(owner);
  currentIcon_ = New<TIcon>();
  icon_ = New<TIcon>();
  // The timer stays off until animation is on and the icon is visible; it steps one frame per
  // second by default.
  timer_ = New<TTimer>(nullptr);
  timer_->SetEnabled(false);
  timer_->SetOnTimer(MakeEvent<&TUcTrayIcon::AnimateTimer>(this));
  timer_->SetInterval(1000);
  window_ = AllocateHWnd(MakeEvent<&TUcTrayIcon::WndProc>(this));
  const AnsiString title = Application ? Application->Title() : AnsiString();
  WithLiveData([&](auto& data) {
    data.cbSize = RecordSize(data);
    data.hWnd = window_;
    // The shell identifies the icon by the hWnd and uID pair, and each instance has its own hidden
    // window, so two icons never share an identity.
    data.uID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(window_));
    // A default balloon timeout of 3000 ms.
    data.uTimeout = 3000;
    data.hIcon = currentIcon_->Handle();
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = CallbackMessage;
    CopyField(data.szTip, AnsiStringToWide(title));
    // The tip starts as the application title, and NIF_TIP is set only when that title is
    // non-empty.
    if (!title.empty()) data.uFlags |= NIF_TIP;
  });
  UpdateIcon();
}

void TUcTrayIcon::Destroy() {
  // The icon is removed from the shell before its window is freed.
  if (window_) NotifyShell(NIM_DELETE);
  FreeAndNil(currentIcon_);
  FreeAndNil(icon_);
  FreeAndNil(timer_);
  DeallocateHWnd(window_);
  window_ = nullptr;
  TComponent::Destroy();
}

void TUcTrayIcon::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  // A freed image list or menu is forgotten, so later calls find none.
  if (op != opRemove) return;
  if (c == icons_) icons_ = nullptr;
  if (c == popupMenu_) popupMenu_ = nullptr;
}

bool TUcTrayIcon::NotifyShell(DWORD message) {
  return IsUnicodePlatform ? Shell_NotifyIconW(message, &wideData_) != FALSE
                           : Shell_NotifyIconA(message, &ansiData_) != FALSE;
}

void TUcTrayIcon::UpdateIcon() {
  WithLiveData([&](auto& data) { data.hIcon = currentIcon_->Handle(); });
  if (visible_) NotifyShell(NIM_MODIFY);
}

void TUcTrayIcon::SetDefaultIcon() {
  TIcon* source = icon_;
  // An empty own icon falls back to the application's icon; without an application, null is
  // assigned.
  if (source->Empty()) source = Application ? Application->Icon() : nullptr;
  currentIcon_->Assign(source);
  UpdateIcon();
}

void TUcTrayIcon::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // Only a running animation with a frame already showing keeps its current icon; otherwise the
  // default icon is shown.
  if (!animate_ || currentIcon_->Empty()) SetDefaultIcon();
  if (value) {
    if (!NotifyShell(NIM_ADD)) throw EOutOfResources("Cannot create shell notification icon");
  } else if (!IsLoading() && !NotifyShell(NIM_DELETE)) {
    throw EOutOfResources("Cannot remove shell notification icon");
  }
  // The timer follows visibility only when animation is on.
  if (animate_) timer_->SetEnabled(value);
}

void TUcTrayIcon::SetIcon(TIcon* value) {
  icon_->Assign(value);
  currentIcon_->Assign(value);
  UpdateIcon();
}

// The current icon becomes image IconIndex of Icons; an index the list
// does not hold leaves no icon.
void TUcTrayIcon::IconFromList() {
  // With 3 images, indices 0 to 2 pick an image; -1 or 3 clear the icon.
  if (iconIndex_ >= 0 && iconIndex_ < icons_->Count()) icons_->GetIcon(iconIndex_, currentIcon_);
  else currentIcon_->Assign(nullptr);
}

void TUcTrayIcon::SetIcons(TCustomImageList* value) {
  if (value == icons_) return;
  if (icons_) icons_->RemoveFreeNotification(this);
  icons_ = value;
  if (icons_) {
    icons_->FreeNotification(this);
    IconFromList();
  } else {
    SetDefaultIcon();
  }
  UpdateIcon();
}

void TUcTrayIcon::SetIconIndex(int value) {
  if (value == iconIndex_) return;
  iconIndex_ = value;
  if (icons_) IconFromList();
  UpdateIcon();
}

void TUcTrayIcon::SetAnimate(bool value) {
  if (value == animate_) return;
  animate_ = value;
  // Animation only starts when there are frames to show and the icon is visible.
  if (icons_ && icons_->Count() > 0 && visible_) timer_->SetEnabled(value);
  // The frame shown last stays the icon.
  if (!value && !currentIcon_->Empty()) icon_->Assign(currentIcon_);
}

void TUcTrayIcon::AnimateTimer(TObject*) {
  if (OnAnimate) OnAnimate(this);
  // The index steps forward and wraps: with 3 images, 2 goes to 0 and 0 goes to 1; with no list it
  // is set to 0.
  SetIconIndex(icons_ && iconIndex_ < icons_->Count() - 1 ? iconIndex_ + 1 : 0);
  UpdateIcon();
}

void TUcTrayIcon::SetPopupMenu(TPopupMenu* value) {
  if (value == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TUcTrayIcon::SetHint(const WideString& value) {
  if (value == hint_) return;
  hint_ = value;
  WithLiveData([&](auto& data) {
    CopyField(data.szTip, value);
    // NIF_TIP follows the text, so an empty hint leaves no tip at all.
    if (value.empty()) data.uFlags &= ~NIF_TIP;
    else data.uFlags |= NIF_TIP;
  });
  UpdateIcon();
}

void TUcTrayIcon::SetBalloonHint(const WideString& value) {
  if (value == balloonHint_) return;
  balloonHint_ = value;
  WithLiveData([&](auto& data) { CopyField(data.szInfo, value); });
  // The text is sent at once, but a balloon appears only while NIF_INFO is set, which
  // ShowBalloonHint does.
  NotifyShell(NIM_MODIFY);
}

void TUcTrayIcon::SetBalloonTitle(const WideString& value) {
  if (value == balloonTitle_) return;
  balloonTitle_ = value;
  WithLiveData([&](auto& data) { CopyField(data.szInfoTitle, value); });
  NotifyShell(NIM_MODIFY);
}

int TUcTrayIcon::BalloonTimeout() const {
  return static_cast<int>(IsUnicodePlatform ? wideData_.uTimeout : ansiData_.uTimeout);
}

void TUcTrayIcon::SetBalloonTimeout(int value) {
  // Only stored; it takes effect with the next call that sends the record.
  WithLiveData([&](auto& data) { data.uTimeout = static_cast<UINT>(value); });
}

bool TUcTrayIcon::ShowBalloonHint() {
  WithLiveData([&](auto& data) {
    // NIF_INFO with the chosen flags makes the shell show the balloon; the balloon callbacks in
    // Notify clear NIF_INFO again.
    data.uFlags |= NIF_INFO;
    data.dwInfoFlags = balloonFlags_;
  });
  return NotifyShell(NIM_MODIFY);
}

void TUcTrayIcon::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Never objects to ending the session.
    case WM_QUERYENDSESSION: m.Result = 1; return;
    case WM_ENDSESSION:
      // A nonzero WParam means the session really ends, so the icon is removed.
      if (m.WParam) NotifyShell(NIM_DELETE);
      return;
    // LParam carries the mouse message or NIN_ balloon code that the shell reports for the icon.
    case CallbackMessage: Notify(static_cast<UINT>(m.LParam)); return;
  }
  // A restarted shell lost the icon.
  if (m.Msg == taskbarCreatedMessage && visible_) NotifyShell(NIM_ADD);
}

void TUcTrayIcon::Notify(UINT code) {
  // Each event may free the icon: then nothing of it is touched after.
  const TFreeWatch watch(*this);
  POINT p{};
  GetCursorPos(&p);
  // Read once per notification, then combined with the button that the code names.
  const TShiftState shift = ShiftStateFromKeyboard();
  auto mouseDown = [&](TMouseButton button, TShiftStateE state) {
    if (OnMouseDown) OnMouseDown(this, button, shift + TShiftState{state}, p.x, p.y);
  };
  auto mouseUp = [&](TMouseButton button, TShiftStateE state) {
    if (OnMouseUp) OnMouseUp(this, button, shift + TShiftState{state}, p.x, p.y);
  };
  auto balloon = [&](const TNotifyEvent& event) {
    // A later change must not show the balloon again.
    WithLiveData([](auto& data) { data.uFlags &= ~NIF_INFO; });
    if (event) event(this);
  };
  switch (code) {
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, shift, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      mouseDown(mbLeft, ssLeft);
      // Set only if the icon survived OnMouseDown, so that the following button-up raises OnClick.
      if (!watch.Gone()) clicked_ = true;
      break;
    case WM_LBUTTONUP:
      // clicked_ is cleared only when OnClick is assigned; OnClick runs before OnMouseUp.
      if (clicked_ && OnClick) {
        clicked_ = false;
        OnClick(this);
        if (watch.Gone()) break;
      }
      mouseUp(mbLeft, ssLeft);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_RBUTTONDOWN: mouseDown(mbRight, ssRight); break;
    case WM_RBUTTONUP: {
      // The messages processed before the menu pops up may free the
      // icon too, or its menu (which the icon then forgets).
      mouseUp(mbRight, ssRight);
      if (watch.Gone() || !popupMenu_) break;
      // In front, so that a click elsewhere closes the menu.
      SetForegroundWindow(Application->Handle());
      // Lets the foreground change settle before the menu starts tracking.
      Application->ProcessMessages();
      if (watch.Gone() || !popupMenu_) break;
      // The menu is shown here by hand, with the icon's owner as its popup component.
      popupMenu_->SetAutoPopup(false);
      popupMenu_->SetPopupComponent(Owner());
      popupMenu_->Popup(p.x, p.y);
      break;
    }
    case WM_MBUTTONDOWN: mouseDown(mbMiddle, ssMiddle); break;
    case WM_MBUTTONUP: mouseUp(mbMiddle, ssMiddle); break;
    // All four balloon codes clear NIF_INFO before raising their event.
    case NIN_BALLOONSHOW: balloon(OnBalloonHintShow); break;
    case NIN_BALLOONHIDE: balloon(OnBalloonHintHide); break;
    case NIN_BALLOONTIMEOUT: balloon(OnBalloonHintTimeout); break;
    case NIN_BALLOONUSERCLICK: balloon(OnBalloonHintClick); break;
  }
}

void InitializeUcExtCtrls() {
  // Registered once and matched in WndProc to add the icon again after the shell restarts.
  taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  // Registers both classes so that they can be found by name when streamed.
  RegisterClasses({TUcPanel::StaticClass(), TUcTrayIcon::StaticClass()});
}
