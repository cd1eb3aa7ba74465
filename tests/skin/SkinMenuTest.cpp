// Menus of skinned windows: popup menus painted from the skin, the
// skin's own system menu, and a skinned menu bar driven by mouse and
// keyboard.
#include <gtest/gtest.h>

#include <algorithm>

#include "ImportSwap.h"
#include "SkinManager.h"
#include "SkinMenu.h"
#include "SkinPopMenu.h"
#include "SkinWindowSupport.h"
#include "TestEnvironment.h"

namespace {

// Adds nothing to PatternSkinTest; each test builds its own form, menus and skinner, and relies on
// the fixture only for the skin.
class SkinMenuTest : public PatternSkinTest {};

// Records each clicked item in click order, and counts close queries while refusing every one, so
// choosing Close from the system menu can be seen without the form going away.
struct TClicks : TObject {
  std::vector<TObject*> clicked;
  void Click(TObject* sender) { clicked.push_back(sender); }
  int closeQueries = 0;
  void CloseQuery(TObject*, bool& canClose) {
    ++closeQueries;
    canClose = false;
  }
};

// The new item is owned by the parent's owner, so it is freed with the form or menu and never by
// the test. The click handler is hooked only when clicks is given. Items are appended, so a "-"
// separator still takes an index: in the first test "Second" is item 2.
TMenuItem* AddItem(TMenuItem* parent, const char* caption, TClicks* clicks = nullptr) {
  TMenuItem* item = New<TMenuItem>(parent->Owner());
  item->SetCaption(caption);
  if (clicks) item->OnClick = MakeEvent<&TClicks::Click>(clicks);
  parent->Add(item);
  return item;
}

// MN_GETHMENU asks the popup window for the menu it shows. With a null window GetMenuItemRect
// gives screen coordinates, so the window's corner is subtracted, making the rectangle index
// straight into a WindowPixels image of that popup.
RECT ItemRect(HWND popup, int index) {
  RECT r{};
  const auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &r);
  RECT wr{};
  GetWindowRect(popup, &wr);
  OffsetRect(&r, -wr.left, -wr.top);
  return r;
}

}  // namespace

