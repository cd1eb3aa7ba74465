/*
 * Paints skinned tab strips and page frames for several kinds of tabbed control. TSkinTab draws a
 * tab control's tabs into a work bitmap laid out as if the tabs were on top, turns that bitmap for
 * left or right tabs, and copies it into the strip beside the page. It then nine-grids the pane
 * picture over the page frame. TSkinTabBtn paints its tabs with the skin's button picture.
 * TSkinTab31 lays out a tab set from its published properties, and TSkinAdvPage hands stretched
 * tab pictures to another control's bitmap properties. Pictures are copied and turned at attach
 * and again on each skin change, and TSkinTab rebuilds its close boxes at every paint, ready for
 * the next click.
 */
#include "SkinTabs.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "AnsiToWide.h"
#include "ComCtrls.h"
#include "ImgList.h"
#include "SkinDraw.h"
#include "SkinTrackBars.h"

IMPLEMENT_CLASS(TSkinTabBase)
IMPLEMENT_CLASS(TSkinTab)
IMPLEMENT_CLASS(TSkinTabBtn)
IMPLEMENT_CLASS(TSkinTab31)
IMPLEMENT_CLASS(TSkinAdvPage)

namespace {

// A 24-bit bitmap of the size.
void PrepareWork(TBitmap* work, int width, int height) {
  work->SetPixelFormat(pf24bit);
  // Negative extents become zero, so a strip whose edges cross gives an empty bitmap.
  work->SetSize(std::max(width, 0), std::max(height, 0));
}

// A copy of a system image list, for the text painter that takes the library's.
TOwn<TCustomImageList> ImageListCopy(HIMAGELIST list) {
  // A window without an image list yields an empty owner, and its tabs are drawn without images.
  if (!list) return {};
  TOwn<TCustomImageList> copy = Make<TCustomImageList>(nullptr);
  // ImageList_Duplicate makes a separate list, so the tab control's own list is never handed to
  // the wrapper.
  copy->SetHandle(ImageList_Duplicate(list));
  return copy;
}

TOwn<TCustomImageList> TabImages(HWND window) {
  return ImageListCopy(reinterpret_cast<HIMAGELIST>(SendMessageA(window, TCM_GETIMAGELIST, 0, 0)));
}

// The text and image index of a tab of the window; the tab's own text
// buffer is 80 characters.
WideString ReadTabText(HWND window, bool unicode, int index, int& imageIndex) {
  // The image index stays -1, meaning no image, when the item query fails.
  imageIndex = -1;
  if (unicode) {
    wchar_t buffer[80] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = buffer;
    // The limit matches the buffer, so a longer text is cut at 79 characters plus its terminator.
    item.cchTextMax = 80;
    if (!SendMessageW(window, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) return {};
    imageIndex = item.iImage;
    // The pointer is read after the call rather than the buffer itself, and a null pointer gives
    // an empty string.
    return item.pszText ? WideString(item.pszText) : WideString();
  }
  char buffer[80] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = buffer;
  item.cchTextMax = 80;
  if (!SendMessageA(window, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item))) return {};
  imageIndex = item.iImage;
  return item.pszText ? AnsiToWide(item.pszText) : WideString();
}

// The window's font on the canvas (the default GUI font without one).
void TakeWindowFont(TCanvas* canvas, HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  canvas->Font()->SetHandle(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}

// The display area of the tabs' window, grown to the page frame.
TRect PageRect(HWND window, const TRect& rect) {
  TRect page = rect;
  // With FALSE, TCM_ADJUSTRECT shrinks the window rectangle to the display area. For example, a
  // 200x100 control with a display area of (4,26,196,96) gives a page of (0,22,200,100).
  SendMessageA(window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  InflateRect(&page, 4, 4);
  return page;
}

// Nine-grid margins of an image that was flipped or turned like the
// pictures of the tabs' side.
TRect TurnedMargins(const TRect& m, int orientation) {
  // Each case moves an edge's margin to where that edge lands. With margins (2,6,3,4), a vertical
  // flip gives (2,4,3,6), a quarter turn left gives (6,3,4,2), and a quarter turn right gives
  // (4,2,6,3).
  switch (orientation) {
    case kTabsBottom: return Rect(m.left, m.bottom, m.right, m.top);
    case kTabsLeft: return Rect(m.top, m.right, m.bottom, m.left);
    case kTabsRight: return Rect(m.bottom, m.left, m.top, m.right);
    default: return m;
  }
}

}  // namespace

int TabOrientationOfStyle(DWORD style) {
  // TCS_VERTICAL decides first. TCS_RIGHT and TCS_BOTTOM share one bit in commctrl.h, so that bit
  // means right for vertical tabs and bottom otherwise.
  if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? kTabsRight : kTabsLeft;
  return (style & TCS_BOTTOM) ? kTabsBottom : kTabsTop;
}

// ---- shared ----

void TSkinTabBase::Notification(TComponent* component, TOperation operation) {
  TSkinControl::Notification(component, operation);
  // Forgets the up-down skinner when it is freed elsewhere, so nothing touches it afterwards and
  // SkinScroller may make a new one.
  if (operation == opRemove && component == scroller_) scroller_ = nullptr;
}

void TSkinTabBase::SkinScroller(HWND upDown, bool horizontal) {
  // At most one skinner is made, and a null up-down window is ignored.
  if (scroller_ || !upDown) return;
  auto* skinner = New<TSkinUpDown>(Owner());
  skinner->SetHorizontal(horizontal);
  // The skinner belongs to this skinner's owner; FreeNotification makes Notification hear when it
  // goes.
  skinner->FreeNotification(this);
  skinner->AttachToHandle(upDown, skinData_, windowSkinner_, canvas_);
  scroller_ = skinner;
}

// ---- tab controls and page controls with tab-style tabs ----

void TSkinTab::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  // A second attach does nothing. The base call may still leave the skinner unattached, which is
  // checked again below.
  if (attached_) return;
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  if (!attached_) return;
  enabled_ = !(GetWindowLongAuto(window_, GWL_STYLE) & WS_DISABLED);
  const auto* pages = Cast<TPageControl>(control_);
  // Only a page control with the close-box Tag and tabs on top gets close boxes; plain tab
  // controls and other tab positions never do.
  closeBoxMode_ = pages && pages->Tag() == kTabCloseBoxTag && pages->TabPosition() == tpTop;
  FinishAttach();
}

void TSkinTab::AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) {
  TSkinControl::AttachToHandle(window, skinData, windowSkinner, canvas);
  // The handle path records focus and window text itself, since no wrapped control supplies them.
  focused_ = GetFocus() == window;
  enabled_ = IsWindowEnabled(window) != FALSE;
  text_ = GetWindowTextWide(window);
  FinishAttach();
}

