/*
 * Builds a control hierarchy over Win32 windows. TControl is a windowless control kept in its
 * parent's controls_ list, and TWinControl owns a window it creates lazily through Handle,
 * HandleNeeded, CreateHandle and CreateWnd. Every message a control receives through Perform or
 * its window goes WindowProc, then WndProc, then Dispatch, then DefaultHandler, so subclasses hook
 * in at any of these steps. A new window is tied to its object by the thread-local
 * creationControl, which InitWndProc reads, and by window properties keyed by the atoms that
 * InitializeControls must register before any window is made. Parents route mouse and paint to
 * their graphic children by offsetting coordinates, and reflect child notifications back as CN_
 * messages.
 */
#include "Controls.h"

#include <uxtheme.h>

#include <algorithm>
#include <cstring>

#include "ActnList.h"
#include "Forms.h"
#include "Menus.h"

// ---- cursors ----

namespace {
// Pairs a cursor value with the identifier text used when a cursor property is read or written by
// name.
struct CursorIdent {
  TCursor value;
  const char* name;
};
// Searched linearly in both directions; the first matching entry wins.
const CursorIdent kCursors[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},         {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},             {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
// Cursor value to identifier; returns false and leaves ident untouched when the value is not in
// the table.
bool CursorToIdent(std::int64_t v, AnsiString& ident) {
  for (const auto& c : kCursors)
    if (c.value == v) {
      ident = c.name;
      return true;
    }
  return false;
}
// Identifier to cursor value, compared without case, so "CRARROW" yields crArrow; v is left
// untouched on a miss.
bool IdentToCursor(const AnsiString& ident, std::int64_t& v) {
  for (const auto& c : kCursors)
    if (SameText(c.name, ident)) {
      v = c.value;
      return true;
    }
  return false;
}
}  // namespace

// Describes TCursor as an integer type that carries the two name converters; the function-local
// static is built once, on the first call.
const TTypeInfo* TypeInfoOf(TCursor*) {
  static const TTypeInfo info{TTypeKind::tkInteger, "TCursor", {}, nullptr, nullptr, &CursorToIdent, &IdentToCursor};
  return &info;
}

// Maps a library cursor to a stock system cursor. Several library cursors share one system shape:
// crVSplit uses IDC_SIZENS and crSQLWait uses IDC_WAIT. Values not listed, including crDefault,
// crArrow, crDrag and crMultiDrag, fall through to the arrow.
HCURSOR CursorHandle(TCursor cursor) {
  LPCSTR id;
  switch (cursor) {
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: id = IDC_WAIT; break;
    case crNo:
    case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    // A null handle; handing it to SetCursor removes the pointer from the screen.
    case crNone: return nullptr;
    default: id = IDC_ARROW;
  }
  // A null instance selects the predefined system cursors, which are shared and are not destroyed
  // by the caller.
  return LoadCursorA(nullptr, id);
}

// Builds a shift state from a mouse message's MK_ flags. Alt is not among those flags, so it is
// read from the keyboard state, where a negative result means the key is down.
TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// For key messages, Shift and Ctrl come from the keyboard state, while Alt comes from a bit of the
// message's own key data.
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (keyData & 0x20000000) s.Include(ssAlt);
  return s;
}

// Pointer position in screen coordinates; stays (0,0) if GetCursorPos fails.
POINT MouseCursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

// ---- window identity ----

namespace {
// Global atoms created by InitializeControls and used as property keys on the library's windows;
// they stay 0 until then.
ATOM controlAtom = 0;
ATOM windowAtom = 0;
AnsiString controlAtomString;
AnsiString windowAtomString;
// The control whose window is being created on this thread, set by CreateWnd and consumed by
// InitWndProc. Being thread-local, windows created on different threads cannot take each other's
// control.
thread_local TWinControl* creationControl = nullptr;
// Cleared on left-button release, cancel mode and destruction, so the routing in IsControlMouseMsg
// never reaches a freed control.
TControl* captureControl = nullptr;  // a non-windowed control holding the mouse
}  // namespace

ATOM ControlAtom() { return controlAtom; }
ATOM WindowAtom() { return windowAtom; }
const AnsiString& ControlAtomString() { return controlAtomString; }
const AnsiString& WindowAtomString() { return windowAtomString; }
// Returned by reference so callers can set or clear the pending control.
TWinControl*& CreationControl() { return creationControl; }

// Returns null for a null window or a window of another process, since the stored pointer only has
// meaning in this address space. Otherwise returns the control kept under controlAtom, which is
// null when the window carries no such property.
TWinControl* FindControl(HWND wnd) {
  if (!wnd) return nullptr;
  DWORD process = 0;
  if (!GetWindowThreadProcessId(wnd, &process) || process != GetCurrentProcessId()) return nullptr;
  return reinterpret_cast<TWinControl*>(GetPropA(wnd, MAKEINTATOM(controlAtom)));
}

// The class procedure that CreateWnd registers. On the first message sent during CreateWindowEx,
// it records the handle, swaps itself for the object's own procedure thunk, sets both properties,
// and forwards that first message. With no control pending, messages go to DefWindowProcA.
LRESULT __stdcall InitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  TWinControl* c = creationControl;
  if (!c) return DefWindowProcA(wnd, msg, w, l);
  c->handle_ = wnd;
  SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(c->objectInstance_));
  // A child window with id 0 takes its own handle as id, so GetDlgItem in WMMeasureItem can find
  // it.
  if ((GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) && GetWindowLongA(wnd, GWL_ID) == 0)
    SetWindowLongPtrA(wnd, GWLP_ID, reinterpret_cast<LONG_PTR>(wnd));
  SetPropA(wnd, MAKEINTATOM(controlAtom), c);
  SetPropA(wnd, MAKEINTATOM(windowAtom), c);
  // Cleared at once so a later window created on this thread is not bound to the same control.
  creationControl = nullptr;
  return CallWindowProcA(c->objectInstance_, wnd, msg, w, l);
}

WNDPROC LibraryInitWndProc() { return &InitWndProc; }

// Climbs to the root of the parent chain; the result is null when that root is not a form.
TCustomForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return Cast<TCustomForm>(control);
}

// Takes the window under the point, climbs to the nearest window owned by a control, then prefers
// an enabled, visible child of it at that point.
TControl* FindVCLWindow(POINT pos) {
  HWND wnd = WindowFromPoint(pos);
  while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
  TWinControl* w = FindControl(wnd);
  if (!w) return nullptr;
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(pos), false)) return c;
  return w;
}

// Same search as FindVCLWindow, except that allowDisabled lets disabled children be found as well.
TControl* FindDragTarget(POINT pos, bool allowDisabled) {
  HWND wnd = WindowFromPoint(pos);
  while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
  TWinControl* w = FindControl(wnd);
  if (!w) return nullptr;
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(pos), allowDisabled)) return c;
  return w;
}

// ---- TControl ----

BEGIN_PUBLISHED(TControl)
  PUBLISH(Left, &TControl::left_, &TControl::SetLeft)
  PUBLISH(Top, &TControl::top_, &TControl::SetTop)
  PUBLISH(Width, &TControl::width_, &TControl::SetWidth)
  PUBLISH(Height, &TControl::height_, &TControl::SetHeight)
  PUBLISH(Align, &TControl::align_, &TControl::SetAlign)
  PUBLISH(Anchors, &TControl::anchors_, &TControl::SetAnchors)
  PUBLISH(Action, &TControl::Action, &TControl::SetAction)
  PUBLISH(Cursor, &TControl::cursor_, &TControl::SetCursor)
  PUBLISH(Enabled, &TControl::enabled_, &TControl::SetEnabled)
  PUBLISH(Visible, &TControl::visible_, &TControl::SetVisible)
  PUBLISH_STORED(Color, &TControl::color_, &TControl::SetColor, &TControl::IsColorStored)
  PUBLISH(ParentColor, &TControl::parentColor_, &TControl::SetParentColor)
  PUBLISH_STORED(Font, &TControl::font_, &TControl::SetFont, &TControl::IsFontStored)
  PUBLISH(ParentFont, &TControl::parentFont_, &TControl::SetParentFont)
  PUBLISH_STORED(ShowHint, &TControl::showHint_, &TControl::SetShowHint, &TControl::IsShowHintStored)
  PUBLISH(ParentShowHint, &TControl::parentShowHint_, &TControl::SetParentShowHint)
  PUBLISH(PopupMenu, &TControl::popupMenu_, &TControl::SetPopupMenu)
  PUBLISH(OnClick, &TControl::OnClick, &TControl::OnClick)
  PUBLISH(OnDblClick, &TControl::OnDblClick, &TControl::OnDblClick)
  PUBLISH(OnMouseDown, &TControl::OnMouseDown, &TControl::OnMouseDown)
  PUBLISH(OnMouseUp, &TControl::OnMouseUp, &TControl::OnMouseUp)
  PUBLISH(OnMouseMove, &TControl::OnMouseMove, &TControl::OnMouseMove)
  PUBLISH(OnResize, &TControl::OnResize, &TControl::OnResize)
