/*
 * Skins one popup-menu window by subclassing it. PopupWindowProc answers the skinned-window query
 * at once, passes every message on unchanged while no skin manager is active, and otherwise takes
 * over background erasing, frame painting and WM_PRINT. Painting rebuilds a window-sized bitmap
 * from the skin's menu background and copies it onto the window. Detach removes the subclass and
 * empties that bitmap; WM_DESTROY runs it before the previous procedure sees the message.
 */
#include "SkinPopMenu.h"

#include "SkinDraw.h"
#include "SkinManager.h"

IMPLEMENT_CLASS(TSkinPopMenu)

namespace {
// GetDCEx: the context takes the window's class and style into account.
constexpr DWORD DCX_USESTYLE = 0x00010000;
}  // namespace

// The bitmap must exist before Destroy, because Detach calls Assign on it.
void TSkinPopMenu::Create() { background_ = Make<TBitmap>(); }

void TSkinPopMenu::Destroy() { Detach(); }

void TSkinPopMenu::Attach(HWND window, TSkinData* skinData, HMENU menu) {
  window_ = window;
  skinData_ = skinData;
  menu_ = menu;
  subclass_.Subclass(window, MakeEvent<&TSkinPopMenu::PopupWindowProc>(this), false);
  // The mark is cleared for each newly attached window.
  MenuBarMark = false;
}

void TSkinPopMenu::Detach() {
  // This returns early when the window is not subclassed, so a Destroy after WM_DESTROY has
  // already detached does nothing more.
  if (!subclass_.Active()) return;
  subclass_.Release();
  background_->Assign(nullptr);
}

LRESULT TSkinPopMenu::CallDefault(const TMessage& m) {
  return subclass_.CallPrevious(m);
}

void TSkinPopMenu::PopupWindowProc(TMessage& m) {
  // SKM_ISSKINNED is answered with 1 even while skinning is off, before the manager check.
  if (m.Msg == SKM_ISSKINNED) {
    m.Result = 1;
    return;
  }
  if (!SkinManager || !SkinManager->Active) {
    m.Result = CallDefault(m);
    return;
  }
  switch (m.Msg) {
    case WM_DESTROY:
      // The subclass is removed first, while the window still exists, and then the previous
      // procedure handles WM_DESTROY.
      Detach();
      m.Result = CallDefault(m);
      return;
    case WM_ERASEBKGND:
      // On Win9x, erasing is answered with 0 and nothing is drawn; elsewhere EraseBackground
      // decides.
      if (SkinIsWin9x()) m.Result = 0;
      else EraseBackground(m);
      return;
    case WM_NCPAINT: PaintFrame(m); return;
    case WM_PRINT: PrintWindow(m); return;
  }
  m.Result = CallDefault(m);
}

bool TSkinPopMenu::CanPaint() const {
  const TDataSkinObject* e = skinData_->SkinMenuBackground.get();
  return !skinData_->NoSkin() && HasImage(e);
}

void TSkinPopMenu::BuildBackground() {
  RECT r{};
  GetWindowRect(window_, &r);
  const TDataSkinObject& e = *skinData_->SkinMenuBackground;
  background_ = StretchSkinBitmap(Rect(0, 0, r.right - r.left, r.bottom - r.top), e.Bitmap.get(), e.Margins(), 1, 1,
                                  e.Tile != 0, false);
}

void TSkinPopMenu::EraseBackground(TMessage& m) {
  // Without the menu-background option the default erase runs and its result is dropped; in both
  // cases 1 reports the background as erased.
  if (!skinData_->Options.Contains(xoMenuBG)) CallDefault(m);
  m.Result = 1;
}

void TSkinPopMenu::PaintFrame(TMessage& m) {
  if (!CanPaint()) {
    m.Result = CallDefault(m);
    return;
  }
  // The system keeps its update region; the context takes a copy.
  const auto update = reinterpret_cast<HRGN>(m.WParam);
  // A WParam that is not a region (WM_NCPAINT passes 1 for the whole frame) falls through to the
  // plain window DC.
  HDC dc = nullptr;
  if (update && GetObjectType(update) == OBJ_REGION) {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, update, nullptr, RGN_COPY);
    dc = GetDCEx(window_, copy, DCX_WINDOW | DCX_INTERSECTRGN | DCX_USESTYLE);
    // When GetDCEx succeeds the context takes over the copied region, so the copy is deleted here
    // only on failure.
    if (!dc) DeleteObject(copy);
  }
  if (!dc) dc = GetWindowDC(window_);
  if (!dc) return;
  // The bitmap is rebuilt on every paint, so it always matches the window's current size.
  BuildBackground();
  BitBlt(dc, 0, 0, background_->Width(), background_->Height(), background_->Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(window_, dc);
  m.Result = 0;
}

void TSkinPopMenu::PrintWindow(TMessage& m) {
  RECT r{};
  if (!CanPaint() || !GetWindowRect(window_, &r)) {
    m.Result = CallDefault(m);
    return;
  }
  const auto dc = reinterpret_cast<HDC>(m.WParam);
  BuildBackground();
  // The clip is inset by 3 pixels on each side, so the default printing run below cannot draw over
  // the frame that has just been copied.
  const TGdiHandle<HRGN> clip(CreateRectRgn(3, 3, r.right - r.left - 3, r.bottom - r.top - 3));
  BitBlt(dc, 0, 0, background_->Width(), background_->Height(), background_->Canvas()->Handle(), 0, 0, SRCCOPY);
  const int mode = SetBkMode(dc, TRANSPARENT);
  SelectClipRgn(dc, clip.get());
  m.Result = CallDefault(m);
  // The clip and background mode are put back after the default print, because the DC belongs to
  // the sender.
  SelectClipRgn(dc, nullptr);
  SetBkMode(dc, mode);
}