void TSkinTab::FinishAttach() {
  // PrepareImages reads the window style, so the window must already exist; FindScroller skins the
  // up-down child on the first attach that finds it.
  PrepareImages();
  FindScroller();
  active_ = true;
  // Decides whether the tab texts are read with TCM_GETITEMW or TCM_GETITEMA.
  unicodeTabs_ = IsWindowUnicode(window_) != FALSE;
}

void TSkinTab::PrepareImages() {
  // The side is read again on each call, so a style change shows after SkinChanged.
  orientation_ = TabOrientationOfStyle(GetWindowLongAuto(window_, GWL_STYLE));
  // The bitmaps are made fresh each time, so a skin without a Tabs element leaves both empty and
  // PaintSkin draws neither strip nor pane.
  tabImage_ = Make<TBitmap>();
  paneImage_ = Make<TBitmap>();
  const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
  if (!tabs) return;
  if (!tabs->Bitmap->Empty()) CopyBitmap(tabs->Bitmap.get(), tabImage_.get());
  const TDataSkinObject* pane = skinData_->SkinTabPane.get();
  // With Style 0 the pane comes from the Tabs element's second bitmap, and with Style 1 from the
  // TabPane element; any other Style leaves the pane empty.
  if (tabs->Style == 0 && !tabs->Bitmap2->Empty()) CopyBitmap(tabs->Bitmap2.get(), paneImage_.get());
  else if (tabs->Style == 1 && HasImage(pane)) CopyBitmap(pane->Bitmap.get(), paneImage_.get());
  for (TBitmap* image : {tabImage_.get(), paneImage_.get()})
    if (!image->Empty()) image->SetPixelFormat(pf24bit);
  // Bottom tabs flip both pictures. Side tabs turn only the pane, because the tab picture is drawn
  // unturned and the finished strip is turned afterwards.
  switch (orientation_) {
    case kTabsBottom:
      if (!tabImage_->Empty()) FlipVertically(tabImage_.get());
      if (!paneImage_->Empty()) FlipVertically(paneImage_.get());
      break;
    case kTabsLeft:
      if (!paneImage_->Empty()) RotateQuarterLeft(paneImage_.get());
      break;
    case kTabsRight:
      if (!paneImage_->Empty()) RotateQuarterRight(paneImage_.get());
      break;
    default: break;
  }
}