END_PUBLISHED

void TControl::Create(TComponent* owner) {
  // The base part is created first. WindowProc starts as WndProc, so replacing it intercepts every
  // Perform call. The font's change hook lets a direct font edit end inheritance from the parent.
  TComponent::Create(owner);
  WindowProc = MakeEvent<&TControl::WndProc>(this);
  font_ = New<TFont>();
  font_->OnChange = MakeEvent<&TControl::FontChanged>(this);
}

void TControl::Destroy() {
  // Pointers to this control held by the application and by capture routing are dropped first; the
  // action link is freed next.
  if (Application) Application->ControlDestroyed(this);
  if (captureControl == this) captureControl = nullptr;
  FreeAndNil(actionLink_);
  // Undocks only when the dock site is still alive; a site being destroyed clears its clients'
  // hostDockSite_ itself.
  if (hostDockSite_ && !hostDockSite_->IsDestroying()) UndockBeforeDestruction();
  // Detaching removes the control from its parent's lists before the font and base object go away.
  if (parent_) SetParent(nullptr);
  FreeAndNil(font_);
  TComponent::Destroy();
}

// Synchronous and bypasses the OS queue, so it also works for controls that have no window; the
// result is whatever the chain left in Result.
LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
  TMessage m = MakeMessage(msg, w, l);
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    // Without csDoubleClicks, a double-click is turned into the matching button-down. The three
    // double-click codes sit the same distance above their down codes, so WM_RBUTTONDBLCLK becomes
    // WM_RBUTTONDOWN.
    if (!controlStyle_.Contains(csDoubleClicks) &&
        (m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK))
      m.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    switch (m.Msg) {
      case WM_MOUSEMOVE:
        if (Application) Application->HintMouseMessage(this, m);
        break;
      case WM_LBUTTONDOWN:
      // csLButtonDown records that the left button is held; a double-click counts as a press.
      case WM_LBUTTONDBLCLK: controlState_.Include(csLButtonDown); break;
      case WM_LBUTTONUP: controlState_.Exclude(csLButtonDown); break;
    }
  }
  Dispatch(m);
  // After dispatch, the new text is passed on to the dock site so it can show the caption.
  if (m.Msg == WM_SETTEXT) SendDockNotification(m.Msg, m.WParam, m.LParam);
}

void TControl::MouseMessage(TMessage& m, TMouseButton button, TMouseStep step) {
  // The window's own handling comes first (a button presses itself, a
  // scroll bar tracks the click until it is released). It, and each event
  // after it, may free this control: then nothing of it is touched.
  const TFreeWatch watch(*this);
  DefaultHandler(m);
  if (watch.Gone()) return;
  // Coordinates are signed 16-bit values. Casting through short keeps negatives when a captured
  // pointer is left of or above the control, so a low word of 0xFFF6 gives -10.
  const int x = static_cast<short>(LOWORD(m.LParam)), y = static_cast<short>(HIWORD(m.LParam));
  const TShiftState shift = KeysToShiftState(m.WParam);
  switch (step) {
    case TMouseStep::Move: MouseMove(shift, x, y); return;
    case TMouseStep::DoubleClick:
      DblClick();
      // The double-click event comes first, then a press marked ssDouble, unless DblClick freed
      // the control.
      if (!watch.Gone()) MouseDown(button, shift + TShiftState{ssDouble}, x, y);
      return;
    case TMouseStep::Down:
      // A windowed control captures its own window. A graphic control has none, so its parent
      // captures and captureControl remembers which child IsControlMouseMsg should feed.
      if (controlStyle_.Contains(csCaptureMouse) && button == mbLeft) {
        if (auto* w = Cast<TWinControl>(this)) SetCapture(w->Handle());
        else if (parent_) {
          captureControl = this;
          SetCapture(parent_->Handle());
        }
      }
      // csClicked marks a press that becomes a click only if it is released inside the control.
      if (button == mbLeft && controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
      MouseDown(button, shift, x, y);
      return;
    case TMouseStep::Up:
      if (button == mbLeft && controlStyle_.Contains(csCaptureMouse)) {
        if (captureControl == this) captureControl = nullptr;
        ReleaseCapture();
      }
      // Pressing, dragging outside the client area and then releasing clears csClicked without
      // calling Click.
      if (button == mbLeft && controlState_.Contains(csClicked)) {
        controlState_.Exclude(csClicked);
        RECT r = ClientRect();
        if (PtInRect(&r, POINT{x, y})) Click();
        if (watch.Gone()) return;
      }
      MouseUp(button, shift, x, y);
      return;
  }
}

// Only left double-clicks reach MouseMessage as double clicks; right and middle ones go to
// TComponent::Dispatch unless WndProc rewrote them. The move case passes mbLeft, which the move
// step ignores.
void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: return MouseMessage(m, mbLeft, TMouseStep::Down);
    case WM_LBUTTONUP: return MouseMessage(m, mbLeft, TMouseStep::Up);
    case WM_RBUTTONDOWN: return MouseMessage(m, mbRight, TMouseStep::Down);
    case WM_RBUTTONUP: return MouseMessage(m, mbRight, TMouseStep::Up);
    case WM_MBUTTONDOWN: return MouseMessage(m, mbMiddle, TMouseStep::Down);
    case WM_MBUTTONUP: return MouseMessage(m, mbMiddle, TMouseStep::Up);
    case WM_LBUTTONDBLCLK: return MouseMessage(m, mbLeft, TMouseStep::DoubleClick);
    case WM_MOUSEMOVE: return MouseMessage(m, mbLeft, TMouseStep::Move);
    case WM_CANCELMODE: return WMCancelMode(m);
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case WM_CONTEXTMENU: return WMContextMenu(m);
    case CM_VISIBLECHANGED:
      // Windowed controls handle this in their own Dispatch; a graphic control repaints its area
      // on the parent.
      if (!Is<TWinControl>(this)) Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      Invalidate();
      return;
    case CM_PARENTFONTCHANGED:
      if (parentFont_ && parent_) {
        // Assign fires the font's OnChange, and FontChanged clears parentFont_, so the flag is set
        // again to keep following the parent.
        font_->Assign(parent_->Font());
        parentFont_ = true;
      }
      return;
    case CM_PARENTCOLORCHANGED:
      if (parentColor_ && parent_) {
        // SetColor clears parentColor_, so it is set again afterwards to keep inheriting.
        SetColor(parent_->Color());
        parentColor_ = true;
      }
      return;
    case CM_PARENTSHOWHINTCHANGED:
      if (parentShowHint_ && parent_) {
        showHint_ = parent_->ShowHint();
        parentShowHint_ = true;
      }
      return;
    // The whole bounds count as a hit by default; ControlAtPos accepts a child only on a nonzero
    // answer, so a subclass can return 0 to let clicks pass through.
    case CM_HITTEST: m.Result = HTCLIENT; return;
    case CM_HINTSHOW:
      // The action may add its shortcut to the hint, or refuse it.
      if (actionLink_ && !actionLink_->DoShowHint(reinterpret_cast<THintInfo*>(m.LParam)->HintStr)) m.Result = 1;
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED: Invalidate(); return;
    default: TComponent::Dispatch(m);
  }
}

// Ends a windowless capture and drops a pending click, so a later release cannot fire Click.
void TControl::WMCancelMode(TMessage&) {
  if (captureControl == this) {
    captureControl = nullptr;
    ReleaseCapture();
  }
  controlState_.Exclude(csClicked);
}

