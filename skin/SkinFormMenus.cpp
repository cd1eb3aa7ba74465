// Menu items drawn by the skin (the window's menus, the owned popup
// menus, the submenus of the skinned menu bar) and the skin's own
// system menu.
#include <algorithm>
#include <utility>

#include "AnsiToWide.h"
#include "SkinDraw.h"
#include "SkinForm.h"
#include "SkinManager.h"
#include "SkinMenu.h"
#include "TypInfo.h"

namespace {

// The system's check-mark bitmap (OBM_CHECK, defined only with OEMRESOURCE).
constexpr WORD kCheckMarkBitmap = 32760;

WideString CaptionOf(TMenuItem* item) {
  const TPropInfo* prop = GetPropInfo(item, "Caption");
  return prop ? GetWideStrProp(item, prop) : AnsiToWide(item->Caption());
}

void ForEachItem(TMenuItem* item, const auto& visit) {
  for (int i = 0; i < item->Count(); ++i) {
    visit(item->Items(i));
    ForEachItem(item->Items(i), visit);
  }
}

}  // namespace

// ---- owner-draw switching ----

void TSkinForm::ItemBound(TMenuItem* item) {
  // ItemBound keeps each item in boundItems_ at most once, so UnbindMenuItems visits each item
  // once and the free notification is registered once per item; the search is linear in the number
  // of bound items.
  if (std::find(boundItems_.begin(), boundItems_.end(), item) != boundItems_.end()) return;
  boundItems_.push_back(item);
  // Told when the item goes: by the item, or by the owner both share.
  item->FreeNotification(this);
}

void TSkinForm::UnbindMenuItems() {
  // UnbindMenuItems rebuilds the same handler values that binding assigned, so the equality tests
  // below recognise handlers that point at this skinner.
  const auto draw = MakeEvent<&TSkinForm::DrawMenuItem>(this);
  const auto measureMenu = MakeEvent<&TSkinForm::MeasureMenuItem>(this);
  const auto measurePopup = MakeEvent<&TSkinForm::MeasurePopupItem>(this);
  // std::exchange empties boundItems_ before the loop runs, so an erase made by Notification
  // during the loop affects the new empty vector, not the one being iterated.
  for (TMenuItem* item : std::exchange(boundItems_, {})) {
    // Handlers the application gave in the meantime stay.
    if (item->OnDrawItem == draw) item->OnDrawItem.Clear();
    // Both measure handlers are checked because main-menu items get MeasureMenuItem and popup
    // items get MeasurePopupItem.
    if (item->OnMeasureItem == measureMenu || item->OnMeasureItem == measurePopup) item->OnMeasureItem.Clear();
    // This drops the free notification registered in ItemBound, so freeing the item later no
    // longer calls back into Notification.
    item->RemoveFreeNotification(this);
  }
}

void TSkinForm::Notification(TComponent* c, TOperation op) {
  // The base class handles its own bookkeeping first. Any removed component is then erased from
  // boundItems_, so UnbindMenuItems never touches a freed item. Erasing a pointer that is not in
  // the list changes nothing.
  TComponent::Notification(c, op);
  if (op == opRemove) std::erase(boundItems_, c);
}

void TSkinForm::SetItemSkinned(TMenuItem* item, bool on) {
  // SetItemSkinned covers the item and all of its descendants. Turning it on overwrites any
  // existing draw and measure handlers. Turning it off clears OnDrawItem only where it is this
  // skinner's, and leaves OnMeasureItem as it is.
  const auto draw = MakeEvent<&TSkinForm::DrawMenuItem>(this);
  const auto measure = MakeEvent<&TSkinForm::MeasureMenuItem>(this);
  auto apply = [&](TMenuItem* i) {
    if (on) {
      i->OnDrawItem = draw;
      i->OnMeasureItem = measure;
      ItemBound(i);
    } else if (i->OnDrawItem == draw) {
      i->OnDrawItem.Clear();
    }
  };
  // ForEachItem skips the item it starts from, so the item itself is handled first.
  apply(item);
  ForEachItem(item, apply);
}