// Looks the child up-down up on each call; SkinScroller skins it only the first time it is found.
bool TSkinTab::FindScroller() {
  HWND upDown = FindWindowExA(window_, nullptr, UPDOWN_CLASSA, nullptr);
  if (!upDown) return false;
  SkinScroller(upDown, false);
  return (GetWindowLongA(upDown, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TSkinTab::SkinChanged() {
  // The new pictures first, so the repaint shows them.
  PrepareImages();
  TSkinControl::SkinChanged();
}

bool TSkinTab::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    // The skin paints the whole window, and false keeps the control's own painting from running.
    case WM_PAINT: PaintOnWmPaint(*this, m); return false;
    case WM_LBUTTONDOWN:
      // A click on a close box is swallowed, so the control does not also select that tab.
      if (closeBoxMode_ && HitCloseBox(m)) {
        m.Result = 0;
        return false;
      }
      break;
  }
  return TSkinControl::BeforeMessage(m);
}

bool TSkinTab::HitCloseBox(const TMessage& m) {
  // lParam holds client coordinates, which is the space the close boxes are stored in.
  const POINT p{PointX(m.LParam), PointY(m.LParam)};
  for (std::size_t index = 0; index < closeBoxes_.size(); ++index) {
    if (!PtInRect(&closeBoxes_[index], p)) continue;
    HWND target = windowSkinner_ ? windowSkinner_->Window() : GetAncestor(window_, GA_ROOT);
    // The window's answer may have freed the tabs and this skinner.
    const TFreeWatch watch(*this);
    const LRESULT answer =
        SendMessageA(target, SKM_CLOSETABPAGE, reinterpret_cast<WPARAM>(window_), static_cast<LPARAM>(index));
    // A page is freed only when the window answers 0 and neither this skinner nor the tabs were
    // freed meanwhile. The page is chosen by its TabIndex matching the box's index.
    if (answer == 0 && !watch.Gone())
      if (auto* pages = Cast<TPageControl>(control_))
        for (int i = 0; i < pages->PageCount(); ++i)
          if (pages->Pages(i)->TabIndex() == static_cast<int>(index)) {
            // The boxes belong to the tabs as they were.
            closeBoxes_.clear();
            Free(pages->Pages(i));
            break;
          }
    // A hit is reported whether or not a page was freed, so the click is swallowed either way.
    return true;
  }
  return false;
}

void TSkinTab::PaintSkin(HDC dc, const TRect& rect) {
  enabled_ = IsWindowEnabled(window_) != FALSE;
  TRect page = PageRect(window_, rect);
  // Moves the page's tab-side edge one pixel away from the tabs; the strip is cut at that moved
  // edge.
  switch (orientation_) {
    case kTabsTop: page.top += 1; break;
    case kTabsBottom: page.bottom -= 1; break;
    case kTabsLeft: page.left += 1; break;
    default: page.right -= 1; break;
  }
  const int count = static_cast<int>(SendMessageA(window_, TCM_GETITEMCOUNT, 0, 0));
  // One empty box per tab, filled in by DrawCloseBox. An empty rectangle never passes PtInRect, so
  // tabs without a box cannot be hit. A negative count gives no boxes.
  closeBoxes_.assign(static_cast<std::size_t>(std::max(count, 0)), TRect{});

  if (!tabImage_->Empty()) {
    TRect strip;
    switch (orientation_) {
      case kTabsTop: strip = Rect(rect.left, rect.top, rect.right, page.top); break;
      case kTabsBottom: strip = Rect(rect.left, page.bottom, rect.right, rect.bottom); break;
      case kTabsLeft: strip = Rect(rect.left, rect.top, page.left, rect.bottom); break;
      default: strip = Rect(page.right, rect.top, rect.right, rect.bottom); break;
    }
    DrawStrip(rect, page, strip);
    // The scroller paints itself; the strip is copied around it.
    const int saved = SaveDC(dc);
    if (FindScroller()) {
      RECT own{}, scroller{};
      GetWindowRect(window_, &own);
      GetWindowRect(FindWindowExA(window_, nullptr, UPDOWN_CLASSA, nullptr), &scroller);
      // Both rectangles are in screen coordinates; subtracting the tab control's origin makes the
      // scroller's rectangle relative to the control.
      OffsetRect(&scroller, -own.left, -own.top);
      ExcludeClipRect(dc, scroller.left, scroller.top, scroller.right, scroller.bottom);
    }
    BitBlt(dc, strip.left, strip.top, RectWidth(strip), RectHeight(strip), work_->Canvas()->Handle(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
  }

  if (!paneImage_->Empty()) {
    const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
    const TDataSkinObject* pane = skinData_->SkinTabPane.get();
    // A Tabs Style other than 0, with a TabPane element present, takes that element's margins.
    // Otherwise fixed margins of 4,5,4,4 are used, turned for the side.
    if (tabs && tabs->Style != 0 && pane) {
      DrawSkinPart(dc, page, paneImage_.get(), TurnedMargins(pane->Margins(), orientation_), 1, 1, false, false,
                   false);
    } else {
      try {
        DrawSkinPart(dc, page, paneImage_.get(), TurnedMargins(Rect(4, 5, 4, 4), orientation_), 1, 1, false, false,
                     false);
      } catch (const std::exception&) {
        // A pane picture smaller than its fixed margins leaves the frame unpainted.
      }
    }
  }
  // Only with this subclass option are the control's graphic children painted over the frame.
  if (subclassOption_ == kTabPaintGraphicChildren && control_) control_->PaintControls(dc, nullptr);
}

void TSkinTab::DrawStrip(const TRect& rect, const TRect& page, const TRect& strip) {
  const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
  // Side strips are drawn lying. For example, a 30x200 left strip gives a 200x30 work bitmap,
  // which is rotated at the end.
  const bool turned = orientation_ == kTabsLeft || orientation_ == kTabsRight;
  const int width = turned ? RectHeight(strip) : RectWidth(strip);
  const int height = turned ? RectWidth(strip) : RectHeight(strip);
  PrepareWork(work_.get(), width, height);
  TCanvas* canvas = work_->Canvas();
  FillParentColor(canvas->Handle(), Rect(0, 0, width, height));
  TakeWindowFont(canvas, window_);

  const int count = static_cast<int>(closeBoxes_.size());
  // The focused tab is drawn with frame 2 and the hover colour, every other tab with frame 1.
  const int focusedTab = static_cast<int>(SendMessageA(window_, TCM_GETCURFOCUS, 0, 0));
  const TOwn<TCustomImageList> images = TabImages(window_);
  // Bottom tabs use the flipped picture, so its margins are flipped to match. Side tabs keep both
  // picture and margins unturned.
  const TRect margins = orientation_ == kTabsBottom ? TurnedMargins(tabs->Margins(), kTabsBottom) : tabs->Margins();
  for (int i = 0; i < count; ++i) {
    int imageIndex = -1;
    const WideString text = ReadTabText(window_, unicodeTabs_, i, imageIndex);
    RECT item{};
    // A tab whose rectangle cannot be read is skipped, and its close box stays empty.
    if (!SendMessageA(window_, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item))) continue;
    TRect placed = item;
    switch (orientation_) {
      case kTabsTop: OffsetRect(&placed, 0, 1); break;
      // Moves bottom tabs up into the strip. For example, with a page bottom of 150, a tab at y
      // 150..170 lands at -1..19.
      case kTabsBottom: OffsetRect(&placed, 0, -(page.bottom + 1)); break;
      // Places a left tab so that the quarter turn left brings it back over its item rectangle.
      // For example, a width of 200 and an item of (0,10,30,80) give (120,0,190,30).
      case kTabsLeft: placed = Rect(width - item.bottom, item.left, width - item.top, item.right); break;
      default:
        placed = Rect(item.top - 1, rect.right - item.right, item.bottom - 1, rect.right - item.left);
        break;
    }
    const int frame = i == focusedTab ? 2 : 1;
    DrawSkinPart(canvas->Handle(), placed, tabImage_.get(), margins, frame, tabs->FrameCount, tabs->Trans == 1,
                 tabs->Tile == 1, false);
    // The box is drawn over the tab picture and under the text.
    if (closeBoxMode_) DrawCloseBox(canvas, placed, i, strip);
    canvas->Font()->SetColor(frame == 1 ? tabs->NormalColour2 : tabs->MouseOverColour2);
    DrawItemText(*this, canvas, placed, 1, text, imageIndex, images.get());
  }
  if (orientation_ == kTabsLeft) RotateQuarterLeft(work_.get());
  else if (orientation_ == kTabsRight) RotateQuarterRight(work_.get());
}

void TSkinTab::DrawCloseBox(TCanvas* canvas, const TRect& tab, int index, const TRect& strip) {
  // A 6x6 box 2 pixels inside the tab's top right corner: a tab with right edge 100 and top 0
  // gives (92,2,98,8).
  const TRect box = Rect(tab.right - 8, tab.top + 2, tab.right - 2, tab.top + 8);
  const TPoint outline[] = {Point(box.left, box.top), Point(box.right, box.top), Point(box.right, box.bottom),
                            Point(box.left, box.bottom), Point(box.left, box.top)};
  canvas->Polyline(outline);
  canvas->MoveTo(box.left, box.top);
  canvas->LineTo(box.right, box.bottom);
  canvas->MoveTo(box.right, box.top);
  canvas->LineTo(box.left, box.bottom);
  TRect hit = box;
  // Offsetting by the strip origin puts the box in the control's coordinates. Close boxes exist
  // only for top tabs, so no turning is needed.
  OffsetRect(&hit, strip.left, strip.top);
  closeBoxes_[static_cast<std::size_t>(index)] = hit;
}

// ---- page controls with button-style tabs ----

bool TSkinTabBtn::BeforeMessage(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    PaintOnWmPaint(*this, m);
    return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinTabBtn::PaintSkin(HDC dc, const TRect& rect) {
  // Prefers the wrapped control's enabled state and falls back to the window's.
  enabled_ = control_ ? control_->Enabled() : IsWindowEnabled(window_) != FALSE;
  TRect page = PageRect(window_, rect);
  page.top += 1;
  const TRect strip = Rect(rect.left, rect.top, rect.right, page.top);
  const TDataSkinButton* buttons = skinData_->SkinButtons.get();
  // Without a button picture nothing is drawn at all.
  if (!HasImage(buttons)) return;

  TOwn<TBitmap> work = Make<TBitmap>();
  PrepareWork(work.get(), RectWidth(strip), RectHeight(strip));
  TCanvas* canvas = work->Canvas();
  FillFace(canvas->Handle(), Rect(0, 0, RectWidth(strip), RectHeight(strip)));
  TakeWindowFont(canvas, window_);
  canvas->Font()->SetColor(clBlack);

  const bool unicode = IsWindowUnicode(window_) != FALSE;
  const int count = static_cast<int>(SendMessageA(window_, TCM_GETITEMCOUNT, 0, 0));
  const int focusedTab = static_cast<int>(SendMessageA(window_, TCM_GETCURFOCUS, 0, 0));
  const TOwn<TCustomImageList> images = TabImages(window_);
  for (int i = 0; i < count; ++i) {
    RECT item{};
    if (!SendMessageA(window_, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item))) continue;
    OffsetRect(&item, 0, 1);
    const int frame = i == focusedTab ? 2 : 1;
    // The button picture is taken as five frames, and frame 2 marks the focused tab.
    DrawSkinPart(canvas->Handle(), item, buttons->Bitmap.get(), buttons->Margins(), frame, 5, buttons->Trans == 1,
                 buttons->Tile == 1, false);
    // When the skin has no colour for a state, the colour from the last coloured tab, or black,
    // carries over.
    if (frame == 1 && buttons->HasNormalColour2) canvas->Font()->SetColor(buttons->NormalColour2);
    if (frame == 2 && buttons->HasPressedColour2) canvas->Font()->SetColor(buttons->PressedColour2);
    int imageIndex = -1;
    const WideString text = ReadTabText(window_, unicode, i, imageIndex);
    DrawItemText(*this, canvas, item, 1, text, imageIndex, images.get());
  }
  BitBlt(dc, strip.left, strip.top, RectWidth(strip), RectHeight(strip), canvas->Handle(), 0, 0, SRCCOPY);
}

// ---- tab sets ----

void TSkinTab31::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool, TCanvas* canvas) {
  if (attached_) return;
  // The owner must be a windowed control, and the skinner attaches to that control's handle.
  auto* control = Cast<TWinControl>(Owner());
  if (!control) return;
  control_ = control;
  TSkinControl::AttachToHandle(control->Handle(), skinData, windowSkinner, canvas);
  PrepareImage();
  // A tab set's scroller has horizontal arrows.
  if (TWinControl* scroller = ScrollerControl()) SkinScroller(scroller->Handle(), true);
}

TWinControl* TSkinTab31::ScrollerControl() const {
  if (!control_ || control_->ComponentCount() == 0) return nullptr;
  return Cast<TWinControl>(control_->Components(0));
}

void TSkinTab31::PrepareImage() {
  tabImage_ = Make<TBitmap>();
  const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
  if (!HasImage(tabs)) return;
  CopyBitmap(tabs->Bitmap.get(), tabImage_.get());
  tabImage_->SetPixelFormat(pf24bit);
  // Flipped as for bottom tabs, and PaintSkin pairs it with the bottom-turned margins.
  FlipVertically(tabImage_.get());
}

void TSkinTab31::SkinChanged() {
  PrepareImage();
  TSkinControl::SkinChanged();
}

bool TSkinTab31::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // The tab set paints too; the skin comes again after it.
      PaintOnWmPaint(*this, m);
      return true;
    // The background is never erased, since PaintSkin covers the whole client area.
    case WM_ERASEBKGND: m.Result = 1; return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinTab31::PaintSkin(HDC dc, const TRect& rect) {
  // Cleared first, so a paint that draws nothing leaves no stale tabs behind.
  drawnTabs_.clear();
  const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
  if (!HasImage(tabs) || tabImage_->Empty() || !control_) return;
  const int width = RectWidth(rect), height = RectHeight(rect);
  TOwn<TBitmap> work = Make<TBitmap>();
  PrepareWork(work.get(), width, height);
  TCanvas* canvas = work->Canvas();
  FillFace(canvas->Handle(), Rect(0, 0, width, height));
  if (auto* font = Cast<TFont>(GetObjectPropByName(control_, "Font", TFont::StaticClass()))) canvas->SetFont(font);

  const auto* names = Cast<TStrings>(GetObjectPropByName(control_, "Tabs", TStrings::StaticClass()));
  // Negative margins and first indexes are clamped to zero.
  const int first = std::max(GetOrdPropByName(control_, "FirstIndex"), 0);
  const int available = width - std::max(GetOrdPropByName(control_, "EndMargin"), 0);
  const int selected = GetOrdPropByName(control_, "TabIndex");
  const TWinControl* scroller = ScrollerControl();
  // Pixels kept free at the right: 21 when the scroller is showing, 9 otherwise.
  const int room = scroller && scroller->Visible() ? 21 : 9;
  const bool enabled = control_->Enabled();
  const TRect margins = TurnedMargins(tabs->Margins(), kTabsBottom);
  int x = std::max(GetOrdPropByName(control_, "StartMargin"), 0);
  for (int i = first; names && i < names->Count(); ++i) {
    const WideString text = AnsiToWide(names->Strings(i));
    const int w = canvas->TextWidth(names->Strings(i));
    // A tab that does not fit is skipped, and later tabs are still tried.
    if (x + w + room > available) continue;
    // Each tab is its text width plus 9. For example, text 40 wide at x 5 gives (5,0,54,height),
    // and the next tab starts at 54.
    const TRect tab = Rect(x, 0, x + w + 9, height);
    const int frame = i == selected ? 2 : 1;
    DrawSkinPart(canvas->Handle(), tab, tabImage_.get(), margins, frame, tabs->FrameCount, tabs->Trans == 1,
                 tabs->Tile == 1, false);
    canvas->Font()->SetColor(frame == 1 ? tabs->NormalColour2 : tabs->MouseOverColour2);
    DrawPanelText(*this, canvas, tab, DT_CENTER, enabled, text);
    drawnTabs_.emplace_back(i, tab);
    x += w + 9;
  }
  BitBlt(dc, rect.left, rect.top, width, height, canvas->Handle(), 0, 0, SRCCOPY);
}

// ---- page controls of other libraries ----

void TSkinAdvPage::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  if (attached_) return;
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  // Only this kind hands pictures to its control.
  if (kind_ == kAdvPageBuildTabs) BuildTabImages();
}