void TControl::DefaultHandler(TMessage& m) {
  // Without a window the text lives in a field.
  switch (m.Msg) {
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(m.LParam);
      // A missing or zero-sized buffer cannot even hold the terminator.
      if (!buf || m.WParam == 0) {
        m.Result = 0;
        return;
      }
      // Copies at most WParam-1 bytes. With WParam 5 and text "Hello", buf gets "Hell" plus a zero
      // and Result is 4.
      std::size_t n = std::min<std::size_t>(text_.size(), m.WParam - 1);
      std::memcpy(buf, text_.data(), n);
      buf[n] = 0;
      m.Result = static_cast<LRESULT>(n);
      return;
    }
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(text_.size()); return;
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(m.LParam);
      // A null text pointer clears the text.
      text_ = s ? s : "";
      m.Result = TRUE;
      return;
    }
  }
}

AnsiString TControl::GetText() {
  // Sizes the buffer from a length query, then reads the text.
  auto n = static_cast<int>(Perform(WM_GETTEXTLENGTH));
  if (n <= 0) return {};
  // A rich edit on the 2.0 library counts characters, not the bytes they
  // take in the system code page (up to four in UTF-8).
  CPINFO codePage{};
  GetCPInfo(CP_ACP, &codePage);
  // With 10 characters and a MaxCharSize of 2, the buffer holds 20 bytes plus the terminator; a
  // MaxCharSize of 0 counts as 1.
  n *= std::max(static_cast<int>(codePage.MaxCharSize), 1);
  std::vector<char> buf(n + 1);
  auto got = static_cast<int>(Perform(WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(buf.data())));
  // The reported count is clamped, so a negative or oversized result cannot read past the buffer.
  return AnsiString(buf.data(), std::clamp(got, 0, n));
}

void TControl::SetText(const AnsiString& value) {
  // Skipping equal text avoids CM_TEXTCHANGED and the repaint it causes.
  if (GetText() == value) return;
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
  Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool v) {
  // Returns early only when the value is unchanged and not inherited; an explicit set, even to the
  // same value, ends inheritance and notifies the children.
  if (v == showHint_ && !parentShowHint_) return;
  showHint_ = v;
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v) {
  if (v == parentShowHint_) return;
  parentShowHint_ = v;
  // Turning inheritance on pulls the parent's value at once; turning it off keeps the current
  // value.
  if (v && parent_) Perform(CM_PARENTSHOWHINTCHANGED);
}

// The control leaves its old parent's lists before joining the new one. The anchor distances are
// then measured against the new parent's client area.
void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) {
    parent->InsertControl(this);
    UpdateAnchorRules();
  }
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// Components that are not windowed controls are ignored as parents.
void TControl::SetParentComponent(TComponent* c) {
  if (auto* w = Cast<TWinControl>(c)) SetParent(w);
}

// Runs after streaming. The action is reapplied with checkDefaults set, so streamed values are
// kept. Inherited properties are pulled here because the setters skip that while reading; anchors
// and alignment follow.
void TControl::Loaded() {
  TComponent::Loaded();
  if (TBasicAction* a = Action()) ActionChange(a, true);
  controlState_.Exclude(csReadingState);
  if (parent_) {
    if (parentColor_) Perform(CM_PARENTCOLORCHANGED);
    if (parentFont_) Perform(CM_PARENTFONTCHANGED);
    if (parentShowHint_) Perform(CM_PARENTSHOWHINTCHANGED);
  }
  UpdateAnchorRules();
  RequestAlign();
}

// A graphic control invalidates its old rectangle and then its new one on the parent, so both
// areas repaint. The Resize event is held back while loading.
void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  if (parent_ && !Is<TWinControl>(this)) parent_->InvalidateRectOf(this);
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_ && !Is<TWinControl>(this)) parent_->InvalidateRectOf(this);
  UpdateAnchorRules();
  RequestAlign();
  if (!IsLoading()) Resize();
}

// Writes the fields with no notification; used once a window has already moved.
void TControl::UpdateBoundsRect(const RECT& r) {
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
}

RECT TControl::GetClientRect() { return RECT{0, 0, width_, height_}; }

// The parent's client origin plus this control's offset. A parent origin of (100,50) with left 10
// and top 20 gives (110,70). Throws when there is no parent.
POINT TControl::GetClientOrigin() {
  if (!parent_) throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
  POINT p = parent_->GetClientOrigin();
  p.x += left_;
  p.y += top_;
  return p;
}

POINT TControl::ClientToScreen(POINT p) {
  POINT o = GetClientOrigin();
  return POINT{p.x + o.x, p.y + o.y};
}

POINT TControl::ScreenToClient(POINT p) {
  POINT o = GetClientOrigin();
  return POINT{p.x - o.x, p.y - o.y};
}

// Keeps the non-client part. Width 200 with client width 180, asked for 300, becomes width 320.
void TControl::SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

// Anchors return to left/top because aligned controls ignore them; the anchor methods return early
// whenever align_ is not alNone.
void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  anchors_ = TAnchors{akLeft, akTop};
  RequestAlign();
}

// No equality check: re-measuring the distances is the purpose of the call.
void TControl::SetAnchors(TAnchors v) {
  anchors_ = v;
  UpdateAnchorRules();
}

void TControl::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  // Only switching autosize on triggers a size adjustment.
  if (v) AdjustSize();
}

void TControl::UpdateAnchorRules() {
  // Distances to the parent's right and bottom edges, kept when it resizes.
  if (!parent_ || IsLoading() || align_ != alNone) return;
  RECT pr = parent_->ClientRect();
  // anchorRules_ holds left, top and the gaps to the right and bottom edges. In a 400x300 parent,
  // a 100x50 control at (10,20) records {10, 20, 290, 230}.
  anchorRules_ = RECT{left_, top_, pr.right - (left_ + width_), pr.bottom - (top_ + height_)};
  anchorsValid_ = true;
}

// Places the control from the stored gaps; the old sizes passed in are unused. With the gap to the
// right at 290 and the parent widened to 500: anchored right only gives left = 500-290-100 = 110;
// anchored left and right gives width = 500-290-10 = 200.
void TControl::AnchorToParent(int, int) {
  if (!parent_ || !anchorsValid_ || align_ != alNone) return;
  RECT pr = parent_->ClientRect();
  int l = left_, t = top_, w = width_, h = height_;
  if (anchors_.Contains(akRight)) {
    if (anchors_.Contains(akLeft)) w = pr.right - anchorRules_.right - l;
    else l = pr.right - anchorRules_.right - w;
  }
  if (anchors_.Contains(akBottom)) {
    if (anchors_.Contains(akTop)) h = pr.bottom - anchorRules_.bottom - t;
    else t = pr.bottom - anchorRules_.bottom - h;
  }
  // SetBounds re-measures the gaps from the new bounds. When a size was clamped to 0 that would
  // record a different gap, so the saved rules are put back.
  RECT keep = anchorRules_;
  SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  anchorRules_ = keep;  // the rules hold across parent resizes
}

bool TControl::Showing() const {
  // Windowed controls report the flag kept by UpdateShowing; graphic controls show when visible
  // and their parent shows.
  if (auto* w = dynamic_cast<const TWinControl*>(this)) return w->showing_;
  return visible_ && parent_ && parent_->Showing();
}