void TSkinForm::SetPopupsOwnerDraw(TComponent* component, bool on) {
  // Forms of the class named here keep their popups as they are, and nothing below runs for them.
  if (form_ && form_->ClassNameIs("TwwRichEditForm")) return;
  const auto draw = MakeEvent<&TSkinForm::DrawMenuItem>(this);
  const auto measure = MakeEvent<&TSkinForm::MeasurePopupItem>(this);
  // Only the components owned directly by component are scanned. An owned form recurses, so popups
  // owned by that form's components are reached too.
  for (int c = 0; c < component->ComponentCount(); ++c) {
    TComponent* owned = component->Components(c);
    if (Is<TCustomForm>(owned)) {
      SetPopupsOwnerDraw(owned, on);
      continue;
    }
    auto* popup = Cast<TPopupMenu>(owned);
    // A popup is skipped when its Tag equals the skin's DisableTag or when the skin does not cover
    // popup menus.
    if (!popup || popup->Tag() == skinData_->DisableTag || !skinData_->SkinControls.Contains(xcPopupMenu)) continue;
    popup->SetOwnerDraw(on);
    ForEachItem(popup->Items(), [&](TMenuItem* item) {
      if (on) {
        item->OnDrawItem = draw;
        // The draw handler is always replaced, but the measure handler is only filled when it is
        // empty, so an application's own measuring stays in effect.
        if (!item->OnMeasureItem) item->OnMeasureItem = measure;
        ItemBound(item);
      } else {
        // Handlers of the application's own stay.
        if (item->OnDrawItem == draw) item->OnDrawItem.Clear();
        if (item->OnMeasureItem == measure) item->OnMeasureItem.Clear();
      }
    });
  }
}

void TSkinForm::SetMainMenusOwnerDraw(TComponent* component, bool on) {
  // Unlike SetPopupsOwnerDraw, this neither recurses into owned forms nor checks any disable tag.
  const auto draw = MakeEvent<&TSkinForm::DrawMenuItem>(this);
  const auto measure = MakeEvent<&TSkinForm::MeasureMenuItem>(this);
  for (int c = 0; c < component->ComponentCount(); ++c) {
    auto* menu = Cast<TMainMenu>(component->Components(c));
    if (!menu) continue;
    menu->SetOwnerDraw(on);
    // The top-level items are the bar's buttons.
    for (int i = 0; i < menu->Items()->Count(); ++i)
      ForEachItem(menu->Items()->Items(i), [&](TMenuItem* item) {
        // An item that already has a draw handler is left alone when turning on. This includes one
        // bound by an earlier call, so repeated calls do not bind it again.
        if (on && !item->OnDrawItem) {
          item->OnDrawItem = draw;
          item->OnMeasureItem = measure;
          ItemBound(item);
        } else if (!on) {
          if (item->OnDrawItem == draw) item->OnDrawItem.Clear();
          if (item->OnMeasureItem == measure) item->OnMeasureItem.Clear();
        }
      });
  }
}

// ---- measuring ----

void TSkinForm::MeasureMenuItem(TObject* sender, TCanvas* canvas, int& width, int& height) {
  auto* item = Cast<TMenuItem>(sender);
  if (!item) return;
  // The standard measuring, without calling this handler again.
  const TMenuMeasureItemEvent own = item->OnMeasureItem;
  item->OnMeasureItem.Clear();
  struct TRestore {
    TMenuItem* item;
    TMenuMeasureItemEvent handler;
    ~TRestore() { item->OnMeasureItem = handler; }
  } restore{item, own};
  item->MeasureItem(canvas, width, height);
  // The width grows by the skin element's LeftWidth, the gutter DrawItemContent leaves before the
  // glyph, plus 10 with an image list or 35 without. For example, LeftWidth 20, no images and a
  // standard width of 80 give 135.
  if (const TDataSkinObject* e = skinData_->SkinMenuItem.get()) width += e->LeftWidth;
  width += item->GetImageList() ? 10 : 35;
}

void TSkinForm::MeasurePopupItem(TObject* sender, TCanvas*, int& width, int&) {
  auto* item = Cast<TMenuItem>(sender);
  if (!item) return;
  // No standard measuring is done here; the width the caller passed in only grows by LeftWidth
  // plus 12 or 35, and the height stays untouched.
  if (const TDataSkinObject* e = skinData_->SkinMenuItem.get()) width += e->LeftWidth;
  width += item->GetImageList() ? 12 : 35;
}