TEST_F(SkinMenuTest, PopupMenuOfASkinnedFormIsPaintedFromTheSkin) {
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TPopupMenu* menu = New<TPopupMenu>(form.get());
  menu->SetAutoHotkeys(maManual);
  TMenuItem* first = AddItem(menu->Items(), "First");
  first->SetChecked(true);
  AddItem(menu->Items(), "-");
  TMenuItem* second = AddItem(menu->Items(), "Second");
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  // Skinning the form turns its popup menu to owner drawing and points every item's draw and
  // measure events at this form's skinner.
  EXPECT_TRUE(menu->OwnerDraw());
  EXPECT_TRUE(first->OnDrawItem == MakeEvent<&TSkinForm::DrawMenuItem>(s));
  EXPECT_TRUE(second->OnMeasureItem == MakeEvent<&TSkinForm::MeasurePopupItem>(s));

  // The popup exists only while Popup() runs its modal loop, so everything is captured inside the
  // watch callback and checked after Popup() returns.
  bool skinned = false;
  int kind = -1, popups = 0;
  HMENU shown = nullptr;
  Image shot;
  RECT firstRect{}, secondRect{};
  {
    int ticks = 0;
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      // On the first tick nothing is selected yet; the skinning checks are made then, before the
      // key is posted.
      if (++ticks == 1) {
        skinned = SendMessageA(popup, SKM_ISSKINNED, 0, 0) == 1;
        kind = SkinManager->PopupKind;
        popups = SkinManager->PopupCount();
        PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);  // selects the first item
        return false;
      }
      // The shot waits until the fourth tick, a few ticks after the Down key was posted, so the
      // first item is already drawn selected.
      if (ticks < 4) return false;
      shown = SkinManager->PopupCount() ? SkinManager->Popup(0)->Menu() : nullptr;
      firstRect = ItemRect(popup, 0);
      secondRect = ItemRect(popup, 2);
      shot = WindowPixels(popup);
      SavePng(shot, ScreenshotPath("skin-popup-menu"));
      // Returning true ends the menu, which lets Popup() return.
      return true;
    });
    menu->Popup(200, 200);
  }
  EXPECT_TRUE(skinned);
  EXPECT_EQ(kind, kPopupOrdinary);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(shown, menu->Handle());  // the first drawn item tells the menu
  ASSERT_GT(shot.width, 0);
  // The skin's menu-item strip; the selected and unselected items are compared with the centres of
  // frames 4 and 1.
  TBitmap* strip = Skin()->SkinMenuItem->Bitmap.get();
  // Selected: frame 4; not selected: frame 1 (their stretched middles).
  EXPECT_EQ(shot.At(firstRect.right - 5, (firstRect.top + firstRect.bottom) / 2),
            FramePixel(strip, 4, 5, false, 30, 10));
  EXPECT_EQ(shot.At(secondRect.right - 5, (secondRect.top + secondRect.bottom) / 2),
            FramePixel(strip, 1, 5, false, 30, 10));
  // The check mark in the glyph box of the checked item.
  const std::uint32_t face = FramePixel(strip, 4, 5, false, 30, 10);
  // Counts the pixels in columns 25 to 40 of the checked item that differ from the selected face;
  // more than five means a mark was drawn in the glyph box.
  int marked = 0;
  for (int y = firstRect.top + 1; y < firstRect.bottom - 1; ++y)
    for (int x = firstRect.left + 25; x < firstRect.left + 41; ++x) marked += shot.At(x, y) != face;
  EXPECT_GT(marked, 5);
  // Once the pending messages are handled after the menu closes, the manager holds no popup and
  // its kind is back to ordinary.
  PumpMessages(50);
  EXPECT_EQ(SkinManager->PopupCount(), 0);
  EXPECT_EQ(SkinManager->PopupKind, kPopupOrdinary);
}

// Down selects Top and Right opens its submenu; by tick 5 the manager should list both popups, the
// outer one first and the inner one second.
TEST_F(SkinMenuTest, NestedSubmenusGetSkinnersOfTheirOwn) {
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TPopupMenu* menu = New<TPopupMenu>(form.get());
  menu->SetAutoHotkeys(maManual);
  TMenuItem* top = AddItem(menu->Items(), "Top");
  AddItem(top, "Inner A");
  AddItem(top, "Inner B");
  AddItem(menu->Items(), "Other");
  ASSERT_NE(ShowSkinned(form.get()), nullptr);

  int popups = 0;
  HMENU outer = nullptr, inner = nullptr;
  // Starts non-null, so a null afterwards shows FindPopupBitmap really ran and found nothing.
  TBitmap* unknown = reinterpret_cast<TBitmap*>(1);
  std::uint32_t printed[2] = {};
  {
    int ticks = 0;
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      switch (++ticks) {
        case 1: PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0); return false;
        case 2: PostMessageA(popup, WM_KEYDOWN, VK_RIGHT, 0); return false;
        case 5: {
          popups = SkinManager->PopupCount();
          if (popups < 2) return false;
          outer = SkinManager->Popup(0)->Menu();
          inner = SkinManager->Popup(1)->Menu();
          // A fresh menu that no popup shows; looking up its bitmap must give null.
          const HMENU stray = CreatePopupMenu();
          unknown = SkinManager->FindPopupBitmap(stray);
          DestroyMenu(stray);
          // Printing paints the skin's background around the items.
          const HWND window = SkinManager->Popup(0)->Window();
          RECT r{};
          GetWindowRect(window, &r);
          TOwn<TBitmap> print = Make<TBitmap>();
          print->SetPixelFormat(pf24bit);
          print->SetSize(r.right - r.left, r.bottom - r.top);
          SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(print->Canvas()->Handle()),
                       PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
          printed[0] = PixelOf(print.get(), 0, 0);
          printed[1] = PixelOf(print.get(), 1, 2);
          return true;
        }
      }
      return false;
    });
    menu->Popup(200, 200);
  }
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(outer, menu->Handle());
  EXPECT_EQ(inner, top->Handle());
  EXPECT_EQ(unknown, nullptr);
  TBitmap* background = Skin()->SkinMenuBackground->Bitmap.get();
  EXPECT_EQ(printed[0], PixelOf(background, 0, 0));
  EXPECT_EQ(printed[1], PixelOf(background, 1, 2));
  PumpMessages(50);
  EXPECT_EQ(SkinManager->PopupCount(), 0);
}

