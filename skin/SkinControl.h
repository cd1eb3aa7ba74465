// The base of the control skinners: a component that takes over the
// message stream of one control (through its WindowProc) or one raw
// child window (through a subclassing thunk), lets the control's own
// procedure run where the skin does not care, and paints the control or
// its frame from the current skin. Also the published-property access by
// name that the whole engine uses on controls it does not know, and the
// small painters the skinner families share.
#pragma once

#include "SkinData.h"
#include "SkinForm.h"
#include "SkinManager.h"

class TImageList;
class TCustomImageList;

// ---- message values of every control skinner ----

constexpr UINT SKM_CONTROLSKINNING = 0x3506;  // wParam > 0: skinning on (and repaint), else off
constexpr UINT SKM_PAINTCONTROL = 0xBC4A;     // paint into the DC in wParam (lParam SKIN_MARKER)

// Bits of the mouse state.
constexpr Byte kMouseHot = 1;
constexpr Byte kMousePressed = 2;

// State codes.
constexpr int kControlAttached = 1;
constexpr int kControlDetached = 2;  // box skinners after Detach
// kControlWindowGone (SkinForm.h): the window has been destroyed.

class TSkinControl : public TComponent, public ISkinControl {
  DECLARE_CLASS(TSkinControl, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // ---- the skinner as the window skinner keeps it ----
  TComponent* SkinnerObject() override { return this; }
  HWND SkinnedWindow() const override { return window_; }
  int StateCode() const override { return stateCode_; }
  TRect SkinnedWindowRect() const override { return windowRect_; }
  // Gives a recoloured control back its colour.
  void Detach() override;
  // The skin was replaced: recolour again and redraw.
  void SkinChanged() override;

  // ---- attaching ----
  // To the control that owns the skinner: its WindowProc is replaced.
  virtual void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas);
  // To a raw window: its window procedure is replaced by a thunk.
  virtual void AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas);

  // ---- the message stream ----
  // Before the control's procedure; false when the message is consumed
  // (its result is then whatever was stored in it).
  virtual bool BeforeMessage(TMessage& m);
  virtual void AfterMessage(TMessage& m);
  // The whole window through PaintSkin, on the DC or (0) the window DC.
  virtual void PaintWindow(HDC dc);
  // Draws the skin into the rectangle (the window at the origin).
  virtual void PaintSkin(HDC dc, const TRect& rect);
  virtual bool Available() { return true; }

  // The replaced window procedure.
  void ControlWindowProc(TMessage& m);
  // The message to the control's own procedure; the result lands in it.
  // False when the control's handling freed this skinner: the caller then
  // touches nothing of it.
  bool CallOriginal(TMessage& m);
  void Redraw();
  // The parent's published integer "Color", else the default.
  TColor GetParentColor(TColor defaultColor) const;
  void FillFace(HDC dc, const TRect& rect) const;
  void FillParentColor(HDC dc, const TRect& rect) const;
  static LONG GetWindowLongAuto(HWND window, int index);
  // A focus rectangle around the cached text as drawn with the flags.
  void DrawTextFocusRect(HDC dc, UINT flags, const TRect& rect) const;
  // The control's own left mouse-down at the message's point.
  void ForwardMouseDown(const TMessage& m);

  // ---- state ----
  HWND Window() const { return window_; }
  TWinControl* Control() const { return control_; }
  TControl* GraphicControl() const { return graphicControl_; }
  TSkinData* SkinData() const { return skinData_; }
  TSkinForm* WindowSkinner() const { return windowSkinner_; }
  TCanvas* ControlCanvas() const { return canvas_; }
  bool Active() const { return active_; }
  bool Attached() const { return attached_; }
  bool UnicodeWindow() const { return unicode_; }
  bool IsEnabled() const { return enabled_; }
  bool IsFocused() const { return focused_; }
  const WideString& Text() const { return text_; }
  Byte MouseState() const { return mouseState_; }
  bool Hot() const { return (mouseState_ & kMouseHot) != 0; }
  bool Pressed() const { return (mouseState_ & kMousePressed) != 0; }
  bool Recolour() const { return recolour_; }
  void SetRecolour(bool on) { recolour_ = on; }
  TColor SavedColor() const { return savedColor_; }
  // Free for the families; each gives it its own meaning.
  int SubclassOption() const { return subclassOption_; }
  void SetSubclassOption(int option) { subclassOption_ = option; }

 protected:
  void SetHot(bool on);
  void SetPressed(bool on);
  // Takes the control and the skinning context, and registers with the
  // window skinner.
  void BindControl(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas);
  // With recolouring on, keeps the control's colour and gives it the skin's face.
  void RecolourControl(TWinControl* control);
  void Notification(TComponent* component, TOperation operation) override;

  Byte mouseState_ = 0;
  TCanvas* canvas_ = nullptr;  // the window skinner's, not owned
  bool enabled_ = false;
  bool focused_ = false;
  WideString text_;
  TWindowSubclass subclass_;  // of a raw window
  bool active_ = true;
  bool unicode_ = false;
  TSkinData* skinData_ = nullptr;
  HWND window_ = nullptr;
  TWndMethod savedControlProc_;
  TWinControl* control_ = nullptr;
  TRect windowRect_{};
  TControl* graphicControl_ = nullptr;
  bool recolour_ = false;
  TColor savedColor_ = clBtnFace;
  bool attached_ = false;
  int stateCode_ = 0;
  TSkinForm* windowSkinner_ = nullptr;
  int subclassOption_ = 0;

 private:
  friend void PaintOnWmPaint(TSkinControl& skinner, TMessage& m);
  friend void EraseToParent(TSkinControl& skinner, TMessage& m);
  friend void SendMouseLeave(TSkinControl& skinner);
};