void TSkinForm::MeasureItem(TMessage& m) {
  // This handles a WM_MEASUREITEM message. Anything that is not a menu item, or a window without a
  // window menu, goes to PassOnTo unchanged.
  auto& mis = *reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  if (mis.CtlType != ODT_MENU || !windowMenu_) {
    PassOnTo(m);
    return;
  }
  HDC dc = GetDC(window_);
  // The screen's menu font is selected into a window DC for measuring. TRelease restores the old
  // font and releases the DC on every return path below.
  const HGDIOBJ font = SelectObject(dc, Screen->MenuFont()->Handle());
  struct TRelease {
    HWND window;
    HDC dc;
    HGDIOBJ font;
    ~TRelease() {
      SelectObject(dc, font);
      ReleaseDC(window, dc);
    }
  } release{window_, dc, font};
  if (form_) {
    if (SkinManager) SkinManager->MarkPopupsFromMenuBar();
    TMenu* menu = menuBar_ ? menuBar_->Menu() : nullptr;
    // On a form, an item found by command id in the menu bar's menu is measured like a VCL item.
    // An unknown id from 1 to 4095 is passed on, and id 0 or an id of 4096 and above falls through
    // to raw measuring.
    if (TMenuItem* item = menu ? menu->FindItem(mis.itemID, TFindItemKind::fkCommand) : nullptr) {
      const TBoundCanvas bound(dc);
      bound->Font()->Assign(Screen->MenuFont());
      int width = static_cast<int>(mis.itemWidth), height = static_cast<int>(mis.itemHeight);
      MeasureMenuItem(item, bound.Get(), width, height);
      // Negative results are clamped to 0 before the conversion to UINT, which would otherwise
      // turn them into huge widths.
      mis.itemWidth = static_cast<UINT>(std::max(width, 0));
      mis.itemHeight = static_cast<UINT>(std::max(height, 0));
      m.Result = TRUE;
      return;
    }
    if (mis.itemID != 0 && mis.itemID < 4096) {
      PassOnTo(m);
      return;
    }
  }
  wchar_t text[81] = {};
  // The text is read from trackedPopup_ by command id. A caption longer than the count passed in
  // is measured truncated.
  const int length = GetMenuStringW(trackedPopup_, mis.itemID, text, 80, MF_BYCOMMAND);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  // For example, text 60 pixels wide with LeftWidth 20 gives a width of 60+26+20 = 106. An item
  // with text takes the supplied height plus 4, an empty one 8, and Windows 9x adds 4 more.
  int width = size.cx + 26;
  if (const TDataSkinObject* e = skinData_->SkinMenuItem.get()) width += e->LeftWidth;
  int height = length > 0 ? static_cast<int>(mis.itemHeight) + 4 : 8;
  if (SkinIsWin9x()) height += 4;
  mis.itemWidth = static_cast<UINT>(width);
  mis.itemHeight = static_cast<UINT>(height);
  m.Result = TRUE;
}

// ---- drawing ----

void TSkinForm::DrawMenuItem(TObject* sender, TCanvas* canvas, TRect rect, bool selected) {
  auto* item = Cast<TMenuItem>(sender);
  if (!item) return;
  // The parent's menu handle is passed so DrawSkinnedItem can find the popup background drawn for
  // that menu; an item without a parent gets nullptr.
  DrawSkinnedItem(item, canvas, rect, selected, item->Parent() ? item->Parent()->Handle() : nullptr);
}