void TControl::SetControlStateFlag(TControlStateE f, bool on) {
  if (on) controlState_.Include(f);
  else controlState_.Exclude(f);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  // Called before the field changes. Notification, docking and realignment follow, because
  // alignment skips hidden controls.
  VisibleChanging();
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v);
  SendDockNotification(CM_VISIBLECHANGED, v, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetParentFont(bool v) {
  if (v == parentFont_) return;
  parentFont_ = v;
  // Not done while reading; Loaded pulls the parent's font then.
  if (v && parent_ && !IsReading()) Perform(CM_PARENTFONTCHANGED);
}

// Any change, a direct edit or an Assign from the parent, clears parentFont_; the inheriting path
// sets it back afterwards.
void TControl::FontChanged(TObject*) {
  parentFont_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetColor(TColor v) {
  // Setting the same color still ends inheritance from the parent.
  if (v == color_) {
    parentColor_ = false;
    return;
  }
  color_ = v;
  parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  if (v && parent_ && !IsReading()) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* m) {
  popupMenu_ = m;
  // Registers for free notification, so Notification can clear popupMenu_ when the menu is freed.
  if (auto* c = reinterpret_cast<TComponent*>(m)) c->FreeNotification(this);
}

void TControl::WMContextMenu(TMessage& m) {
  // A nonzero Result means a child already handled the message.
  if (m.Result) return;
  POINT pt{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  // The coordinates (-1,-1) mark a menu requested from the keyboard rather than by a click.
  const bool fromKeyboard = pt.x == -1 && pt.y == -1;
  if (!fromKeyboard) {
    // A control without a window under the point is asked first.
    if (auto* w = Cast<TWinControl>(this))
      if (TControl* child = w->ControlAtPos(ScreenToClient(pt), false)) {
        m.Result = child->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
        if (m.Result) return;
      }
    POINT client = ScreenToClient(pt);
    RECT r = ClientRect();
    // A point outside the client area, such as on a border, gets default handling.
    if (!PtInRect(&r, client)) return DefaultHandler(m);
  }
  if (popupMenu_ && popupMenu_->AutoPopup()) {
    popupMenu_->SetPopupComponent(this);
    // From the keyboard, the menu opens at the control's top-left corner.
    if (fromKeyboard) pt = ClientToScreen(POINT{0, 0});
    popupMenu_->Popup(pt.x, pt.y);
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TControl::SetBiDiMode(TBiDiMode m) {
  if (m == bidiMode_) return;
  bidiMode_ = m;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  // Clears references to a popup menu or action that is being freed.
  if (op == opRemove && c && reinterpret_cast<TComponent*>(popupMenu_) == c) popupMenu_ = nullptr;
  if (op == opRemove && c && c == Action()) SetAction(nullptr);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* a) {
  // A null action frees the link and ends action-client status.
  if (!a) {
    FreeAndNil(actionLink_);
    controlStyle_.Exclude(csActionClient);
    return;
  }
  controlStyle_.Include(csActionClient);
  // The link is created lazily from a virtual class, so subclasses supply their own link type.
  if (!actionLink_) {
    TClass cls = GetActionLinkClass();
    actionLink_ = static_cast<TControlActionLink*>(cls->NewInstance());
    actionLink_->Create(this);
    actionLink_->AfterConstruction();
  }
  actionLink_->SetAction(a);
  actionLink_->OnChange = MakeEvent<&TControl::DoActionChange>(this);
  // Values are checked against defaults only while the action is still loading, so settings made
  // on the control survive streaming.
  ActionChange(a, a->IsLoading());
  a->FreeNotification(this);
}

void TControl::DoActionChange(TObject* sender) {
  // Changes from anything but the current action are ignored.
  if (sender == Action()) ActionChange(sender, false);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* a = Cast<TCustomAction>(sender);
  if (!a) return;
  // With checkDefaults, a property is overwritten only if it still looks default. A caption of
  // "Button1" equal to the Name takes the action's caption; "OK" is kept. The same holds for
  // Enabled true, an empty Hint, Visible true and an unset OnClick.
  if (!checkDefaults || Caption().empty() || Caption() == Name()) SetCaption(a->Caption());
  if (!checkDefaults || Enabled()) SetEnabled(a->Enabled());
  if (!checkDefaults || Hint().empty()) SetHint(a->Hint());
  if (!checkDefaults || Visible()) SetVisible(a->Visible());
  if (!checkDefaults || !OnClick) OnClick = a->OnExecute();
}

TClass TControl::GetActionLinkClass() const { return TControlActionLink::StaticClass(); }

// The caption is not streamed while the action supplies it.
bool TControl::IsCaptionStored() const { return !actionLink_ || !actionLink_->IsCaptionLinked(); }

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TControl::Invalidate() {
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    // A windowed control repaints its own window, when it has one.
    if (self->HandleAllocated()) InvalidateRect(self->Handle(), nullptr, !controlStyle_.Contains(csOpaque));
  } else if (parent_) {
    // A graphic control repaints its own rectangle on the parent's window.
    parent_->InvalidateRectOf(this);
  }
}

void TControl::Repaint() {
  // Invalidates, then makes the parent paint at once instead of waiting for the queue.
  if (parent_ && Visible() && parent_->HandleAllocated()) {
    Invalidate();
    parent_->Update();
  }
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

// A graphic control's z-order is its place in the parent's controls_. PaintControls draws front to
// back of that list and ControlAtPos searches from its end, so the last entry is on top.
void TControl::SetZOrder(bool topMost) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost) list.push_back(this);
  else list.insert(list.begin(), this);
  Invalidate();
}

void TControl::Click() {
  // The handler of its own when it differs from the action's, else the action.
  TBasicAction* a = Action();
  if (OnClick && a && OnClick != a->OnExecute()) OnClick(this);
  else if (actionLink_) actionLink_->Execute(this);
  else if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}

void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// The message carries the control itself as its parameter.
void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControls(this);
}

// ---- TWinControl ----

BEGIN_PUBLISHED(TWinControl)
  PUBLISH(TabStop, &TWinControl::tabStop_, &TWinControl::SetTabStop)
  PUBLISH(TabOrder, &TWinControl::TabOrder, &TWinControl::SetTabOrder)
  PUBLISH(Ctl3D, &TWinControl::ctl3D_, &TWinControl::SetCtl3D)
  PUBLISH(OnKeyDown, &TWinControl::OnKeyDown, &TWinControl::OnKeyDown)
  PUBLISH(OnKeyUp, &TWinControl::OnKeyUp, &TWinControl::OnKeyUp)
  PUBLISH(OnKeyPress, &TWinControl::OnKeyPress, &TWinControl::OnKeyPress)
  PUBLISH(OnEnter, &TWinControl::OnEnter, &TWinControl::OnEnter)
  PUBLISH(OnExit, &TWinControl::OnExit, &TWinControl::OnExit)
END_PUBLISHED

void TWinControl::Create(TComponent* owner) {
  TControl::Create(owner);
  // objectInstance_ is the procedure thunk that InitWndProc installs on the window; the brush
  // follows the control's color for erasing and for answering control-color messages.
  objectInstance_ = MakeObjectInstance(MakeEvent<&TWinControl::MainWndProc>(this));
  brush_ = New<TBrush>();
  brush_->SetColor(Color());
}

void TWinControl::Destroy() {
  // Marks destruction first, so AlignControls defers any work triggered during teardown.
  Destroying();
  // The clients stay where they are, docked nowhere.
  for (TControl* c : dockClients_) c->hostDockSite_ = nullptr;
  dockClients_.clear();
  FreeAndNil(dockManager_);
  // A form does not defocus itself.
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, true);
  // The window is destroyed before the children are freed, so children lose their windows under a
  // live parent.
  if (handle_) DestroyWindowHandle();
  // Freeing from the back lets each RemoveControl erase the last entry.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    RemoveControl(c);
    Free(c);
  }
  FreeAndNil(brush_);
  // The thunk is freed only after the window is gone, so no message can arrive through it.
  FreeObjectInstance(objectInstance_);
  objectInstance_ = nullptr;
  TControl::Destroy();
}

