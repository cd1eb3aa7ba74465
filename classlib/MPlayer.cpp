/*
 * Wraps an MCI media device and a button bar that drives it. TMCIPlayer keeps the device id from
 * Open and sends every later command through Send, which refuses while no device is open and turns
 * MCI error codes into EMCIDeviceError with the system's text. TMediaPlayer divides its client
 * width evenly among the visible buttons and tracks the pressed button under mouse capture. A
 * release over that same button calls OnClick and then, unless the handler says not to, the
 * matching device command. Each glyph is loaded from resources by name whenever its button is
 * painted.
 */
#include "MPlayer.h"

#include <windows.h>
#include <mmsystem.h>

#include "ClassesWin.h"
#include "TypInfo.h"

// ---- TMCIPlayer ----

IMPLEMENT_CLASS(TMCIPlayer)

void TMCIPlayer::Destroy() {
  // Errors from closing are ignored during destruction.
  if (deviceId_) mciSendCommandA(deviceId_, MCI_CLOSE, MCI_WAIT, 0);
  deviceId_ = 0;
  TObject::Destroy();
}

void TMCIPlayer::Check(Cardinal error) const {
  if (error == 0) return;
  char text[256] = {};
  // mciGetErrorStringA fails when it has no text for the code, and then only the number is
  // reported.
  if (!mciGetErrorStringA(error, text, sizeof text)) throw EMCIDeviceError(Format("MCI error %d", {error}));
  throw EMCIDeviceError(AnsiString(text));
}

void TMCIPlayer::Send(Cardinal command, Cardinal flags, void* params) {
  if (!deviceId_) throw EMCIDeviceError("Not open");
  // Commands given nullptr still receive a zeroed parameter block.
  MCI_GENERIC_PARMS none{};
  Check(mciSendCommandA(deviceId_, command, flags, reinterpret_cast<DWORD_PTR>(params ? params : &none)));
}

void TMCIPlayer::Open() {
  // Opening again closes the previous device first.
  Close();
  // No device type: the system picks it from the file's extension.
  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = FileName.c_str();
  // Device id 0 because no device is open yet. MCI_WAIT returns only once the open has finished.
  Check(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)));
  // The id is stored before MCI_SET so that Send accepts it. If setting the time format fails, the
  // device stays open with its id recorded.
  deviceId_ = open.wDeviceID;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  // From here on, Length and Position report milliseconds.
  Send(MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
}

void TMCIPlayer::Close() {
  if (!deviceId_) return;
  Cardinal id = deviceId_;
  // The id is cleared before closing, so even a failed close leaves the player closed.
  deviceId_ = 0;
  Check(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0));
}

void TMCIPlayer::Play() {
  MCI_PLAY_PARMS play{};
  // Sent without MCI_WAIT, so the call returns once playback starts.
  Send(MCI_PLAY, 0, &play);
}

// Pause toggles: a device that is already paused resumes.
void TMCIPlayer::Pause() { Send(Mode() == MCI_MODE_PAUSE ? MCI_RESUME : MCI_PAUSE, MCI_WAIT, nullptr); }

void TMCIPlayer::Stop() { Send(MCI_STOP, MCI_WAIT, nullptr); }

// Next and Previous seek to the end and the start of the media.
void TMCIPlayer::Next() { Send(MCI_SEEK, MCI_SEEK_TO_END | MCI_WAIT, nullptr); }

void TMCIPlayer::Previous() { Send(MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, nullptr); }

void TMCIPlayer::Step() {
  MCI_ANIM_STEP_PARMS step{};
  // Steps exactly one frame forward.
  step.dwFrames = 1;
  Send(MCI_STEP, MCI_ANIM_STEP_FRAMES | MCI_WAIT, &step);
}

void TMCIPlayer::Back() {
  MCI_ANIM_STEP_PARMS step{};
  // Without MCI_ANIM_STEP_FRAMES no frame count is passed, so the device steps back by its
  // default.
  Send(MCI_STEP, MCI_ANIM_STEP_REVERSE | MCI_WAIT, &step);
}