void TSkinForm::DrawSkinnedItem(TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected, HMENU menu) {
  // The item is composed in an off-screen bitmap the size of rect and copied to canvas with one
  // Draw, so the visible menu is not painted in stages. An empty or inverted rect draws nothing.
  if (SkinManager) SkinManager->MarkPopupsFromMenuBar();
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0) return;
  TOwn<TBitmap> face = NewBitmap(w, h);
  TCanvas* fc = face->Canvas();
  fc->Font()->Assign(Screen->MenuFont());
  const TRect whole = Rect(0, 0, w, h);
  const TDataSkinObject* e = skinData_->SkinMenuItem.get();
  // Without a skin element bitmap, the item gets a flat fill in the highlight or menu colour and
  // no frame.
  if (!e || e->Bitmap->Empty()) {
    fc->Brush()->SetColor(selected ? skinData_->ColorHilight : skinData_->ColorMenu);
    fc->FillRect(whole);
    DrawItemContent(item, fc, selected, whole);
    canvas->Draw(rect.left, rect.top, face.get());
    return;
  }
  // This gives the menu handle to the newest skinned popup that has none yet, so FindPopupBitmap
  // can find that popup's background right after.
  if (SkinManager) SkinManager->SetPopupMenuHandle(menu);
  // The popup's own background under the item.
  TBitmap* background = SkinManager ? SkinManager->FindPopupBitmap(menu) : nullptr;
  if (background && !background->Empty()) {
    // The background is read at the item's position shifted by 3 pixels on each axis. Without a
    // background bitmap, a plain menu-colour fill takes its place.
    BitBlt(fc->Handle(), 0, 0, w, h, background->Canvas()->Handle(), rect.left + 3, rect.top + 3, SRCCOPY);
  } else {
    fc->Brush()->SetColor(skinData_->ColorMenu);
    fc->FillRect(whole);
  }
  TBitmap* image = e->Bitmap.get();
  // The caption compared here tells a separator from an ordinary item. Ordinary items get the
  // element frame, with different DrawSkinPart values for the selected (4) and normal (1) states.
  if (item->Caption() != cLineCaption) {
    DrawSkinPart(fc->Handle(), whole, image, e->Margins(), selected ? 4 : 1, 5, e->Trans != 0, e->Tile != 0, false);
    DrawItemContent(item, fc, selected, whole);
    canvas->Draw(rect.left, rect.top, face.get());
    return;
  }
  // For a separator, the face (background only) is drawn first, and the line is drawn over it.
  canvas->Draw(rect.left, rect.top, face.get());
  // The separator is cut from the element's second frame.
  const int s = image->Width() / 5;
  // If the item is shorter than the image, the bottom h rows are copied at 1:1 height; otherwise
  // the whole image height is stretched to h.
  const int top = h < image->Height() ? image->Height() - h : 0;
  const int sourceHeight = image->Height() - top;
  const int lw = e->LeftWidth, rw = e->RightWidth;
  TOwn<TBitmap> line = NewBitmap(w, h);
  HDC ld = line->Canvas()->Handle();
  HDC sd = image->Canvas()->Handle();
  // COLORONCOLOR drops rows and columns instead of blending them, so pixels keep their exact
  // colours. This matters because clSkinTransparent is the colour DrawTransparent is given.
  SetStretchBltMode(ld, COLORONCOLOR);
  // For example, a 500-pixel image gives s = 100. With lw = rw = 10 and w = 200: source x 100..109
  // goes to 0..9, 190..199 goes to 190..199, and the middle 110..189 (80 pixels) is stretched over
  // 10..189 (180 pixels).
  StretchBlt(ld, 0, 0, lw, h, sd, s, top, lw, sourceHeight, SRCCOPY);
  StretchBlt(ld, w - rw, 0, rw, h, sd, 2 * s - rw, top, rw, sourceHeight, SRCCOPY);
  StretchBlt(ld, lw, 0, w - lw - rw, h, sd, s + lw, top, s - lw - rw, sourceHeight, SRCCOPY);
  DrawTransparent(canvas->Handle(), rect, line.get(), clSkinTransparent);
}

void TSkinForm::DrawItemText(TCanvas* canvas, TMenuItem* item, const WideString& text, TRect& rect, UINT flags,
                             bool selected, bool measuring) {
  WideString shown = text;
  // In the measuring pass, an empty or lone "&" caption gets a space, so DT_CALCRECT measures one
  // line of text instead of nothing.
  if (measuring && (shown.empty() || shown == L"&")) shown += L' ';
  if (shown == L"-") {
    if (!measuring) {
      TRect line = rect;
      line.top += 4;
      DrawEdge(canvas->Handle(), &line, EDGE_ETCHED, BF_TOP);
    }
    return;
  }
  // A clear brush keeps DrawText from painting a background box over the skin face.
  canvas->Brush()->SetStyle(bsClear);
  TFontStyles style = canvas->Font()->Style();
  // Bold is removed explicitly as well, since the canvas may still carry bold from the previous
  // default item.
  if (item->Default()) style.Include(fsBold);
  else style.Exclude(fsBold);
  canvas->Font()->SetStyle(style);
  TColor color = selected ? skinData_->ColorHilightText : skinData_->ColorMenuText;
  if (!item->Enabled())
    color = skinData_->ColorButtonShadow == skinData_->ColorMenuText ? clBtnShadow : skinData_->ColorButtonShadow;
  canvas->Font()->SetColor(color);
  DrawTextWide(canvas->Handle(), shown, rect, flags);
}