// ---- unit routines ----

// WS_POPUP, or a child of the desktop.
bool IsPopupWindow(HWND window);
// The destination takes the source's size and pixel format and picture.
void CopyBitmap(TBitmap* source, TBitmap* destination);
WideString GetWindowTextWide(HWND window);
// The window's class name (up to 100 characters).
AnsiString ClassNameOfWindow(HWND window);
// The class library's mouse-leave notice to the skinner's window.
void SendMouseLeave(TSkinControl& skinner);

// Published properties by name (case-insensitive). Missing instances or
// properties give the neutral value: -1, empty, null.
int GetOrdPropByName(const TObject* instance, const AnsiString& name);
// The value's name of an enumeration (Booleans: "False"/"True").
AnsiString GetEnumPropByName(const TObject* instance, const AnsiString& name);
WideString GetTextPropByName(const TObject* instance, const AnsiString& name);
TObject* GetObjectPropByName(const TObject* instance, const AnsiString& name, TClass minClass);
// Integers from text (EConvertError on bad text), enumerations by value
// name, strings as they are; anything else is left alone.
void SetPropByName(TObject* instance, const AnsiString& name, const AnsiString& value);

// Only the first occurrence is replaced.
WideString ReplaceFirst(const WideString& text, const WideString& pattern, const WideString& replacement);
// DT_RTLREADING added for a right-to-left control.
UINT AddRtlFlag(const TSkinControl& skinner, UINT flags);
// WM_PAINT: the window at the origin through PaintSkin, on wParam's DC
// or between BeginPaint and EndPaint.
void PaintOnWmPaint(TSkinControl& skinner, TMessage& m);
// WM_ERASEBKGND with the parent's background; result 1.
void EraseToParent(TSkinControl& skinner, TMessage& m);
void FillSolid(HDC dc, const TRect& rect, TColor color);

// The element's frame (1-based, frames side by side) as a nine-grid with
// its margins and Tile flag; magenta left out when its Trans is 1.
void DrawSkinFrame(HDC dc, const TRect& rect, int frameCount, int frame, const TDataSkinObject* element);
// One frame of a horizontal strip stretched over the rectangle, magenta
// left out.
void DrawStripFrame(HDC dc, const TRect& rect, int frameCount, int frame, TBitmap* strip);
void DrawStripFrameCanvas(TCanvas* canvas, const TRect& rect, int frameCount, int frame, TBitmap* strip);
void DrawStripFrameMasked(HDC dc, const TRect& rect, int frameCount, int frame, TBitmap* strip);

// Single text of a panel: DT_CENTER centres it, anything else aligns it
// by the flag and centres it vertically; disabled in the system shadow colour.
void DrawPanelText(const TSkinControl& skinner, TCanvas* canvas, const TRect& rect, UINT alignment, bool enabled,
                   const WideString& text);
// An item's image-list icon and word-wrapped text; alignment 0 left,
// 1 centre, 2 right.
void DrawItemText(const TSkinControl& skinner, TCanvas* canvas, const TRect& rect, int alignment,
                  const WideString& text, int imageIndex, TCustomImageList* images);
// One line centred both ways; alignment 0 left, 1 right, 2 centre.
void DrawCenteredText(TCanvas* canvas, const TRect& rect, const WideString& text, int alignment, bool enabled);
// A small arrow drawn with the pen: 0 up, 1 down, 2 left, 3 right.
void DrawArrowLines(TCanvas* canvas, int x, int y, int direction);
