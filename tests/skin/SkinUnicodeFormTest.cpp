// The skin on Unicode forms with Chinese texts, as every window of the
// program is one, on the Western code page (1252), where those texts have
// no 8-bit form: the caption, the menus and the controls show the wide
// texts. Where a text is drawn is found by drawing it away and back; its
// width tells the wide text from its 8-bit form ("??").
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "SkinClassify.h"
#include "SkinControlSupport.h"
#include "SkinControl.h"
#include "SkinManager.h"
#include "SkinMenu.h"
#include "SkinWindowSupport.h"
#include "TestEnvironment.h"
#include "UcButtons.h"
#include "UcComCtrls.h"
#include "UcForms.h"
#include "UcMenus.h"
#include "UcStdCtrls.h"

namespace {

const WideString kTitle = L"\x804A\x5929\x7FFB\x8BD1\x52A9\x624B";   // 聊天翻译助手
const WideString kSettings = L"\x7FFB\x8BD1\x8BBE\x7F6E";            // 翻译设置
const WideString kShowWindow = L"\x663E\x793A\x4E3B\x7A97\x53E3";    // 显示主窗口
const WideString kExit = L"\x9000\x51FA\x7A0B\x5E8F";                // 退出程序
const WideString kAutoRead = L"\x81EA\x52A8\x6717\x8BFB";            // 自动朗读
const WideString kStart = L"\x5F00\x59CB\x7FFB\x8BD1";               // 开始翻译
const WideString kFunctions = L"\x529F\x80FD\x8BBE\x7F6E";           // 功能设置
const WideString kAbout = L"\x5173\x4E8E\x6211\x4EEC";               // 关于我们
const WideString kChineseName = L"\x4E2D\x6587\x0028\x7B80\x4F53\x0029";  // 中文(简体)

// The width of a text in a font.
int TextWidth(HFONT font, const WideString& text) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// The width of what showing a text draws into the window in the area
// (only in its colour when one is given).
int InkWidth(HWND window, const RECT& area, const std::function<void(bool)>& show,
             std::optional<TColor> colour = std::nullopt) {
  show(false);
  PumpMessages(100);
  const Image without = WindowPixels(window);
  show(true);
  PumpMessages(100);
  return ChangedColumns(without, WindowPixels(window), area, colour ? std::optional(Rgb(*colour)) : std::nullopt)
      .Width();
}

// The drawn width of a text in its font, give or take the blank edges
// of its first and last glyph; its 8-bit form ("?" each) is far narrower.
void ExpectDrawnWide(int ink, HFONT font, const WideString& text, const char* what) {
  const int wide = TextWidth(font, text);
  ASSERT_GT(wide - TextWidth(font, WideString(text.size(), L'?')), 8) << "the forms must tell apart";
  EXPECT_LE(ink, wide) << what;
  EXPECT_GE(ink, wide - 4) << what;
}

class SkinUnicodeFormTest : public PatternSkinTest {
 protected:
  // Skinned windows get their controls skinned, as in the program.
  void SetUp() override {
    InitializeSkinControls();
    form_.reset(NewForm<TUcForm>(nullptr));
    form_->SetBorderStyle(bsSingle);
    form_->SetBorderIcons({biSystemMenu, biMinimize});
    form_->SetBounds(120, 100, 420, 300);
    form_->SetCaption(kTitle);
  }
  void TearDown() override {
    form_.reset();
    FinalizeSkinControls();
  }
  HFONT CaptionFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    captionFont_ = Make<TFont>();
    captionFont_->AssignLogFont(metrics.lfCaptionFont);
    return captionFont_->Handle();
  }
  TOwn<TUcForm> form_;
  TOwn<TFont> captionFont_;
};

}  // namespace