// Another library subclasses an open skinned popup menu after its
// skinner: the skinner lets go when the menu closes, and the later
// procedure still gets the window's messages to its last one, where it
// gives back what it replaced.
TEST_F(SkinMenuTest, AProcedurePutInFrontOfASkinnedPopupKeepsItsPlaceToTheEnd) {
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TPopupMenu* menu = New<TPopupMenu>(form.get());
  AddItem(menu->Items(), "First");
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  bool skinned = false;
  {
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      skinned = SendMessageA(popup, SKM_ISSKINNED, 0, 0) == 1;
      // Subclasses the popup on the first tick, after the skinner already has; returning true then
      // ends the menu at once.
      TLaterSubclass::Put(popup, false);
      return true;
    });
    menu->Popup(200, 200);
  }
  PumpMessages(50);
  EXPECT_TRUE(skinned);
  EXPECT_EQ(SkinManager->PopupCount(), 0);
  EXPECT_TRUE(TLaterSubclass::sawLast);
}

TEST_F(SkinMenuTest, PopupMenusKeepTheirLookWithoutPopupSkinning) {
  // A menu with no owner, so no skinned form is involved at all.
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  AddItem(menu->Items(), "Only");
  // Without xcPopupMenu the skin leaves popups alone; it is put back right after the menu so the
  // setting is as before for later tests.
  Skin()->SkinControls.Exclude(xcPopupMenu);
  bool skinned = true;
  {
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      // Either sign of skinning counts: the popup answering SKM_ISSKINNED or the manager holding a
      // popup.
      skinned = SendMessageA(popup, SKM_ISSKINNED, 0, 0) == 1 || SkinManager->PopupCount() > 0;
      return true;
    });
    menu->Popup(200, 200);
  }
  Skin()->SkinControls.Include(xcPopupMenu);
  EXPECT_FALSE(skinned);
}

TEST_F(SkinMenuTest, SystemMenuIsTheSkinsOwnPopup) {
  TClicks clicks;
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 160);
  // A minimize box but no maximize box, so Maximize must come out disabled.
  form->SetBorderIcons({biSystemMenu, biMinimize});
  form->OnCloseQuery = MakeEvent<&TClicks::CloseQuery>(&clicks);
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();

  bool skinned = false;
  int kind = -1;
  {
    int ticks = 0;
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      switch (++ticks) {
        case 1: {
          skinned = SendMessageA(popup, SKM_ISSKINNED, 0, 0) == 1;
          kind = SkinManager->PopupKind;
          // Down to Close, over the items before it (separators are skipped).
          TMenuItem* items = s->SystemPopup()->Items();
          // One Down for each item that is not a line, up to and including Close; the first Down
          // selects the first item, so after the loop Close is selected.
          for (int i = 0; i < items->Count(); ++i) {
            if (!items->Items(i)->IsLine()) PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
            if (items->Items(i)->Tag() == SC_CLOSE) break;
          }
          return false;
        }
        // Enter on tick 4 chooses Close; the watch ends the menu itself only after tick 8.
        case 4: PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0); return false;
      }
      return ticks > 8;
    });
    // A right click on the caption is what opens the system menu here.
    SendMessageA(w, WM_NCRBUTTONDOWN, HTCAPTION, ScreenPointAt(w, 150, 13));
  }
  EXPECT_TRUE(skinned);
  EXPECT_EQ(kind, kPopupSystemMenu);
  TPopupMenu* popup = s->SystemPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Tag(), 33333);
  EXPECT_TRUE(popup->OwnerDraw());
  // The system popup draws from the skin's menu images; Minimize and Close are given images 2 and
  // 3.
  EXPECT_EQ(popup->Images(), Skin()->MenuImages());
  auto item = [&](int command) -> TMenuItem* {
    for (int i = 0; i < popup->Items()->Count(); ++i)
      if (popup->Items()->Items(i)->Tag() == command) return popup->Items()->Items(i);
    return nullptr;
  };
  ASSERT_NE(item(SC_RESTORE), nullptr);
  ASSERT_NE(item(SC_MINIMIZE), nullptr);
  ASSERT_NE(item(SC_MAXIMIZE), nullptr);
  ASSERT_NE(item(SC_CLOSE), nullptr);
  EXPECT_FALSE(item(SC_RESTORE)->Enabled());   // the window is normal
  EXPECT_TRUE(item(SC_MINIMIZE)->Enabled());
  EXPECT_FALSE(item(SC_MAXIMIZE)->Enabled());  // no maximize box
  EXPECT_EQ(item(SC_MINIMIZE)->ImageIndex(), 2);
  EXPECT_EQ(item(SC_CLOSE)->ImageIndex(), 3);
  // Choosing Close arrives as one close query, which may come only after the menu loop has ended,
  // so it is waited for.
  EXPECT_TRUE(PumpUntil([&] { return clicks.closeQueries == 1; }, 1000));
  EXPECT_EQ(SkinManager->PopupKind, kPopupOrdinary);
  form->OnCloseQuery.Clear();
}