void TMCIPlayer::StartRecording() {
  MCI_RECORD_PARMS record{};
  // Sent without MCI_WAIT, so recording runs on after the call returns.
  Send(MCI_RECORD, 0, &record);
}

void TMCIPlayer::Eject() {
  MCI_SET_PARMS set{};
  Send(MCI_SET, MCI_SET_DOOR_OPEN | MCI_WAIT, &set);
}

Cardinal TMCIPlayer::Status(Cardinal item) {
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status);
  // The result is cut to Cardinal.
  return static_cast<Cardinal>(status.dwReturn);
}

Cardinal TMCIPlayer::Length() { return Status(MCI_STATUS_LENGTH); }

Cardinal TMCIPlayer::Position() { return Status(MCI_STATUS_POSITION); }

Cardinal TMCIPlayer::Mode() { return Status(MCI_STATUS_MODE); }

// ---- TMediaPlayer ----

TOwn<TBitmap> LoadMPButtonGlyph(const char* prefix, TMPBtnType button) {
  // "btPlay" is pictured by "<prefix>_MPPLAY".
  const AnsiString name = AnsiString(prefix) + "_MP" + UpperCase(GetEnumName(TypeInfoFor<TMPBtnType>(), button).substr(2));
  TOwn<TBitmap> glyph = Make<TBitmap>();
  try {
    // Looked up in the main executable. A missing resource leaves an empty glyph, which Paint
    // skips.
    glyph->LoadFromResourceName(MainInstance(), name);
  } catch (const EResNotFound&) {
    // A program without the pictures shows bare buttons.
  }
  return glyph;
}

BEGIN_PUBLISHED(TMediaPlayer)
  PUBLISH(VisibleButtons, &TMediaPlayer::visibleButtons_, &TMediaPlayer::SetVisibleButtons)
  PUBLISH(EnabledButtons, &TMediaPlayer::enabledButtons_, &TMediaPlayer::SetEnabledButtons)
  PUBLISH(ColoredButtons, &TMediaPlayer::coloredButtons_, &TMediaPlayer::SetColoredButtons)
END_PUBLISHED

void TMediaPlayer::Create(TComponent* owner) {
  TCustomControl::Create(owner);
  device_ = Make<TMCIPlayer>();
  // Default size 253 by 30 pixels.
  SetBounds(0, 0, 253, 30);
  SetTabStop(true);
}

void TMediaPlayer::SetVisibleButtons(TButtonSet v) {
  visibleButtons_ = v;
  Invalidate();
}

void TMediaPlayer::SetEnabledButtons(TButtonSet v) {
  enabledButtons_ = v;
  Invalidate();
}

void TMediaPlayer::SetColoredButtons(TButtonSet v) {
  coloredButtons_ = v;
  Invalidate();
}

int TMediaPlayer::ButtonAt(TPoint p) {
  const RECT client = ClientRect();
  // kMPButtonCount stands for "no button".
  if (p.y < 0 || p.y >= client.bottom) return kMPButtonCount;
  int count = 0;
  for (int b = 0; b < kMPButtonCount; ++b) count += visibleButtons_.Contains(static_cast<TMPBtnType>(b));
  if (count == 0) return kMPButtonCount;
  // Example: width 253 with 9 visible buttons gives 28 pixels each, spanning x = 0 to 252.
  const int width = client.right / count;
  int start = 0;
  for (int b = 0; b < kMPButtonCount; ++b) {
    if (!visibleButtons_.Contains(static_cast<TMPBtnType>(b))) continue;
    // The bound is inclusive, so the pixel two cells share belongs to the left one: x=28 gives the
    // first visible button.
    if (p.x >= start && p.x <= start + width) return b;
    start += width;
  }
  return kMPButtonCount;
}

