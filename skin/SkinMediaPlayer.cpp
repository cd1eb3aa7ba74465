/*
 * Draws a media player's buttons with the skin by covering the player with a borderless tool
 * panel. TSkinMP creates the panel when it attaches, with the window skinner as owner, and keeps
 * the panel's bounds and visibility in step with the player. On every paint and press the panel
 * rereads which buttons are shown, enabled and coloured from the player's published sets. A press
 * followed by a release over the same cell reaches the player as its own mouse messages, so the
 * player's click handling runs unchanged.
 */
#include "SkinMediaPlayer.h"

#include "SkinButtons.h"
#include "SkinDraw.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TWMediaPlayer)
IMPLEMENT_CLASS(TSkinMP)

namespace {

constexpr int kGlyphEnabled = 0, kGlyphDisabled = 1, kGlyphColoured = 2;
constexpr const char* kGlyphPrefixes[] = {"EN", "DI", "CL"};

// A published set as its text ("[btPlay,btStop]"), empty without one.
AnsiString SetPropText(const TObject* instance, const char* name) {
  // Without an instance, or when the property is missing or is not a set, the text is empty, so
  // ReadButtons finds no button named in it.
  const TPropInfo* prop = instance ? GetPropInfo(instance, name) : nullptr;
  return prop && prop->Kind() == TTypeKind::tkSet ? GetPropValueText(instance, prop) : AnsiString();
}

}  // namespace

// ---- the panel ----

void TWMediaPlayer::Create(TComponent* owner) {
  TCustomPanel::Create(owner);
  for (int b = 0; b < kMPButtonCount; ++b)
    for (int g = 0; g < 3; ++g) buttons_[b].glyphs[g] = LoadMPButtonGlyph(kGlyphPrefixes[g], static_cast<TMPBtnType>(b));
  SetBevelOuter(bvNone);
  SetTabStop(false);
}