HWND TWinControl::Handle() {
  // Creates the window on first use, along with any missing parent windows.
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  // The parent's window comes first, because a child window needs its parent's handle.
  if (parent_) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  // Sets the properties FindControl reads, then slots the window into the z-order and re-measures
  // children's anchors against the real client area.
  SetPropA(handle_, MAKEINTATOM(controlAtom), this);
  SetPropA(handle_, MAKEINTATOM(windowAtom), this);
  if (parent_) SetWindowPos(handle_, parent_->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (TControl* c : controls_) c->UpdateAnchorRules();
}

// Returns the window of the first later sibling in winControls_ that has one; inserting after it
// keeps the window z-order in step with the list. HWND_TOP is returned when there is none.
HWND TWinControl::PrecedingWindow(TWinControl* control) {
  auto it = std::find(winControls_.begin(), winControls_.end(), control);
  if (it != winControls_.end())
    for (++it; it != winControls_.end(); ++it)
      if ((*it)->handle_) return (*it)->handle_;
  return HWND_TOP;
}

void TWinControl::CreateParams(TCreateParams& params) {
  // Resetting to zero also keeps the class name terminated, since strncpy below writes at most
  // size-1 bytes.
  params = TCreateParams{};
  // The stored text becomes the window caption; CreateWnd clears the field once the window holds
  // it.
  params.Caption = TextField();
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (controlStyle_.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
  if (!Enabled()) params.Style |= WS_DISABLED;
  if (tabStop_) params.Style |= WS_TABSTOP;
  params.X = left_;
  params.Y = top_;
  params.Width = width_;
  params.Height = height_;
  if (parent_) params.WndParent = parent_->Handle();
  else params.WndParent = parentWindow_;
  // CS_DBLCLKS makes double-click messages arrive at all; WndProc turns them back into presses
  // when unwanted.
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  params.WindowClass.lpfnWndProc = DefWindowProcA;
  params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  params.WindowClass.hInstance = MainInstance();
  std::strncpy(params.WinClassName, ClassName(), sizeof params.WinClassName - 1);
}

// Bases the window class on an existing class, looked up among system classes first and then in
// this module; if none is found, params are left as they were. Only the redraw bits of the old
// style survive, and the copied style loses its DC-sharing and global flags.
void TWinControl::CreateSubClass(TCreateParams& params, const char* controlClassName) {
  WNDCLASSA cls;
  HINSTANCE inst = nullptr;
  if (!GetClassInfoA(nullptr, controlClassName, &cls)) {
    inst = MainInstance();
    if (!GetClassInfoA(inst, controlClassName, &cls)) return;
  }
  DWORD keep = params.WindowClass.style & (CS_HREDRAW | CS_VREDRAW);
  params.WindowClass = cls;
  params.WindowClass.hInstance = MainInstance();
  params.WindowClass.style = (cls.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS)) | keep;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (!params.WndParent && (params.Style & WS_CHILD))
    throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
  // The class's own procedure is saved before InitWndProc replaces it; DefaultHandler calls it, so
  // a subclassed system control keeps its behaviour.
  DefWndProc = params.WindowClass.lpfnWndProc;
  WNDCLASSA temp;
  bool registered = GetClassInfoA(params.WindowClass.hInstance, params.WinClassName, &temp);
  // A class already registered with a different procedure is registered again, so creation always
  // passes through InitWndProc.
  if (!registered || temp.lpfnWndProc != &InitWndProc) {
    if (registered) UnregisterClassA(params.WinClassName, params.WindowClass.hInstance);
    params.WindowClass.lpfnWndProc = &InitWndProc;
    params.WindowClass.lpszClassName = params.WinClassName;
    if (!RegisterClassA(&params.WindowClass)) RaiseLastOSError();
  }
  // Set only around creation and cleared on failure, so the next window made on this thread is not
  // bound to this control.
  creationControl = this;
  try {
    CreateWindowHandle(params);
  } catch (...) {
    creationControl = nullptr;
    throw;
  }
  creationControl = nullptr;
  // A failed CreateWindowEx leaves handle_ null and raises the OS error.
  if (!handle_) RaiseLastOSError();
  if ((GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) && GetWindowLongA(handle_, GWL_ID) == 0)
    SetWindowLongPtrA(handle_, GWLP_ID, reinterpret_cast<LONG_PTR>(handle_));
  TextField().clear();  // the window holds the text now
  UpdateBounds();
  SendFontToWindow();
  // Autosize runs after the font is sent, since the size may depend on it.
  if (AutoSize()) AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  handle_ = CreateWindowExA(p.ExStyle, p.WinClassName, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                            p.WndParent, nullptr, p.WindowClass.hInstance, p.Param);
}

void TWinControl::SendFontToWindow() {
  // The last argument asks the window to redraw with the new font.
  if (handle_) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
}

void TWinControl::DestroyWnd() {
  // The text is saved before destruction so a later window can take it back as its caption.
  TextField() = GetText();
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  // csDestroyingHandle tells WMDestroy and WMNCDestroy that the text is already saved. An error is
  // raised only if the window still exists afterwards.
  controlState_.Include(csDestroyingHandle);
  HWND h = handle_;
  BOOL ok = DestroyWindow(h);
  controlState_.Exclude(csDestroyingHandle);
  handle_ = nullptr;
  if (!ok && IsWindow(h)) RaiseLastOSError();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // Children are destroyed first, each saving its own text.
  for (TWinControl* w : winControls_) w->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  // Sent as a message so subclasses can intercept it; the new window appears through
  // UpdateControlState once the control is showing.
  if (handle_) Perform(CM_RECREATEWND);
}

void TWinControl::SetParentWindow(HWND h) {
  // Only parentless controls can be hosted in a foreign window; the old window is dropped so the
  // next one is created under h.
  if (h == parentWindow_ || parent_) return;
  if (handle_ && h) SetParent(nullptr);
  DestroyHandle();
  parentWindow_ = h;
  UpdateControlState();
}

// Entry point from the thunk: exceptions are handled here instead of crossing the OS callback.
void TWinControl::MainWndProc(TMessage& m) {
  try {
    WindowProc(m);
  } catch (...) {
    HandleCallbackException();
  }
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      // The form may refuse the focus, and the message is then dropped.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      // Losing focus is ignored while a focus change is in progress.
      if (controlState_.Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST:
      TControl::WndProc(m);
      // A transparent hit becomes a client hit when a graphic child lies under the point, so that
      // child still gets the mouse.
      if (m.Result == HTTRANSPARENT &&
          ControlAtPos(ScreenToClient(POINT{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))}),
                       false))
        m.Result = HTCLIENT;
      return;
    default:
      if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
        // A graphic child's events may free this control with it.
        const TFreeWatch watch(*this);
        if (IsControlMouseMsg(m)) {
          // After a child handled the message, the window's default processing runs only if the
          // child left Result at 0 and this control still exists.
          if (!watch.Gone() && m.Result == 0 && handle_) m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
          return;
        }
      }
  }
  TControl::WndProc(m);
}

// The target is captureControl when this window holds capture and that child belongs here;
// otherwise it is the topmost enabled graphic child at the point. The point is made
// child-relative: (50,30) over a child at (40,10) arrives as (10,20).
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* c = nullptr;
  POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  if (handle_ && GetCapture() == handle_) {
    // Capture held with no graphic child recorded: the window handles the message itself.
    if (captureControl && captureControl->Parent() == this) c = captureControl;
  } else c = ControlAtPos(p, false);
  if (!c) return false;
  POINT q{p.x - c->Left(), p.y - c->Top()};
  m.Result = c->Perform(m.Msg, m.WParam, MAKELPARAM(q.x, q.y));
  return true;
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: return WMPaint(m);
    case WM_COMMAND: return WMCommand(m);
    case WM_NOTIFY: return WMNotify(m);
    case WM_DRAWITEM: return WMDrawItem(m);
    case WM_MEASUREITEM: return WMMeasureItem(m);
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_HSCROLL:
    // Messages the system sends to the parent about a child are reflected to that child; its
    // window comes from the item struct or from lParam.
    case WM_VSCROLL: {
      HWND child = nullptr;
      if (m.Msg == WM_DELETEITEM) child = reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam)->hwndItem;
      else if (m.Msg == WM_COMPAREITEM) child = reinterpret_cast<COMPAREITEMSTRUCT*>(m.LParam)->hwndItem;
      else child = reinterpret_cast<HWND>(m.LParam);
      if (!child || !DoControlMsg(child, m)) TControl::Dispatch(m);
      return;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return WMCtlColor(m);
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: return CNCtlColor(m);
    case WM_SETCURSOR: return WMSetCursor(m);
    case WM_SIZE: return WMSize(m);
    case WM_MOVE: return WMMove(m);
    case WM_WINDOWPOSCHANGED: return WMWindowPosChanged(m);
    case WM_DESTROY: return WMDestroy(m);
    case WM_NCDESTROY: return WMNCDestroy(m);
    case WM_ERASEBKGND: return WMEraseBkgnd(m);
    case WM_SETFOCUS: return WMSetFocus(m);
    case WM_KILLFOCUS: return WMKillFocus(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // DoKey returns true when the key was consumed, and then no further handling runs.
      if (!DoKey(m, true)) TControl::Dispatch(m);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKey(m, false)) TControl::Dispatch(m);
      return;
    case WM_CHAR: return WMChar(m);
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: return CNKeyDown(m);
    case CN_CHAR: return CNChar(m);
    case CN_SYSCHAR: return WMSysChar(m);
    case CM_SHOWINGCHANGED: return CMShowingChanged(m);
    case CM_VISIBLECHANGED: return CMVisibleChanged(m);
    case CM_ENABLEDCHANGED: return CMEnabledChanged(m);
    case CM_COLORCHANGED: return CMColorChanged(m);
    case CM_FONTCHANGED:
      SendFontToWindow();
      NotifyControls(CM_PARENTFONTCHANGED);
      TControl::Dispatch(m);
      return;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
    case CM_DIALOGCHAR: return CMDialogChar(m);
    case CM_DIALOGKEY: return CMDialogKey(m);
    case CM_FOCUSCHANGED: return CMFocusChanged(m);
    case CM_DOCKCLIENT: return CMDockClient(m);
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case CM_RECREATEWND: {
      // Focus is restored after re-creation only if the window came back.
      bool wasFocused = Focused();
      DestroyHandle();
      UpdateControlState();
      if (wasFocused && handle_) ::SetFocus(handle_);
      return;
    }
    default: TControl::Dispatch(m);
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Without a window, text requests are served from the field.
  if (!handle_) return TControl::DefaultHandler(m);
  // The parent is asked first and may claim a context menu.
  if (m.Msg == WM_CONTEXTMENU && parent_) {
    m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
    if (m.Result) return;
  }
  m.Result = CallWindowProcA(DefWndProc ? DefWndProc : DefWindowProcA, handle_, m.Msg, m.WParam, m.LParam);
}