TEST_F(SkinMenuTest, AManagerServingAnotherModuleLeavesTheSystemMenuToIt) {
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 160);
  form->SetBorderIcons({biSystemMenu, biMinimize});
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  auto opensMenu = [&] {
    bool opened = false;
    TMenuWatch watch([&](HWND popup) { return opened = popup != nullptr; });
    SendMessageA(w, WM_NCRBUTTONDOWN, HTCAPTION, ScreenPointAt(w, 150, 13));
    PumpMessages(100);
    return opened;
  };
  // With the manager's owner set to another module, the right click opens no menu at all and no
  // system popup is made.
  SkinManager->OwnerInstance = GetModuleHandleA("user32.dll");
  EXPECT_FALSE(opensMenu());
  EXPECT_EQ(s->SystemPopup(), nullptr);
  // Back to null, the skin's own system popup opens again.
  SkinManager->OwnerInstance = nullptr;
  EXPECT_TRUE(opensMenu());
  EXPECT_NE(s->SystemPopup(), nullptr);
}

TEST_F(SkinMenuTest, AWindowWithoutSystemMenuGetsNoSystemPopup) {
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 160);
  form->SetBorderIcons({});
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  bool opened = false;
  {
    // Returns true at once, so a menu that did open would end immediately rather than hang the
    // test.
    TMenuWatch watch([&](HWND popup) {
      opened |= popup != nullptr;
      return true;
    });
    SendMessageA(w, WM_NCRBUTTONDOWN, HTCAPTION, ScreenPointAt(w, 150, 13));
    PumpMessages(100);
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(s->SystemPopup(), nullptr);
}