void TSkinForm::DrawItemContent(TMenuItem* item, TCanvas* canvas, bool selected, const TRect& rect) {
  // The glyph box sits after the gutter at the left, or at the right in a right-to-left menu. The
  // text area runs from 3 pixels past the box to 1 pixel inside the item's far edge.
  const WideString caption = CaptionOf(item);
  TMenu* menu = item->GetParentMenu();
  // An item without a parent menu, such as the temporary item DrawItem builds, takes its reading
  // direction from the menu bar's menu.
  if (!menu && menuBar_) menu = menuBar_->Menu();
  TCustomImageList* images = item->GetImageList();
  int glyph = images ? images->Width() : 16;
  // A checked item gets a box of at least 16 pixels, even with a smaller image list.
  if (item->Checked()) glyph = std::max(glyph, 16);
  const bool rightToLeft = menu && menu->IsRightToLeft();
  const int gutter = skinData_->SkinMenuItem ? skinData_->SkinMenuItem->LeftWidth : 0;
  const int h = RectHeight(rect);

  TRect box = rightToLeft ? Bounds(rect.right - 1 - gutter - glyph, rect.top + 1, glyph, glyph)
                          : Bounds(rect.left + 1 + gutter, rect.top + 1, glyph, glyph);
  if (caption != L"-") {
    const int index = item->ImageIndex();
    // An out-of-range image index falls through to the check-mark branch, just like having no
    // image list.
    if (images && index >= 0 && index < images->Count()) {
      if (item->Checked()) {
        // A checked item with an image gets a dithered, sunken square under the image instead of a
        // check mark.
        canvas->Brush()->SetBitmap(AllocPatternBitmap(clBtnFace, clBtnHighlight));
        canvas->FillRect(box);
        canvas->Brush()->SetBitmap(nullptr);
        DrawEdge(canvas->Handle(), &box, BDR_SUNKENOUTER, BF_RECT);
      }
      images->Draw(canvas, box.left, box.top, index, item->Enabled());
    } else if (item->Checked()) {
      TOwn<TBitmap> check = Make<TBitmap>();
      check->SetHandle(LoadBitmapW(nullptr, MAKEINTRESOURCEW(kCheckMarkBitmap)));
      // The Empty test skips drawing when no bitmap came back from LoadBitmapW.
      if (!check->Empty()) {
        check->SetTransparent(true);
        canvas->Font()->SetColor(clBtnText);
        // The mark is centred in the glyph box horizontally and in the whole item vertically, with
        // 1 pixel added on each axis.
        canvas->Draw(box.left + (glyph - check->Width()) / 2 + 1, rect.top + (h - check->Height()) / 2 + 1,
                     check.get());
      }
    }
  }

  const UINT reading = rightToLeft ? DT_RIGHT | DT_RTLREADING : 0;
  TRect area = rightToLeft ? Rect(rect.left + 1, rect.top, box.left - 3, rect.bottom)
                           : Rect(box.right + 3, rect.top, rect.right - 1, rect.bottom);
  TRect measured = area;
  // The measuring pass works on a copy, so area keeps its extent; only the height of measured is
  // used for centring.
  DrawItemText(canvas, item, caption, measured, DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE | reading,
               selected, true);
  const int textHeight = RectHeight(measured);
  TRect textRect = area;
  // For example, item height 22 and text height 16 give textRect top 3 and bottom 19.
  textRect.top = rect.top + (h - textHeight) / 2;
  textRect.bottom = textRect.top + textHeight;
  DrawItemText(canvas, item, caption, textRect, DT_EXPANDTABS | DT_SINGLELINE | reading, selected, false);
  if (item->ShortCut() != scNone) {
    // The shortcut text is built as ANSI and widened, so it draws in the same DrawTextWide path as
    // the caption.
    const WideString shortCut = AnsiToWide(ShortCutToText(item->ShortCut()));
    // Between the item's end and the caption, which stands right-aligned
    // in its area in a right-to-left menu (measuring keeps the left edge).
    TRect scRect = rightToLeft ? Rect(rect.left + 10, textRect.top, area.right - RectWidth(measured), textRect.bottom)
                               : Rect(measured.right, textRect.top, rect.right - 11, textRect.bottom);
    DrawItemText(canvas, item, shortCut, scRect, DT_SINGLELINE | (rightToLeft ? DT_LEFT | DT_RTLREADING : DT_RIGHT),
                 selected, false);
  }
}