// Reflects to another library control as m.Msg + CN_BASE; returns false for unknown windows and
// for itself, which avoids a loop.
bool TWinControl::DoControlMsg(HWND control, TMessage& m) {
  TWinControl* c = FindControl(control);
  if (!c || c == this) return false;
  m.Result = c->Perform(m.Msg + CN_BASE, m.WParam, m.LParam);
  return true;
}

void TWinControl::WMCommand(TMessage& m) {
  if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) TControl::Dispatch(m);
}

void TWinControl::WMNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  if (!hdr || !DoControlMsg(hdr->hwndFrom, m)) TControl::Dispatch(m);
}

void TWinControl::WMDrawItem(TMessage& m) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // Menu items have no control window and are not reflected.
  if (dis->CtlType == ODT_MENU || !DoControlMsg(dis->hwndItem, m)) TControl::Dispatch(m);
}

void TWinControl::WMMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  // The struct carries only a control id, resolved through GetDlgItem using the id InitWndProc or
  // CreateWnd assigned.
  if (mis->CtlType == ODT_MENU || !handle_) return TControl::Dispatch(m);
  HWND child = GetDlgItem(handle_, static_cast<int>(mis->CtlID));
  if (!child || !DoControlMsg(child, m)) TControl::Dispatch(m);
}

void TWinControl::WMCtlColor(TMessage& m) {
  if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) TControl::Dispatch(m);
}

// Answers a reflected color request with the font color, the brush color and the brush handle.
void TWinControl::CNCtlColor(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkColor(dc, ColorToRGB(brush_->Color()));
  m.Result = reinterpret_cast<LRESULT>(brush_->Handle());
}

void TWinControl::WMSetCursor(TMessage& m) {
  // Only the client area of this window is handled. The screen cursor overrides everything;
  // otherwise the graphic child's cursor is used, then this control's. If all are crDefault,
  // default handling applies.
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && static_cast<short>(LOWORD(m.LParam)) == HTCLIENT) {
    TCursor cur = Screen ? Screen->Cursor() : crDefault;
    if (cur == crDefault) {
      if (TControl* c = ControlAtPos(ScreenToClient(MouseCursorPos()), false)) cur = c->Cursor();
      if (cur == crDefault) cur = Cursor();
    }
    if (cur != crDefault) {
      ::SetCursor(CursorHandle(cur));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::UpdateBounds() {
  if (!handle_) return;
  RECT r;
  // A minimized window's restore rectangle is used, not its icon rectangle.
  if (IsIconic(handle_)) {
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(handle_, &wp);
    r = wp.rcNormalPosition;
  } else GetWindowRect(handle_, &r);
  if (GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) {
    // A child's screen rectangle is mapped into the parent's client coordinates; the rectangle
    // counts as two points.
    if (HWND p = GetParent(handle_)) MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 2);
  }
  UpdateBoundsRect(r);
}

void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
  RECT cr = ClientRect();
  if (cr.right != lastClientWidth_ || cr.bottom != lastClientHeight_) {
    int ow = lastClientWidth_, oh = lastClientHeight_;
    lastClientWidth_ = cr.right;
    lastClientHeight_ = cr.bottom;
    // A negative last width marks the first size, when children are not re-anchored; a copy is
    // iterated so handlers changing the list cannot break the loop.
    if (ow >= 0)
      for (TControl* c : std::vector<TControl*>(controls_)) c->AnchorToParent(ow, oh);
  }
  Realign();
  if (!IsLoading()) Resize();
}

void TWinControl::WMMove(TMessage& m) {
  DefaultHandler(m);
  UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  DefaultHandler(m);
  UpdateBounds();
}

void TWinControl::WMDestroy(TMessage& m) {
  // Destroyed from outside (a foreign parent closing): keep the text,
  // so the caption stays readable without a window.
  if (!controlState_.Contains(csDestroyingHandle)) TextField() = GetText();
  destroyed_ = true;
  DefaultHandler(m);
}

void TWinControl::WMNCDestroy(TMessage& m) {
  HWND h = handle_;
  // A window whose foreign parent went with its process gets no
  // WM_DESTROY: the text is kept here then.
  if (!destroyed_ && !controlState_.Contains(csDestroyingHandle)) TextField() = GetText();
  destroyed_ = false;
  DefaultHandler(m);
  // Properties are removed so a reused handle does not map back to this object.
  if (h) {
    RemovePropA(h, MAKEINTATOM(controlAtom));
    RemovePropA(h, MAKEINTATOM(windowAtom));
  }
  handle_ = nullptr;
  // showing_ is cleared so UpdateShowing will create and show a window again.
  showing_ = false;
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // With an active theme, the parent's themed background shows through instead of a flat fill.
  if (ParentBackground() && parent_ && IsThemeActive()) {
    DrawThemeParentBackground(handle_, dc, nullptr);
    m.Result = 1;
    return;
  }
  RECT r = ClientRect();
  FillRect(dc, &r, brush_->Handle());
  m.Result = 1;
}

void TWinControl::WMSetFocus(TMessage& m) {
  DefaultHandler(m);
  // The form is told which control took the focus.
  if (auto* form = GetParentForm(this)) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
}

void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMPaint(TMessage& m) {
  // A plain window without graphic children and without custom painting paints through its default
  // procedure.
  if (!controlState_.Contains(csCustomPaint) && controls_.empty()) return DefaultHandler(m);
  PaintHandler(m);
}

void TWinControl::PaintHandler(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps;
  // The DC comes from WParam (PaintTo, PaintControls) or from BeginPaint, and EndPaint is called
  // only in the latter case.
  if (!dc) dc = BeginPaint(handle_, &ps);
  int saved = SaveDC(dc);
  int clip = SIMPLEREGION;
  // Opaque graphic children are cut out of the clip so the window does not paint beneath them;
  // once nothing is left, its own painting is skipped.
  for (TControl* c : controls_)
    if (!Is<TWinControl>(c) && c->Visible() && c->ControlStyle().Contains(csOpaque)) {
      clip = ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
      if (clip == NULLREGION) break;
    }
  if (clip != NULLREGION) PaintWindow(dc);
  RestoreDC(dc, saved);
  // Children are painted after the clip is restored, over the window's content.
  PaintControls(dc, nullptr);
  if (!m.WParam) EndPaint(handle_, &ps);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m = MakeMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  DefaultHandler(m);
}

// Starts at first, or at the beginning when it is null. Each child gets its origin moved to its
// corner and is clipped to its size: a 30x20 child at (40,10) draws from its own (0,0) into that
// area only.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = first ? std::find(controls_.begin(), controls_.end(), first) : controls_.begin();
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    if (Is<TWinControl>(c) || !c->Visible()) continue;
    RECT r = c->BoundsRect();
    if (!RectVisible(dc, &r)) continue;
    int saved = SaveDC(dc);
    POINT org;
    OffsetWindowOrgEx(dc, -c->Left(), -c->Top(), &org);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  int saved = SaveDC(dc);
  POINT org;
  // The origin is shifted so the control paints at (x,y) of the target DC.
  OffsetWindowOrgEx(dc, -x, -y, &org);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  RestoreDC(dc, saved);
}

void TWinControl::InvalidateRectOf(TControl* c) {
  // Nothing to do without a window or for a hidden child.
  if (!handle_ || !c->Visible()) return;
  RECT r = c->BoundsRect();
  InvalidateRect(handle_, &r, !c->ControlStyle().Contains(csOpaque));
}