TEST_F(SkinMenuTest, MenuBarIsPaintedAndTracked) {
  TClicks clicks;
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 320, 180);
  TMainMenu* mainMenu = New<TMainMenu>(form.get());
  mainMenu->SetAutoHotkeys(maManual);
  TMenuItem* file = AddItem(mainMenu->Items(), "&File");
  AddItem(file, "&New", &clicks);
  AddItem(file, "&Open", &clicks);
  TMenuItem* edit = AddItem(mainMenu->Items(), "&Edit");
  TMenuItem* copy = AddItem(edit, "&Copy", &clicks);
  form->SetMenu(mainMenu);
  const HWND w = form->Handle();
  ASSERT_NE(GetMenu(w), nullptr);

  // Read while the real menu bar is still there; the skinned form must keep this client size with
  // its own band in place of it.
  const int clientHeight = form->ClientHeight();  // below the real menu bar
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  TSkinMenu* bar = s->MenuBar();
  ASSERT_NE(bar, nullptr);
  // Skinning takes the real menu off the window and the skin's bar draws its buttons instead.
  EXPECT_EQ(GetMenu(w), nullptr);  // the bar stands in for the real one
  ASSERT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(bar->Button(0)->Caption, L"&File");
  EXPECT_EQ(bar->Button(1)->MenuItem, edit);
  const int band = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(s->MenuBandHeight(), band);
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), clientHeight);
  // Distance from the window's top edge to the client's top, both in screen coordinates.
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT wr{};
  GetWindowRect(w, &wr);
  EXPECT_EQ(origin.y - wr.top, 26 + band);

  const Image shot = SaveWindowScreenshot(w, "skin-menu-bar");
  // Packs a colour as red, green, blue from the high byte down, the order the screenshot's pixels
  // are compared in.
  auto rgb = [](TColor c) {
    const COLORREF v = ColorToRGB(c);
    return static_cast<std::uint32_t>(GetRValue(v)) << 16 | GetGValue(v) << 8 | GetBValue(v);
  };
  EXPECT_EQ(shot.At(shot.width - 20, 26 + band / 2), rgb(Skin()->ColorMenubar));
  // The client moved down by the band and is painted to its last row.
  EXPECT_EQ(shot.At(150, shot.height - 5), rgb(Skin()->ColorButtonFace));
  const TRect fileRect = bar->Button(0)->Bounds;
  // The bar's button must report HTMENU, so a button-down there is taken as a menu click.
  EXPECT_EQ(HitTestAt(w, fileRect.left + 5, fileRect.top + 5), HTMENU);

  // File opens at a click; Right moves on to Edit, whose first item is
  // selected; Enter chooses it.
  HMENU firstTracked = nullptr, secondTracked = nullptr;
  int kind = -1;
  bool skinned = false, copyHighlighted = false;
  {
    // First sighting records File's popup and posts Right; later ticks wait for another popup to
    // be tracked, post Enter once its first item is highlighted, and finish only when no popup is
    // open after that.
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return copyHighlighted;
      if (!firstTracked) {
        firstTracked = s->TrackedPopup();
        kind = SkinManager->PopupKind;
        skinned = SendMessageA(popup, SKM_ISSKINNED, 0, 0) == 1;
        PostMessageA(popup, WM_KEYDOWN, VK_RIGHT, 0);
        return false;
      }
      if (s->TrackedPopup() == firstTracked) return false;
      secondTracked = s->TrackedPopup();
      if (!copyHighlighted && GetMenuState(secondTracked, 0, MF_BYPOSITION) & MF_HILITE) {
        copyHighlighted = true;
        PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
      }
      return false;
    });
    // The click handler runs after the menu has closed, so it is waited for up to three seconds.
    SendMessageA(w, WM_NCLBUTTONDOWN, HTMENU, ScreenPointAt(w, fileRect.left + 5, fileRect.top + 5));
    PumpUntil([&] { return !clicks.clicked.empty(); }, 3000);
  }
  EXPECT_EQ(firstTracked, file->Handle());
  EXPECT_EQ(kind, kPopupFromMenuBar);
  EXPECT_TRUE(skinned);
  EXPECT_EQ(secondTracked, edit->Handle());
  EXPECT_TRUE(copyHighlighted);
  EXPECT_EQ(clicks.clicked, std::vector<TObject*>{copy});
  // The bar's popups are drawn by the skin.
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  // Reads only the item's type; the bar's popups must be owner-drawn like popup menus.
  GetMenuItemInfoA(file->Handle(), 0, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);

  // Alt and a letter open that button's popup.
  HMENU byKey = nullptr;
  {
    TMenuWatch watch([&](HWND popup) {
      if (!popup) return false;
      byKey = s->TrackedPopup();
      return true;
    });
    // 'e' is the letter marked by & in "&Edit"; the watch ends the menu on first sight, after
    // which tracking must be over.
    SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'e');
  }
  EXPECT_EQ(byKey, edit->Handle());
  EXPECT_FALSE(s->Tracking());

  // Unskinned, the window has its menu back.
  Skin()->SetActive(false);
  EXPECT_TRUE(PumpUntil([&] { return GetMenu(w) != nullptr; }, 2000));
  Skin()->SetActive(true);
  EXPECT_NE(WaitSkinned(w), nullptr);
}