void TSkinForm::DrawItem(TMessage& m) {
  // This handles a WM_DRAWITEM message. Non-menu items, windows without a window menu, and an MDI
  // frame on Windows NT 4 go to PassOnTo.
  auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  if (dis.CtlType != ODT_MENU || !windowMenu_ || (mdiKind_ == kMdiFrame && SkinIsNT4())) {
    PassOnTo(m);
    return;
  }
  const auto menu = reinterpret_cast<HMENU>(dis.hwndItem);
  if (SkinManager) {
    // The newest popup without a menu handle gets this one, so DrawSkinnedItem can find its
    // background. All open popups are then marked as coming from the menu bar.
    SkinManager->SetPopupMenuHandle(menu);
    SkinManager->MarkPopupsFromMenuBar();
  }
  const TBoundCanvas bound(dis.hDC);
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  if (form_) {
    TMenu* barMenu = menuBar_ ? menuBar_->Menu() : nullptr;
    if (TMenuItem* item = barMenu ? barMenu->FindItem(dis.itemID, TFindItemKind::fkCommand) : nullptr) {
      DrawSkinnedItem(item, bound.Get(), dis.rcItem, selected, menu);
      m.Result = TRUE;
      return;
    }
    // The id rules match MeasureItem's: a found bar item is drawn as a VCL item, an unknown id
    // from 1 to 4095 is passed on, and the rest are drawn from the raw menu.
    if (dis.itemID != 0 && dis.itemID < 4096) {
      PassOnTo(m);
      return;
    }
  }
  // An item of a raw menu stands in a temporary item while it is drawn.
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  // The item is looked up by command id. If the call fails, fState stays 0, so the item is drawn
  // enabled and unchecked.
  GetMenuItemInfoA(menu, dis.itemID, FALSE, &info);
  char text[81] = {};
  GetMenuStringA(menu, dis.itemID, text, 80, MF_BYCOMMAND);
  TOwn<TMenuItem> item = Make<TMenuItem>(nullptr);
  // Empty text marks a separator. TOwn frees the temporary item when the method returns.
  item->SetCaption(text[0] ? AnsiString(text) : cLineCaption);
  item->SetEnabled(!(info.fState & (MFS_GRAYED | MFS_DISABLED)));
  item->SetChecked((info.fState & MFS_CHECKED) != 0);
  DrawSkinnedItem(item.get(), bound.Get(), dis.rcItem, selected, menu);
  m.Result = TRUE;
}

// ---- the system menu ----