TEST_F(SkinUnicodeFormTest, TheCaptionShowsTheWideTitleAndFollowsItsChanges) {
  TSkinForm* s = ShowSkinned(form_.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form_->Handle();
  ASSERT_TRUE(IsWindowUnicode(w));
  const RECT band{0, 0, 420, s->CaptionHeight()};
  for (const WideString& caption : {kTitle, kSettings}) {
    const int ink = InkWidth(
        w, band, [&](bool shown) { form_->SetCaption(shown ? caption : WideString()); }, Skin()->ColorTitleTextActive);
    ExpectDrawnWide(ink, CaptionFont(), caption, "caption");
    wchar_t text[32] = {};
    GetWindowTextW(w, text, 32);
    EXPECT_EQ(WideString(text), caption);
  }
  SaveWindowScreenshot(w, "skin-unicode-caption");
}

TEST_F(SkinUnicodeFormTest, MenuItemsAndTheMenuBarShowWideCaptions) {
  TMainMenu* bar = New<TMainMenu>(form_.get());
  auto add = [&](TMenuItem* parent, const WideString& caption) {
    auto* item = New<TUcMenuItem>(form_.get());
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  TUcMenuItem* functions = add(bar->Items(), kFunctions);
  add(functions, kAutoRead)->SetChecked(true);
  add(bar->Items(), kAbout);
  form_->SetMenu(bar);
  auto* popup = New<TUcPopupMenu>(form_.get());
  TUcMenuItem* show = add(popup->Items(), kShowWindow);
  show->SetDefault(true);
  add(popup->Items(), L"-");
  TUcMenuItem* exit = add(popup->Items(), kExit);
  TSkinForm* s = ShowSkinned(form_.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form_->Handle();

  // The bar's buttons, drawn by the skin in the menu band.
  TSkinMenu* menuBar = s->MenuBar();
  ASSERT_NE(menuBar, nullptr);
  ASSERT_EQ(menuBar->ButtonCount(), 2);
  EXPECT_EQ(menuBar->Button(0)->Caption, kFunctions);
  EXPECT_EQ(menuBar->Button(1)->Caption, kAbout);
  const TRect first = menuBar->Button(0)->Bounds;
  const int barInk = InkWidth(
      w, first,
      [&](bool shown) {
        menuBar->Button(0)->Caption = shown ? kFunctions : WideString();
        s->PaintFrame(nullptr);
      },
      Skin()->ColorMenuBarText);
  ExpectDrawnWide(barInk, Screen->MenuFont()->Handle(), kFunctions, "menu bar");

  // Popup items as the skin draws them.
  const TRect rect = Rect(0, 0, 200, 22);
  for (TUcMenuItem* item : {show, exit}) {
    const WideString caption = item->Caption();
    const Image with = DrawnMenuItem(s, item, rect);
    item->SetCaption(L"");
    const Image without = DrawnMenuItem(s, item, rect);
    item->SetCaption(caption);
    TOwn<TFont> font = Make<TFont>();
    font->Assign(Screen->MenuFont());
    if (item->Default()) font->SetStyle({fsBold});
    ExpectDrawnWide(ChangedColumns(without, with, rect, Rgb(Skin()->ColorMenuText)).Width(), font->Handle(), caption,
                    "popup item");
  }

  // The real menus, to look at.
  {
    TMenuWatch watch([&](HWND menu) {
      if (!menu) return false;
      SavePng(WindowPixels(menu), ScreenshotPath("skin-unicode-popup-menu"));
      return true;
    });
    popup->Popup(200, 200);
  }
  {
    TMenuWatch watch([&](HWND menu) {
      if (!menu || watch.Ticks() < 3) return false;
      SavePng(CaptureWindow(w), ScreenshotPath("skin-unicode-menu-bar"));
      return true;
    });
    SendMessageA(w, WM_NCLBUTTONDOWN, HTMENU, ScreenPointAt(w, first.left + 5, first.top + 5));
  }
}

TEST_F(SkinUnicodeFormTest, ControlsShowTheirWideTexts) {
  auto place = [&](auto* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  };
  auto* pages = place(New<TUcPageControl>(form_.get()), form_.get(), 10, 10, 390, 150);
  TUcTabSheet* sheets[2] = {New<TUcTabSheet>(form_.get()), New<TUcTabSheet>(form_.get())};
  for (int i = 0; i < 2; ++i) {
    sheets[i]->SetPageControl(pages);
    sheets[i]->SetCaption(i == 0 ? kFunctions : kAbout);
  }
  auto* check = place(New<TUcCheckBox>(form_.get()), sheets[0], 10, 10, 200, 22);
  check->SetCaption(kAutoRead);
  auto* combo = place(New<TUcComboBox>(form_.get()), sheets[0], 10, 40, 200, 24);
  combo->SetStyle(csDropDownList);
  for (const WideString& item : {kChineseName, WideString(L"English")}) combo->Items()->Add(item);
  combo->SetItemIndex(0);
  auto* start = place(New<TUcBitBtn>(form_.get()), form_.get(), 10, 180, 120, 30);
  start->SetCaption(kStart);
  TSkinForm* s = ShowSkinned(form_.get());
  ASSERT_NE(s, nullptr);
  auto skinnerOf = [&](const TControl* control) -> AnsiString {
    for (ISkinControl* skinner : s->ControlSkinners())
      if (auto* c = Cast<TSkinControl>(skinner->SkinnerObject()); c && c->Control() == control) return c->ClassName();
    return "";
  };
  EXPECT_EQ(skinnerOf(pages), "TSkinTab");
  EXPECT_EQ(skinnerOf(check), "TSkinCheckBox");
  EXPECT_EQ(skinnerOf(combo), "TSkinComBox");
  EXPECT_EQ(skinnerOf(start), "TSkinBitButton");
  SaveWindowScreenshot(form_->Handle(), "skin-unicode-controls");

  const int checkInk = InkWidth(check->Handle(), {0, 0, 200, 22},
                                [&](bool shown) { check->SetCaption(shown ? kAutoRead : WideString()); });
  ExpectDrawnWide(checkInk, check->Font()->Handle(), kAutoRead, "check box");
  const int buttonInk = InkWidth(start->Handle(), {0, 0, 120, 30},
                                 [&](bool shown) { start->SetCaption(shown ? kStart : WideString()); });
  ExpectDrawnWide(buttonInk, start->Font()->Handle(), kStart, "bit button");
  // The tab that is not chosen, in its text colour.
  RECT tab{};
  SendMessageW(pages->Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
  const int tabInk = InkWidth(
      pages->Handle(), tab, [&](bool shown) { sheets[1]->SetCaption(shown ? kAbout : WideString(L" ")); },
      Skin()->SkinTabs->NormalColour2);
  ExpectDrawnWide(tabInk, pages->Font()->Handle(), kAbout, "tab");

  // The drop-down list keeps its wide items under the skin.
  SendMessageW(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessages(100);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
  EXPECT_TRUE(IsWindowUnicode(info.hwndList));
  wchar_t text[32] = {};
  SendMessageW(info.hwndList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(WideString(text), kChineseName);
  SendMessageW(combo->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  GetWindowTextW(combo->Handle(), text, 32);
  EXPECT_EQ(WideString(text), kChineseName);
}

// A version set at run time into an auto-sized label on a page that is not
// shown, as the program's About page gets it, shows whole once the page
// is: the same pixels as in a label with room to spare.
TEST_F(SkinUnicodeFormTest, ALabelSetOnAHiddenPageShowsAllOfItsText) {
  form_->Font()->SetName("Tahoma");
  form_->Font()->SetHeight(-11);
  auto* pages = New<TUcPageControl>(form_.get());
  pages->SetParent(form_.get());
  pages->SetBounds(10, 10, 390, 150);
  TUcTabSheet* sheets[2] = {New<TUcTabSheet>(form_.get()), New<TUcTabSheet>(form_.get())};
  for (int i = 0; i < 2; ++i) {
    sheets[i]->SetPageControl(pages);
    sheets[i]->SetCaption(i == 0 ? kFunctions : kAbout);
  }
  pages->SetActivePage(sheets[0]);
  auto* version = New<TUcLabel>(form_.get());
  version->SetParent(sheets[1]);
  version->SetBounds(112, 24, 10, 13);
  version->SetCaption(L"1.0.0");
  ASSERT_NE(ShowSkinned(form_.get()), nullptr);
  pages->SetActivePage(sheets[1]);
  PumpMessages(100);
  const RECT area{100, 24, version->Left() + version->Width() + 20, 24 + version->Height()};
  const Image shown = CaptureClient(sheets[1]->Handle(), area);
  version->SetAutoSize(false);
  version->SetWidth(version->Width() + 20);
  PumpMessages(100);
  EXPECT_EQ(CaptureClient(sheets[1]->Handle(), area).pixels, shown.pixels);
}