void TWMediaPlayer::CreateParams(TCreateParams& params) {
  TCustomPanel::CreateParams(params);
  params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TWMediaPlayer::LayOver(TSkinMP* skinner, TWinControl* player) {
  player_ = player;
  skinData_ = skinner->SkinData();
  // The classification leaves the panel alone.
  SetTag(skinData_->DisableTag);
  SetBoundsRect(player->BoundsRect());
  SetParent(player->Parent());
  SetVisible(player->Visible());
  ReadButtons();
}

void TWMediaPlayer::ReadButtons() {
  const AnsiString visible = SetPropText(player_, "VisibleButtons");
  const AnsiString enabled = SetPropText(player_, "EnabledButtons");
  const AnsiString coloured = SetPropText(player_, "ColoredButtons");
  visibleCount_ = 0;
  for (int b = 0; b < kMPButtonCount; ++b) {
    const AnsiString name = GetEnumName(TypeInfoFor<TMPBtnType>(), b);
    TButtonLook& look = buttons_[b];
    // A button counts as shown, enabled or coloured when its enumeration name occurs anywhere in
    // the set's text.
    look.visible = visible.find(name) != AnsiString::npos;
    look.enabled = enabled.find(name) != AnsiString::npos;
    look.coloured = coloured.find(name) != AnsiString::npos;
    visibleCount_ += look.visible;
  }
  // Cells share the client width evenly, and any remainder stays at the right. For example, 230
  // pixels over 9 visible buttons gives 25-pixel cells and 5 spare pixels in the face colour.
  buttonWidth_ = visibleCount_ ? ClientWidth() / visibleCount_ : 0;
}

int TWMediaPlayer::ButtonAt(int x) const {
  int start = 0;
  for (int b = 0; b < kMPButtonCount; ++b) {
    if (!buttons_[b].visible) continue;
    // A point on a shared edge belongs to the left cell. With 25-pixel cells, x = 25 is the first
    // visible button and x = 26 is the second.
    if (x >= start && x <= start + buttonWidth_) return b;
    start += buttonWidth_;
  }
  return kMPButtonCount;
}

void TWMediaPlayer::Paint() {
  ReadButtons();
  if (!skinData_) return;
  const TRect client = ClientRect();
  HDC dc = Canvas()->Handle();
  if (visibleCount_ == 0) {
    FillSolid(dc, client, skinData_->ColorButtonFace);
    return;
  }
  // Everything is drawn into an off-screen bitmap first and copied to the panel in one step at the
  // end.
  TOwn<TBitmap> image = NewBitmap(client.right, client.bottom);
  HDC imageDC = image->Canvas()->Handle();
  FillSolid(imageDC, client, skinData_->ColorButtonFace);
  int left = 0;
  for (int b = 0; b < kMPButtonCount; ++b) {
    const TButtonLook& look = buttons_[b];
    if (!look.visible) continue;
    const TRect cell = Rect(left, 0, left + buttonWidth_, client.bottom);
    left += buttonWidth_;
    const bool down = pressed_ && pressedButton_ == b;
    // A pressed look wins over a disabled one. The glyph below prefers disabled over coloured over
    // enabled.
    const int frame = down ? kButtonPressed : !look.enabled ? kButtonDisabled : kButtonNormal;
    DrawSkinFrame(imageDC, cell, kButtonFrames, frame, skinData_->SkinButtons.get());
    TBitmap* glyph =
        look.glyphs[!look.enabled ? kGlyphDisabled : look.coloured ? kGlyphColoured : kGlyphEnabled].get();
    // A button without a picture keeps its skinned frame but shows no glyph.
    if (glyph->Empty()) continue;
    const int shift = down ? 1 : 0;
    DrawTransparent(imageDC,
                    Bounds(cell.left + (buttonWidth_ - glyph->Width()) / 2 + shift,
                           (client.bottom - glyph->Height()) / 2 + shift, glyph->Width(), glyph->Height()),
                    glyph, clMPGlyphTransparent);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, imageDC, 0, 0, SRCCOPY);
}

void TWMediaPlayer::ButtonDown(TMessage& m) {
  pressed_ = true;
  if (player_) player_->Perform(m.Msg, m.WParam, m.LParam);
  // The player took the mouse; the panel keeps getting it.
  ReleaseCapture();
  ReadButtons();
  // The cursor's signed client x picks the pressed cell. The result is kMPButtonCount when the
  // cursor is past the last cell.
  pressedButton_ = ButtonAt(static_cast<short>(LOWORD(m.LParam)));
  // Asks for WM_MOUSELEAVE, which Dispatch turns into LetGo.
  TrackMouseLeave(WindowHandle());
  Repaint();
}

void TWMediaPlayer::ButtonUp(TMessage& m) {
  // Only a release over the same cell as the press counts as a click, and only while the press is
  // still held.
  const bool click = pressed_ && ButtonAt(static_cast<short>(LOWORD(m.LParam))) == pressedButton_;
  LetGo();
  // Last: the click may free the player and this panel with it.
  if (click && player_) player_->Perform(m.Msg, m.WParam, m.LParam);
}

void TWMediaPlayer::LetGo() {
  // A later release, even over this button, is no click of this press.
  pressedButton_ = kMPButtonCount;
  if (!pressed_) return;
  pressed_ = false;
  Repaint();
}

void TWMediaPlayer::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // The background is not erased, because Paint covers the whole client area.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonDown(m); return;
    case WM_LBUTTONUP: ButtonUp(m); return;
    case WM_MOUSELEAVE:
      // The panel let the capture go: this is where it learns that the
      // mouse went, maybe released elsewhere. No click, the button comes up.
      LetGo();
      return;
  }
  TCustomPanel::Dispatch(m);
}

// ---- the skinner ----

void TSkinMP::Destroy() {
  FreePanel();
  TSkinControl::Destroy();
}

void TSkinMP::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  if (attached_) return;
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  if (!control_) return;
  panel_ = New<TWMediaPlayer>(windowSkinner);
  // If the window skinner frees the panel first, Notification clears panel_, so nothing frees it a
  // second time.
  panel_->FreeNotification(this);
  panel_->LayOver(this, control_);
}

void TSkinMP::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_WINDOWPOSCHANGED:
      if (panel_ && control_) panel_->SetBoundsRect(control_->BoundsRect());
      return;
    case CM_VISIBLECHANGED:
      if (panel_) panel_->SetVisible(m.WParam != 0);
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinMP::Detach() {
  TSkinControl::Detach();
  // When the player's window is gone, the panel is left to the window skinner that owns it.
  if (stateCode_ != kControlWindowGone) FreePanel();
}

void TSkinMP::FreePanel() {
  TWMediaPlayer* panel = panel_;
  // panel_ is cleared before Free, so the remove notification raised while freeing finds nothing
  // left to clear.
  panel_ = nullptr;
  if (panel) Free(panel);
}

void TSkinMP::Notification(TComponent* component, TOperation operation) {
  TSkinControl::Notification(component, operation);
  if (operation == opRemove && component == panel_) panel_ = nullptr;
}