void TSkinForm::BuildSystemMenu() {
  // The system popup is rebuilt from scratch on each call; the previous one is released first.
  ReleaseSystemPopup();
  // Without a system menu there is nothing to show (but on Windows NT 4,
  // whose popup is a fixed one).
  if (!systemMenu_ && !SkinIsNT4()) return;
  systemPopup_ = New<TPopupMenu>(this);
  // Tag 33333 marks this popup as the skin's own system menu.
  systemPopup_->SetTag(33333);
  systemPopup_->SetOwnerDraw(true);
  systemPopup_->SetImages(skinData_->MenuImages());
  // Each item is owned by systemPopup_, gets this skinner's draw handler and popup measuring, and
  // is returned so the caller can set more on it, as the Close item does with its shortcut.
  auto add = [this](const AnsiString& caption, int tag, int image, bool enabled, bool checked, TNotifyEvent click) {
    TMenuItem* item = New<TMenuItem>(systemPopup_);
    item->SetCaption(caption);
    item->SetTag(tag);
    item->SetImageIndex(image);
    item->SetEnabled(enabled);
    item->SetChecked(checked);
    item->OnClick = click;
    item->OnDrawItem = MakeEvent<&TSkinForm::DrawMenuItem>(this);
    item->OnMeasureItem = MakeEvent<&TSkinForm::MeasurePopupItem>(this);
    systemPopup_->Items()->Add(item);
    return item;
  };
  // The image indexes refer to the skin's MenuImages: 0 restore, 1 maximize, 2 minimize, 3 close.
  const bool maxBox = captionFlags_ & kCaptionMaximize, minBox = captionFlags_ & kCaptionMinimize;
  if (SkinIsNT4()) {
    const auto click = MakeEvent<&TSkinForm::Nt4MenuClick>(this);
    add(" Restore ", 0, 0, true, false, click);
    if (maxBox) add(" Maximize ", 1, 1, true, false, click);
    if (minBox) add(" Minimize ", 2, 2, true, false, click);
    // The separator's tag of 100 has no case in Nt4MenuClick, so clicking it does nothing.
    add(cLineCaption, 100, 100, true, false, click);
    add(" Close ", 3, 3, true, false, click)->SetShortCut(TextToShortCut("ALT+F4"));
    return;
  }
  // Each item copies the real system menu's item, with its wID as the Tag, which SystemMenuClick
  // posts back as WM_SYSCOMMAND.
  const auto click = MakeEvent<&TSkinForm::SystemMenuClick>(this);
  const int count = GetMenuItemCount(systemMenu_);
  for (int i = 0; i < count; ++i) {
    char text[81] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 80;
    // Items are read by position. An item whose information cannot be read is left out, and text
    // is read up to the cch count given.
    if (!GetMenuItemInfoA(systemMenu_, static_cast<UINT>(i), TRUE, &info)) continue;
    int image = -1;
    bool enabled = true;
    switch (info.wID) {
      case SC_SIZE:
      // Move and size are disabled while the window is maximized.
      case SC_MOVE: enabled = windowState_ != kStateMaximized; break;
      case SC_MINIMIZE:
        image = 2;
        enabled = windowState_ != kStateMinimized && minBox;
        break;
      case SC_MAXIMIZE:
        image = 1;
        enabled = windowState_ != kStateMaximized && maxBox;
        break;
      case SC_CLOSE: image = 3; break;
      case SC_RESTORE:
        image = 0;
        enabled = windowState_ != kStateNormal;
        break;
    }
    // The state must equal MFS_GRAYED exactly. A grayed item with other state bits set keeps the
    // value chosen by the switch.
    if (info.fState == MFS_GRAYED) enabled = false;
    add(text[0] ? AnsiString(text) : cLineCaption, static_cast<int>(info.wID), image, enabled,
        (info.fState & MFS_CHECKED) != 0, click);
  }
}

void TSkinForm::SystemMenuClick(TObject* sender) {
  // The command is queued with PostMessage instead of running inside the click handler.
  if (auto* item = Cast<TMenuItem>(sender)) PostMessageA(window_, WM_SYSCOMMAND, static_cast<WPARAM>(item->Tag()), 0);
}

void TSkinForm::Nt4MenuClick(TObject* sender) {
  auto* item = Cast<TMenuItem>(sender);
  if (!item) return;
  // Tag 0 (Restore) calls Maximize when maximized and Minimize when minimized; tags 1 and 2 act
  // only when the window is not already in that state.
  switch (item->Tag()) {
    case 0:
      if (windowState_ == kStateMaximized) Maximize();
      else if (windowState_ == kStateMinimized) Minimize();
      break;
    case 1:
      if (windowState_ != kStateMaximized) Maximize();
      break;
    case 2:
      if (windowState_ != kStateMinimized) Minimize();
      break;
    case 3:
      // The hover timer is stopped before WM_CLOSE is queued.
      hoverTimer_->SetEnabled(false);
      PostMessageA(window_, WM_CLOSE, 0, 0);
      break;
  }
}

bool TSkinForm::ShowSystemMenu(TPoint screenPoint) {
  // A manager serving another module leaves the system menu to it.
  if (SkinManager && SkinManager->OwnerInstance) return true;
  const DWORD now = GetTickCount();
  // Unsigned subtraction keeps working when GetTickCount wraps. For example, with a last click at
  // 1000, a double-click time of 500 and now at 1300, the difference is 300, so this counts as a
  // second click.
  if (now - lastSysMenuClick_ > doubleClickTime_) {
    if (SkinManager) SkinManager->PopupKind = kPopupSystemMenu;
    lastSysMenuClick_ = now;
    BuildSystemMenu();
    // A call that leaves no popup, such as a window without a system menu outside NT 4, reports
    // true without showing anything.
    if (!systemPopup_) return true;
    const TSkinMenuLoop loop(*this, systemPopup_);
    systemPopup_->Popup(screenPoint.x, screenPoint.y);
    return loop.Alive();
  }
  // A second click does not update lastSysMenuClick_ and only closes the window when hotObject_ is
  // set.
  if (hotObject_) {
    // A second click on the icon closes the window.
    hoverTimer_->SetEnabled(false);
    PostMessageA(window_, WM_CLOSE, 0, 0);
  }
  return true;
}