void TWinControl::Repaint() {
  if (!handle_) return;
  InvalidateRect(handle_, nullptr, TRUE);
  Update();
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::InsertControl(TControl* c) {
  // The child is checked before joining, and parent_ is set before UpdateControlState so the
  // parent chain resolves.
  c->ValidateContainer(this);
  controls_.push_back(c);
  c->parent_ = this;
  if (auto* w = Cast<TWinControl>(c)) {
    winControls_.push_back(w);
    w->UpdateControlState();
  } else if (handle_) InvalidateRectOf(c);
  // Inherited values are pulled only when neither side is reading; Loaded does it otherwise.
  if (!IsReading() && !c->IsReading()) {
    c->Perform(CM_PARENTCOLORCHANGED);
    c->Perform(CM_PARENTFONTCHANGED);
    c->Perform(CM_PARENTSHOWHINTCHANGED);
  }
  AlignControls(c);
  // A WParam-carried child with 1 announces an insertion, and 0 a removal at RemoveControl.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
}

void TWinControl::RemoveControl(TControl* c) {
  // Notified while the child is still in the lists; a windowed child loses focus and its window,
  // saving its text.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
  if (auto* w = Cast<TWinControl>(c)) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(w, true);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
  } else if (handle_) InvalidateRectOf(c);
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  c->parent_ = nullptr;
  Realign();
}

bool TWinControl::ContainsControl(const TControl* c) const {
  while (c && c != this) c = c->Parent();
  return c == this;
}

TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls) {
  // Searches from the end, so the topmost child wins; the child must also answer CM_HITTEST with
  // nonzero.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && Is<TWinControl>(c)) continue;
    if (!c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
    RECT r = c->BoundsRect();
    if (!PtInRect(&r, p)) continue;
    if (c->Perform(CM_HITTEST, 0, MAKELPARAM(p.x - c->Left(), p.y - c->Top())) != 0) return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& m) {
  // Stops at the first child that sets a nonzero Result; a copy is iterated in case a handler
  // changes the list.
  for (TControl* c : std::vector<TControl*>(controls_)) {
    c->WindowProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m = MakeMessage(msg, 0, 0);
  Broadcast(m);
}

void TWinControl::EnableAlign() {
  // Counts down a nested disable, realigning at zero only if a layout was deferred meanwhile.
  if (alignLevel_ > 0 && --alignLevel_ == 0 && controlState_.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AdjustClientRect(RECT& r) { InflateRect(&r, -borderWidth_, -borderWidth_); }

void TWinControl::AlignControls(TControl*, RECT* remaining) {
  // While disabled, loading or destroying, the need is remembered in csAlignmentNeeded.
  if (alignLevel_ != 0 || IsLoading() || IsDestroying()) {
    controlState_.Include(csAlignmentNeeded);
    return;
  }
  controlState_.Exclude(csAlignmentNeeded);
  ++alignLevel_;
  RECT rect = ClientRect();
  AdjustClientRect(rect);
  // Hidden containers that are shown one at a time (tab sheets) are laid
  // out too, so that their size is known before they show.
  const auto laidOut = [](TControl* c) {
    const TControlStyle style = c->ControlStyle();
    return c->Visible() || (style.Contains(csAcceptsControls) && style.Contains(csNoDesignVisible));
  };
  // Each pass takes space from the remaining rectangle. In a 400x300 client with a 40-high top
  // control and a 100-wide left control, a client-aligned control gets (100,40) sized 300x260.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == a && laidOut(c)) list.push_back(c);
    // Keeps the visual order: top controls by Top, bottom ones by descending bottom edge so the
    // lowest is placed first; ties keep list order.
    auto key = [a](TControl* c) {
      switch (a) {
        case alTop: return c->Top();
        case alBottom: return -(c->Top() + c->Height());
        case alLeft: return c->Left();
        case alRight: return -(c->Left() + c->Width());
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](TControl* x, TControl* y) { return key(x) < key(y); });
    for (TControl* c : list) {
      int w = rect.right - rect.left, h = rect.bottom - rect.top;
      switch (a) {
        case alTop:
          c->SetBounds(rect.left, rect.top, w, c->Height());
          rect.top += c->Height();
          break;
        case alBottom:
          c->SetBounds(rect.left, rect.bottom - c->Height(), w, c->Height());
          rect.bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(rect.left, rect.top, c->Width(), h);
          rect.left += c->Width();
          break;
        case alRight:
          c->SetBounds(rect.right - c->Width(), rect.top, c->Width(), h);
          rect.right -= c->Width();
          break;
        // The client fill is clamped to zero when nothing is left.
        default: c->SetBounds(rect.left, rect.top, std::max(w, 0), std::max(h, 0));
      }
    }
  }
  --alignLevel_;
  if (remaining) *remaining = rect;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // A live, non-minimized window moves through SetWindowPos; WM_SIZE and the move handlers then
  // update the fields and anchor the children.
  if (handle_ && !IsIconic(handle_)) {
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Otherwise the fields change directly and children are anchored using the previous client
    // size.
    int ow = ClientWidth(), oh = ClientHeight();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (!IsLoading()) {
      for (TControl* c : std::vector<TControl*>(controls_)) c->AnchorToParent(ow, oh);
      Realign();
    }
  }
  UpdateAnchorRules();
  RequestAlign();
}

RECT TWinControl::GetClientRect() {
  if (!handle_) return TControl::GetClientRect();
  RECT r;
  ::GetClientRect(handle_, &r);
  return r;
}

POINT TWinControl::GetClientOrigin() {
  POINT p{0, 0};
  ::ClientToScreen(Handle(), &p);
  return p;
}

void TWinControl::SetZOrder(bool topMost) {
  if (parent_) {
    // For windowed controls the tab order list shares the z-order, so both lists move.
    auto& tab = parent_->winControls_;
    auto it = std::find(tab.begin(), tab.end(), this);
    if (it != tab.end()) {
      tab.erase(it);
      if (topMost) tab.push_back(this);
      else tab.insert(tab.begin(), this);
    }
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (topMost) list.push_back(this);
    else list.insert(list.begin(), this);
  }
  if (handle_) SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::FontChanged(TObject* sender) { TControl::FontChanged(sender); }

void TWinControl::SetParentBackground(bool v) {
  if (v) controlStyle_.Include(csParentBackground);
  else controlStyle_.Exclude(csParentBackground);
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::SetBorderWidth(int v) {
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Realign();
}

void TWinControl::UpdateShowing() {
  // A window is created once the control should show; children are updated before this window
  // changes state. On an exception, showing_ is rolled back.
  bool show = Visible() && !controlState_.Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    for (TWinControl* w : std::vector<TWinControl*>(winControls_)) w->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::UpdateControlState() {
  TControl* c = this;
  // Stops if any ancestor is not showing; the root must be a form or be hosted in a foreign
  // window.
  while (c->Parent()) {
    c = c->Parent();
    if (!c->Showing()) return;
  }
  auto* top = static_cast<TWinControl*>(c);
  if (Is<TCustomForm>(top) || top->parentWindow_) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  // Shows or hides in place, without moving, resizing or activating.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage&) {
  if (!Visible() && parent_)
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  if (!IsReading()) UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage&) {
  if (!Enabled() && parent_)
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  if (handle_) EnableWindow(handle_, Enabled());
}

void TWinControl::CMColorChanged(TMessage& m) {
  brush_->SetColor(Color());
  NotifyControls(CM_PARENTCOLORCHANGED);
  TControl::Dispatch(m);
}

void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMFocusChanged(TMessage& m) { Broadcast(m); }

bool TWinControl::CanFocus() const {
  const TControl* c = this;
  const TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
  if (!form) return Visible() && Enabled();
  // Every control from this one up to, but not including, the form must be visible and enabled.
  while (c && c != form) {
    if (!c->Visible() || !c->Enabled()) return false;
    c = c->Parent();
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) form->FocusControl(this);
  else if (parentWindow_) ::SetFocus(Handle());
  else throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
}

int TWinControl::TabOrder() const {
  // The position among the parent's windowed children; -1 without a parent.
  if (!parent_) return -1;
  auto& tab = parent_->winControls_;
  auto it = std::find(tab.begin(), tab.end(), this);
  return it == tab.end() ? -1 : static_cast<int>(it - tab.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) return;
  auto& tab = parent_->winControls_;
  auto it = std::find(tab.begin(), tab.end(), this);
  if (it == tab.end()) return;
  tab.erase(it);
  // Clamped after removal: with four other siblings, 10 becomes 4, which is last.
  v = std::clamp(v, 0, static_cast<int>(tab.size()));
  tab.insert(tab.begin() + v, this);
}

void TWinControl::SetTabStop(bool v) {
  if (v == tabStop_) return;
  tabStop_ = v;
  if (handle_) {
    LONG s = GetWindowLongA(handle_, GWL_STYLE);
    SetWindowLongA(handle_, GWL_STYLE, v ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP));
  }
}

// Depth-first, each parent before its children.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* w : winControls_) {
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  auto n = static_cast<int>(list.size());
  auto at = std::find(list.begin(), list.end(), cur);
  // An unknown cur starts at the end going forward (or at 0 going back), so the first step lands
  // on index 0 (or n-1). The walk wraps and stops after n steps or when it reaches cur again.
  int start = at == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(at - list.begin());
  int i = start;
  for (int k = 0; k < n; ++k) {
    i = goForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* w = list[i];
    if (w == cur) break;
    if ((!checkTabStop || w->TabStop()) && (!checkParent || w->Parent() == this) && w->CanFocus()) return w;
  }
  return nullptr;
}

void TWinControl::SelectFirst() {
  if (TWinControl* w = FindNextControl(nullptr, true, true, false)) w->SetFocus();
}

void TWinControl::SelectNext(TWinControl* cur, bool goForward, bool checkTabStop) {
  // Parent is checked only when tab stops are not.
  if (TWinControl* w = FindNextControl(cur, goForward, checkTabStop, !checkTabStop)) w->SetFocus();
}

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKey(TMessage& m, bool down) {
  TCustomForm* form = GetParentForm(this);
  // A form with key preview sees the key first and can consume it.
  if (form && form != this && form->KeyPreview() && form->DoKey(m, down)) return true;
  if (controlStyle_.Contains(csNoStdEvents)) return false;
  Word key = static_cast<Word>(m.WParam);
  if (down) KeyDown(key, KeyDataToShiftState(m.LParam));
  else KeyUp(key, KeyDataToShiftState(m.LParam));
  // The handler may change or zero the key; the low word is rewritten with it, and zero means
  // consumed.
  m.WParam = (m.WParam & ~WPARAM(0xFFFF)) | key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (controlStyle_.Contains(csNoStdEvents)) return false;
  // Only the character's low word is the 8-bit key; the upper half stays.
  char ch = static_cast<char>(m.WParam & 0xFF);
  KeyPress(ch);
  m.WParam = (m.WParam & ~WPARAM(0xFFFF)) | static_cast<unsigned char>(ch);
  return ch == 0;
}

void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}

// An Alt+character goes to the form as a dialog character; Result 1 tells the caller the form used
// it.
void TWinControl::WMSysChar(TMessage& m) {
  m.Result = 0;
  if (TCustomForm* form = GetParentForm(this))
    if (form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
}

void TWinControl::CNKeyDown(TMessage& m) {
  // Result 1 means the form consumed the key. A navigation key the control does not want, through
  // CM_WANTSPECIALKEY or its dialog code, is offered to the form; a Tab in a control lacking
  // DLGC_WANTTAB goes there.
  m.Result = 1;
  WPARAM key = m.WParam & 0xFFFF;
  LRESULT mask = 0;
  switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
  }
  if (mask && Perform(CM_WANTSPECIALKEY, key) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0)
    if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0) return;
  m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 1;
  // A character the control does not ask for is offered to the form first.
  if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0)
    if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) return;
  m.Result = 0;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::ShowControl(TControl*) { Show(); }

TClass TWinControl::GetActionLinkClass() const { return TWinControlActionLink::StaticClass(); }

// ---- TGraphicControl, TCustomControl, TControlCanvas ----

namespace {
// Paints on a canvas bound to a device context for the duration.
template <class F> void PaintOn(TCanvas* canvas, HDC dc, F paint) {
  // The canvas is unbound and unlocked on both the normal and the exception path.
  canvas->Lock();
  canvas->SetHandle(dc);
  try {
    paint();
  } catch (...) {
    canvas->SetHandle(nullptr);
    canvas->Unlock();
    throw;
  }
  canvas->SetHandle(nullptr);
  canvas->Unlock();
}
}  // namespace

IMPLEMENT_CLASS(TGraphicControl)

void TGraphicControl::Create(TComponent* owner) {
  TControl::Create(owner);
  canvas_ = New<TControlCanvas>();
  static_cast<TControlCanvas*>(canvas_)->SetControl(this);
}

void TGraphicControl::Destroy() {
  // The graphic control also drops capture routing itself before base destruction.
  if (captureControl == this) captureControl = nullptr;
  FreeAndNil(canvas_);
  TControl::Destroy();
}

void TGraphicControl::Dispatch(TMessage& m) {
  // Paints only with a supplied DC, as PaintControls sends; other paint messages go to the base.
  if (m.Msg == WM_PAINT && m.WParam) {
    PaintOn(canvas_, reinterpret_cast<HDC>(m.WParam), [this] { Paint(); });
    return;
  }
  TControl::Dispatch(m);
}

IMPLEMENT_CLASS(TCustomControl)

void TCustomControl::Create(TComponent* owner) {
  TWinControl::Create(owner);
  canvas_ = New<TControlCanvas>();
  static_cast<TControlCanvas*>(canvas_)->SetControl(this);
}

void TCustomControl::Destroy() {
  FreeAndNil(canvas_);
  TWinControl::Destroy();
}

void TCustomControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // csCustomPaint makes WMPaint use PaintHandler even with no children, and it is cleared on
    // every exit.
    controlState_.Include(csCustomPaint);
    try {
      TWinControl::Dispatch(m);
    } catch (...) {
      controlState_.Exclude(csCustomPaint);
      throw;
    }
    controlState_.Exclude(csCustomPaint);
    return;
  }
  TWinControl::Dispatch(m);
}