// The skin is switched off (its manager's timer runs inside the menu
// loop) while the menu bar's popup or the skin's system menu is open:
// the menu ends with the skinner, and nothing uses the freed skinner
// while the loop winds down or after it returned (freed memory is
// filled in this test program, so such a use fails).
TEST_F(SkinMenuTest, UnskinningAWindowWhoseMenuIsOpenEndsTheMenu) {
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 320, 180);
  TMainMenu* mainMenu = New<TMainMenu>(form.get());
  TMenuItem* file = AddItem(mainMenu->Items(), "&File");
  AddItem(file, "&Open");
  AddItem(mainMenu->Items(), "&Edit");
  form->SetMenu(mainMenu);
  const HWND w = form->Handle();
  // Once through the File button of the bar and once through the system menu opened by SC_KEYMENU
  // with a space; each pass skins the form anew.
  for (bool systemMenu : {false, true}) {
    TSkinForm* s = ShowSkinned(form.get());
    ASSERT_NE(s, nullptr);
    const TRect fileRect = s->MenuBar()->Button(0)->Bounds;
    bool unskinnedInLoop = false, endedByTest = false;
    int ticks = 0;
    {
      TMenuWatch watch([&](HWND popup) {
        if (!popup) return false;
        // The skin is switched off on the second tick, from inside the menu loop; once the form's
        // skinner is gone, Right is posted and the count starts over.
        if (++ticks == 2) Skin()->SetActive(false);
        if (!unskinnedInLoop && !SkinManager->FindSkinForm(w)) {
          unskinnedInLoop = true;
          PostMessageA(popup, WM_KEYDOWN, VK_RIGHT, 0);  // the bar's next button
          ticks = 0;
        }
        // Ended here only when the unskinning did not end it.
        return endedByTest = unskinnedInLoop && ticks > 10;
      });
      if (systemMenu) SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
      else SendMessageA(w, WM_NCLBUTTONDOWN, HTMENU, ScreenPointAt(w, fileRect.left + 5, fileRect.top + 5));
      // The menu must end well within 60 ticks whichever way it ends.
      EXPECT_LE(watch.Ticks(), 60) << "system menu: " << systemMenu;
    }
    EXPECT_FALSE(endedByTest) << "system menu: " << systemMenu;
    EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr);
    EXPECT_NE(GetMenu(w), nullptr);  // the window has its own menu bar back
    // No menu window may stay open after the loop returned.
    EXPECT_EQ(OpenMenuWindow(), nullptr);
    Skin()->SetActive(true);
    ASSERT_NE(WaitSkinned(w), nullptr);
  }
}