void TSkinAdvPage::BuildTabImages() {
  const TDataSkinBorder* tabs = skinData_->SkinTabs.get();
  if (!HasImage(tabs) || !control_) return;
  // Frame 1 goes to the normal background and frame 2 to the active one.
  const char* names[] = {"TabBackGround", "TabBackGroundActive"};
  for (int frame = 1; frame <= 2; ++frame) {
    auto* target = Cast<TBitmap>(GetObjectPropByName(control_, names[frame - 1], TBitmap::StaticClass()));
    if (!target) continue;
    // Each picture is stretched to a fixed 100x21.
    TOwn<TBitmap> picture = StretchSkinBitmap(Rect(0, 0, 100, 21), tabs->Bitmap.get(), tabs->Margins(), frame,
                                              tabs->FrameCount, tabs->Tile == 1, false);
    target->Assign(picture.get());
  }
}

void TSkinAdvPage::SkinChanged() {
  if (kind_ == kAdvPageBuildTabs) BuildTabImages();
  TSkinControl::SkinChanged();
}

void TSkinAdvPage::Detach() {
  TSkinControl::Detach();
  if (!control_) return;
  // Each property gets an empty bitmap, so the control no longer shows skin pictures.
  for (const char* name : {"TabBackGround", "TabBackGroundActive"})
    if (auto* target = Cast<TBitmap>(GetObjectPropByName(control_, name, TBitmap::StaticClass()))) {
      TOwn<TBitmap> empty = Make<TBitmap>();
      target->Assign(empty.get());
    }
}

void TSkinAdvPage::PaintSkin(HDC, const TRect&) {
  // This skinner draws nothing itself; painting only makes sure the up-down scroller is skinned.
  if (!scroller_) SkinScroller(FindWindowExA(window_, nullptr, UPDOWN_CLASSA, nullptr), false);
}