void TCustomControl::PaintWindow(HDC dc) {
  // Paints through the canvas instead of the window's default procedure.
  PaintOn(canvas_, dc, [this] { Paint(); });
}

IMPLEMENT_CLASS(TControlCanvas)

void TControlCanvas::Destroy() {
  FreeHandle();
  TCanvas::Destroy();
}

void TControlCanvas::SetControl(TControl* c) {
  if (control_ == c) return;
  // The DC from the old control's window is released before rebinding.
  FreeHandle();
  control_ = c;
}

void TControlCanvas::FreeHandle() {
  if (!dc_) return;
  // The canvas lets go of the DC before it is returned to the system.
  SetHandle(nullptr);
  ReleaseDC(wnd_, dc_);
  dc_ = nullptr;
  wnd_ = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!control_) return;
  // A windowed control uses its own window's DC. A graphic control uses the parent's DC with
  // origin and clip moved onto its area. Without a control or parent, dc_ stays null and this
  // throws.
  if (auto* w = Cast<TWinControl>(control_)) {
    wnd_ = w->Handle();
    dc_ = GetDCEx(wnd_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  } else if (control_->Parent()) {
    wnd_ = control_->Parent()->Handle();
    dc_ = GetDCEx(wnd_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    SetWindowOrgEx(dc_, -control_->Left(), -control_->Top(), nullptr);
    IntersectClipRect(dc_, 0, 0, control_->Width(), control_->Height());
  }
  if (!dc_) throw EOutOfResources("Out of system resources");
  SetHandle(dc_);
}

// ---- unit start-up ----

void InitializeControls() {
  // Global atom names are shared system-wide, so they include the module instance, thread and
  // process to stay distinct.
  controlAtomString = Format("ControlOfs%.8X%.8X", {reinterpret_cast<std::uintptr_t>(MainInstance()), GetCurrentThreadId()});
  windowAtomString = Format("LibWindow%.8X", {GetCurrentProcessId()});
  controlAtom = GlobalAddAtomA(controlAtomString.c_str());
  windowAtom = GlobalAddAtomA(windowAtomString.c_str());
  // Fails if either atom could not be added.
  if (!controlAtom || !windowAtom) RaiseLastOSError();
  RegisterClasses({TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
                   TCustomControl::StaticClass()});
}

void FinalizeControls() {
  if (controlAtom) GlobalDeleteAtom(controlAtom);
  if (windowAtom) GlobalDeleteAtom(windowAtom);
  // Reset to 0 so a repeated call is a no-op and the accessors report no atom.
  controlAtom = windowAtom = 0;
}