// The window of a skinned form is made again: its skinner lets go of the
// old window and is freed (freed memory is filled in this test program),
// and the form's popup items are measured with the new window's skinner
// as they were with the first.
TEST_F(SkinMenuTest, PopupItemsFollowTheSkinnerOfAWindowMadeAgain) {
  struct TCase {
    const char* what;
    void (*remake)(TForm*);
  };
  // Each change makes the form's window again.
  const TCase cases[] = {
      {"border style", [](TForm* f) { f->SetBorderStyle(bsSizeable); }},
      {"border icons", [](TForm* f) { f->SetBorderIcons({biSystemMenu}); }},
      {"form style", [](TForm* f) { f->SetFormStyle(fsMDIForm); }},
  };
  for (const TCase& c : cases) {
    TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 200);
    TPopupMenu* menu = New<TPopupMenu>(form.get());
    TMenuItem* item = AddItem(menu->Items(), "Item");
    // Opens the popup, reads item 0's width and ends the menu at once.
    auto shownWidth = [&] {
      int width = 0;
      TMenuWatch watch([&](HWND popup) {
        if (!popup) return false;
        const RECT r = ItemRect(popup, 0);
        width = r.right - r.left;
        return true;
      });
      menu->Popup(200, 200);
      return width;
    };
    ASSERT_NE(ShowSkinned(form.get()), nullptr) << c.what;
    const int skinnedWidth = shownWidth();
    const HWND old = form->Handle();
    c.remake(form.get());
    ASSERT_NE(form->Handle(), old) << c.what;
    // WaitSkinned then waits for the new window's skinner.
    SetForegroundWindow(form->Handle());
    TSkinForm* s = WaitSkinned(form->Handle());
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_TRUE(item->OnDrawItem == MakeEvent<&TSkinForm::DrawMenuItem>(s)) << c.what;
    EXPECT_TRUE(item->OnMeasureItem == MakeEvent<&TSkinForm::MeasurePopupItem>(s)) << c.what;
    // An equal width shows the items are still measured through a live skinner, the new window's.
    EXPECT_EQ(shownWidth(), skinnedWidth) << c.what;
  }
}

namespace {

// A right-to-left system, which Wine never is.
int __stdcall MidEastMetrics(int index);
// Lets the replacement reach the real GetSystemMetrics for every other index.
TImportSwap* midEast = nullptr;
int __stdcall MidEastMetrics(int index) {
  // Reports a right-to-left system for SM_MIDEASTENABLED and passes every other index to the
  // original function.
  return index == SM_MIDEASTENABLED ? 1 : midEast->Original<int(__stdcall*)(int)>()(index);
}

}  // namespace

// An item's shortcut is drawn beside its caption, at the item's right
// end left to right and from its left end in a right-to-left menu.
TEST_F(SkinMenuTest, ShortcutsAreDrawnBesideTheCaptionBothWays) {
  // Swaps user32's GetSystemMetrics for MidEastMetrics in this program's imports for as long as
  // swap lives.
  TImportSwap swap("user32.dll", "GetSystemMetrics", reinterpret_cast<const void*>(&MidEastMetrics));
  midEast = &swap;
  ASSERT_TRUE(swap.Installed());
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TPopupMenu* menu = New<TPopupMenu>(form.get());
  TMenuItem* item = AddItem(menu->Items(), "Open");
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  // A 240 by 22 item; with no shortcut the drawing holds only the caption.
  const TRect rect = Rect(0, 0, 240, 22);
  auto draw = [&](TShortCut shortCut) {
    item->SetShortCut(shortCut);
    return DrawnMenuItem(s, item, rect);
  };
  for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
    menu->SetBiDiMode(mode);
    ASSERT_EQ(menu->IsRightToLeft(), mode == bdRightToLeft);
    const char* direction = mode == bdRightToLeft ? "right to left" : "left to right";
    const Image plain = draw(0);
    // The columns where adding Ctrl+O changed the drawing are the shortcut's columns.
    const TColumns shortCut = ChangedColumns(plain, draw(ShortCut('O', {ssCtrl})), rect);
    ASSERT_GT(shortCut.Width(), 0) << "no shortcut drawn " << direction;
    item->SetCaption("");
    // The caption's columns are found the other way round, drawing without a caption and comparing
    // with the plain drawing.
    const TColumns caption = ChangedColumns(draw(0), plain, rect);
    item->SetCaption("Open");
    if (mode == bdRightToLeft) {
      // Right to left the shortcut starts at least 10 pixels in from the left end and ends before
      // the caption's first column.
      EXPECT_GE(shortCut.first, rect.left + 10) << direction;
      EXPECT_LT(shortCut.last, caption.first) << direction;
    } else {
      // Left to right it starts after the caption's last column and ends by column 229, 11 pixels
      // in from the 240 right end.
      EXPECT_GT(shortCut.first, caption.last) << direction;
      EXPECT_LE(shortCut.last, rect.right - 11) << direction;
    }
  }
  // Cleared so nothing reaches the swap through the pointer once it is gone at the end of the
  // test.
  midEast = nullptr;
}