void TMediaPlayer::Dispatch(TMessage& m) {
  // Signed shorts make positions left of or above the control, reported while the mouse is
  // captured, come out negative.
  const TPoint p = Point(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int button = ButtonAt(p);
      // A press counts only on an enabled control and an enabled button. Anywhere else it does
      // nothing.
      if (Enabled() && button < kMPButtonCount && enabledButtons_.Contains(static_cast<TMPBtnType>(button))) {
        pressed_ = button;
        // Capture makes the release arrive even when it happens off the control.
        SetCapture(Handle());
        Invalidate();
      }
      // These messages stop here and never reach the base dispatch.
      return;
    }
    case WM_LBUTTONUP: {
      const int pressed = pressed_;
      if (pressed == kMPButtonCount) return;
      // The press is cleared and capture released before the click, so the state is clean even if
      // the click throws.
      LetGo();
      // Released over the button it was pressed on.
      if (ButtonAt(p) == pressed) ButtonClick(static_cast<TMPBtnType>(pressed));
      return;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse. A capture given up to no window
      // keeps the press: the skin's panel over the player does that on
      // purpose and passes the release of a click on.
      if (m.LParam && reinterpret_cast<HWND>(m.LParam) != WindowHandle()) LetGo();
      break;
    case WM_CANCELMODE: LetGo(); break;
  }
  // Capture changes and cancel-mode messages also go on to the base control.
  TCustomControl::Dispatch(m);
}

void TMediaPlayer::LetGo() {
  // A later release, even over the button, is no click of this press.
  if (pressed_ == kMPButtonCount) return;
  pressed_ = kMPButtonCount;
  // Capture is released only if this window still holds it.
  if (GetCapture() == WindowHandle()) ReleaseCapture();
  Invalidate();
}

void TMediaPlayer::ButtonClick(TMPBtnType button) {
  bool doDefault = true;
  // The handler can set doDefault to false to skip the device command.
  if (OnClick) OnClick(this, button, doDefault);
  if (!doDefault) return;
  switch (button) {
    // Each command throws EMCIDeviceError when no device is open.
    case btPlay: device_->Play(); break;
    case btPause: device_->Pause(); break;
    case btStop: device_->Stop(); break;
    case btNext: device_->Next(); break;
    case btPrev: device_->Previous(); break;
    case btStep: device_->Step(); break;
    case btBack: device_->Back(); break;
    case btRecord: device_->StartRecording(); break;
    case btEject: device_->Eject(); break;
  }
}

void TMediaPlayer::Paint() {
  TCanvas* canvas = Canvas();
  const RECT client = ClientRect();
  canvas->Brush()->SetColor(clBtnFace);
  // The whole background is filled first, so pixels left over from the division show the button
  // face.
  canvas->FillRect(client);
  int count = 0;
  for (int b = 0; b < kMPButtonCount; ++b) count += visibleButtons_.Contains(static_cast<TMPBtnType>(b));
  if (count == 0) return;
  // The same split as ButtonAt, so painted cells match the hit areas.
  const int width = client.right / count;
  int left = 0;
  for (int b = 0; b < kMPButtonCount; ++b) {
    const auto button = static_cast<TMPBtnType>(b);
    if (!visibleButtons_.Contains(button)) continue;
    RECT cell{left, 0, left + width, client.bottom};
    left += width;
    const bool pressed = b == pressed_;
    // A sunken edge while pressed.
    DrawEdge(canvas->Handle(), &cell, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const bool enabled = Enabled() && enabledButtons_.Contains(button);
    // Resource prefix DI for disabled, CL for coloured, EN otherwise.
    TOwn<TBitmap> glyph = LoadMPButtonGlyph(!enabled ? "DI" : coloredButtons_.Contains(button) ? "CL" : "EN", button);
    if (glyph->Empty()) continue;
    // Pixels of clMPGlyphTransparent let the cell show through.
    glyph->SetTransparentColor(clMPGlyphTransparent);
    glyph->SetTransparent(true);
    // A pressed glyph moves one pixel right and down.
    const int shift = pressed ? 1 : 0;
    canvas->Draw(cell.left + (width - glyph->Width()) / 2 + shift,
                 (client.bottom - glyph->Height()) / 2 + shift, glyph.get());
  }
}

// Registers the control class, so it can be found by name.
void InitializeMPlayer() { RegisterClasses({TMediaPlayer::StaticClass()}); }
