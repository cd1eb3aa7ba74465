// The control classification: the skinner each control of a form gets
// when its window is skinned (every family, by class, class name or
// Skin3rd row), the disable tag, the OnSkinControl event, the gates,
// raw child windows by their window class (a message box's buttons
// included), tool bars drawn from the skin, and the replacement of a
// scroll-bar skinner.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "MPlayer.h"
#include "SkinButtons.h"
#include "SkinCheckBox.h"
#include "SkinClassify.h"
#include "SkinControlSupport.h"
#include "SkinEdits.h"
#include "SkinScrollBars.h"
#include "SkinTabs.h"
#include "SkinTrackBars.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

// A button class that a Skin3rd row names "nil".
class TNilProbeButton : public TButton {
  DECLARE_CLASS(TNilProbeButton, TButton)
};
IMPLEMENT_CLASS(TNilProbeButton)

// A radio button of another library, named by a Skin3rd row.
class TRadioProbeButton : public TButtonControl {
  DECLARE_CLASS(TRadioProbeButton, TButtonControl)

 protected:
  void CreateParams(TCreateParams& params) override {
    TButtonControl::CreateParams(params);
    CreateSubClass(params, "BUTTON");
    params.Style |= BS_AUTORADIOBUTTON;
  }
};
IMPLEMENT_CLASS(TRadioProbeButton)

// A radio button of a library whose buttons paint glyph strips.
class TRzRadioProbe : public TRadioProbeButton {
  DECLARE_CLASS(TRzRadioProbe, TRadioProbeButton)
};
IMPLEMENT_CLASS(TRzRadioProbe)

// Groups of another library whose buttons share their disable tag.
class TProbeRadioGroup : public TCustomControl {
  DECLARE_CLASS(TProbeRadioGroup, TCustomControl)
};
IMPLEMENT_CLASS(TProbeRadioGroup)

class TProbeCheckGroup : public TCustomControl {
  DECLARE_CLASS(TProbeCheckGroup, TCustomControl)
};
IMPLEMENT_CLASS(TProbeCheckGroup)

namespace {

// Controls of other libraries, known to the chain by class name or
// named by Skin3rd rows.
class TUpDown : public TWinControl {
  DECLARE_CLASS(TUpDown, TWinControl)
 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControl(ICC_UPDOWN_CLASS);
    TWinControl::CreateParams(params);
    CreateSubClass(params, UPDOWN_CLASSA);
  }
};
IMPLEMENT_CLASS(TUpDown)

class TTabSet : public TCustomControl {
  DECLARE_CLASS(TTabSet, TCustomControl)
};
IMPLEMENT_CLASS(TTabSet)

class TTrackProbe : public TWinControl {
  DECLARE_CLASS(TTrackProbe, TWinControl)
 public:
  bool Transparent = false;

 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControl(ICC_BAR_CLASSES);
    TWinControl::CreateParams(params);
    CreateSubClass(params, TRACKBAR_CLASSA);
  }
};
BEGIN_PUBLISHED(TTrackProbe)
  PUBLISH(Transparent, &TTrackProbe::Transparent, &TTrackProbe::Transparent)
END_PUBLISHED

class TProgressProbe : public TWinControl {
  DECLARE_CLASS(TProgressProbe, TWinControl)
 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControl(ICC_PROGRESS_CLASS);
    TWinControl::CreateParams(params);
    CreateSubClass(params, PROGRESS_CLASSA);
  }
};
IMPLEMENT_CLASS(TProgressProbe)

class TTabStripProbe : public TCustomTabControl {
  DECLARE_CLASS(TTabStripProbe, TCustomTabControl)
};
IMPLEMENT_CLASS(TTabStripProbe)

// An edit of another library: with one button a combo box, without any
// a plain edit.
class TDcEdit : public TCustomControl {
  DECLARE_CLASS(TDcEdit, TCustomControl)
 public:
  int NumButtons = 0;

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= WS_BORDER;
  }
};
BEGIN_PUBLISHED(TDcEdit)
  PUBLISH(NumButtons, &TDcEdit::NumButtons, &TDcEdit::NumButtons)
END_PUBLISHED

class TEditProbe : public TEdit {
  DECLARE_CLASS(TEditProbe, TEdit)
};
IMPLEMENT_CLASS(TEditProbe)

class TPlayerProbe : public TCustomControl {
  DECLARE_CLASS(TPlayerProbe, TCustomControl)
};
IMPLEMENT_CLASS(TPlayerProbe)

class SkinClassifyTest : public SkinControlFixture {
 protected:
  // Controls are placed before the form is shown, so that they are
  // classified when its window is skinned.
  void SetUp() override {
    InitializeSkinControls();
    savedRows_ = Make<TStringList>();
    savedRows_->Assign(Skin()->Skin3rd());
    form_ = MakeForm(bsSingle, 80, 80, 400, 300);
  }
  void TearDown() override {
    SkinControlFixture::TearDown();
    Skin()->SetSkin3rd(savedRows_.get());
    Skin()->SkinControls = TSkinData::kDefaultSkinControls;
    Skin()->OnSkinControl.Clear();
    FinalizeSkinControls();
  }
  void ShowForm() {
    skinner_ = ShowSkinned(form_.get());
    ASSERT_NE(skinner_, nullptr);
  }
  template <class C> C* Place(TWinControl* parent, int left, int top, int width, int height) {
    C* control = New<C>(form_.get());
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // The class of the skinner attached to the control or window ("" for none).
  AnsiString SkinnerClassOf(const TControl* control) const {
    for (ISkinControl* s : skinner_->ControlSkinners())
      if (auto* skin = Cast<TSkinControl>(s->SkinnerObject());
          skin && (skin->Control() == control || skin->GraphicControl() == control))
        return skin->ClassName();
    return "";
  }
  AnsiString SkinnerClassOf(HWND window) const {
    for (ISkinControl* s : skinner_->ControlSkinners())
      if (s->SkinnedWindow() == window) return s->SkinnerObject()->ClassName();
    return "";
  }
  TOwn<TStringList> savedRows_;

  HWND RawChild(const wchar_t* cls, DWORD style, HWND parent, int top) {
    return CreateWindowExW(0, cls, L"raw", WS_CHILD | WS_VISIBLE | style, 10, top, 120, 24, parent, nullptr, nullptr,
                           nullptr);
  }
};

struct TSupplyButtonSkinner : TObject {
  int calls = 0;
  AnsiString lastClass;
  void Supply(TComponent*, TSkinData*, TControl*, TControl* control, const AnsiString& className,
              TComponent*& skinned) {
    ++calls;
    lastClass = className;
    if (Is<TPanel>(control)) skinned = New<TSkinButton>(control);
  }
};

}  // namespace

TEST_F(SkinClassifyTest, FormControlsGetTheirSkinners) {
  TButton* button = Place<TButton>(form_.get(), 10, 10, 80, 26);
  TBitBtn* bitButton = Place<TBitBtn>(form_.get(), 100, 10, 80, 26);
  TCheckBox* check = Place<TCheckBox>(form_.get(), 190, 10, 100, 20);
  TGroupBox* group = Place<TGroupBox>(form_.get(), 10, 50, 180, 100);
  TCheckBox* inGroup = Place<TCheckBox>(group, 10, 20, 100, 20);
  TPanel* panel = Place<TPanel>(form_.get(), 200, 50, 180, 100);
  TButton* inPanel = Place<TButton>(panel, 10, 10, 80, 26);
  TLabel* label = Place<TLabel>(panel, 10, 50, 60, 16);
  TMemo* memo = Place<TMemo>(form_.get(), 10, 160, 180, 80);
  ShowForm();

  struct TCase {
    const TControl* control;
    const char* skinner;
  };
  const TCase cases[] = {
      {button, "TSkinButton"}, {bitButton, "TSkinBitButton"}, {check, "TSkinCheckBox"},
      {group, "TSkinGroupBox"}, {inGroup, "TSkinCheckBox"},   {panel, "TSkinBox"},
      {inPanel, "TSkinButton"}, {label, ""},                   {memo, "TSkinScrollbar"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SkinnerClassOf(c.control), c.skinner) << c.control->ClassName();
  // The panel is recoloured; nothing is attached twice.
  EXPECT_EQ(panel->Color(), Skin()->ColorButtonFace);
  EXPECT_EQ(skinner_->ControlSkinners().size(), 8u);
  EXPECT_EQ(SendMessageA(button->Handle(), SKM_ISSKINNED, 0, 0), 1);
}

TEST_F(SkinClassifyTest, EveryControlFamilyReachesItsSkinner) {
  TPageControl* pages = Place<TPageControl>(form_.get(), 10, 10, 180, 100);
  auto* sheet = New<TTabSheet>(form_.get());
  sheet->SetPageControl(pages);
  TPageControl* buttonPages = Place<TPageControl>(form_.get(), 200, 10, 180, 60);
  buttonPages->SetStyle(tsButtons);
  auto* tabs = Place<TTabStripProbe>(form_.get(), 200, 80, 180, 40);
  auto* tabSet = Place<TTabSet>(form_.get(), 200, 125, 180, 20);
  TComboBox* combo = Place<TComboBox>(form_.get(), 10, 120, 120, 24);
  TEdit* edit = Place<TEdit>(form_.get(), 10, 150, 120, 24);
  auto* upDown = Place<TUpDown>(form_.get(), 140, 150, 17, 24);
  // Kinds given by Skin3rd rows.
  auto* track = Place<TTrackProbe>(form_.get(), 10, 180, 120, 30);
  auto* progress = Place<TProgressProbe>(form_.get(), 140, 180, 120, 20);
  TDateTimePicker* picker = Place<TDateTimePicker>(form_.get(), 270, 180, 120, 24);
  auto* framed = Place<TEditProbe>(form_.get(), 10, 220, 120, 24);
  auto* borderless = Place<TEditProbe>(form_.get(), 140, 220, 120, 24);
  borderless->SetBorderStyle(bsNone);
  auto* dcCombo = Place<TDcEdit>(form_.get(), 270, 220, 120, 24);
  dcCombo->NumButtons = 1;
  auto* dcEdit = Place<TDcEdit>(form_.get(), 270, 250, 120, 24);
  auto* dcOther = Place<TDcEdit>(form_.get(), 140, 250, 120, 24);
  dcOther->NumButtons = 2;
  auto* player = Place<TMediaPlayer>(form_.get(), 10, 270, 180, 24);
  auto* playerProbe = Place<TPlayerProbe>(form_.get(), 200, 270, 180, 24);
  for (const char* row : {"TTrackProbe=TrackBar", "tprogressprobe=progress", "TDateTimePicker=DateTimePicker",
                          "TEditProbe=Edit", "TPlayerProbe=MediaPlayer"})
    Skin()->Skin3rd()->Add(row);
  // The default rows make a tab set a panel; without that row the chain decides.
  Skin()->Skin3rd()->Delete(Skin()->Skin3rd()->IndexOf("TTabSet=panel"));
  ShowForm();

  struct TCase {
    const TControl* control;
    const char* skinner;
  };
  const TCase cases[] = {
      {pages, "TSkinTab"},        {sheet, "TSkinTabSheet"},      {buttonPages, "TSkinTabBtn"},
      {tabs, "TSkinTab"},         {tabSet, "TSkinTab31"},        {combo, "TSkinComBox"},
      {edit, "TSkinEdit"},        {upDown, "TSkinUpDown"},       {track, "TSkinTrackBar"},
      {progress, "TSkinProgress"}, {picker, "TSkinDateTime"},    {framed, "TSkinEdit"},
      {borderless, ""},           {dcCombo, "TSkinComBox"},      {dcOther, ""},
      {player, "TSkinMP"},        {playerProbe, "TSkinMP"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SkinnerClassOf(c.control), c.skinner) << c.control->ClassName();
  // That edit's window is subclassed as a raw window.
  EXPECT_EQ(SkinnerClassOf(dcEdit->Handle()), "TSkinEdit");
  // A tab control that is not a page control paints its graphic children.
  auto optionOf = [this](const TControl* control) {
    for (ISkinControl* s : skinner_->ControlSkinners())
      if (auto* skin = Cast<TSkinControl>(s->SkinnerObject()); skin && skin->Control() == control)
        return skin->SubclassOption();
    return -1;
  };
  EXPECT_EQ(optionOf(tabs), kTabPaintGraphicChildren);
  EXPECT_EQ(optionOf(pages), 0);
  EXPECT_TRUE(track->Transparent);

  // Without the skin's tabs or with their gate off, tab controls keep their look.
  skinner_->FreeControlSkinners();
  Skin()->SkinControls.Exclude(xcTab);
  Skin()->SkinControls.Exclude(xcCombo);
  Skin()->SkinControls.Exclude(xcButton);
  skinner_->SkinAllControls(form_.get());
  EXPECT_EQ(SkinnerClassOf(player), "");
  EXPECT_EQ(SkinnerClassOf(playerProbe), "");
  EXPECT_EQ(SkinnerClassOf(pages), "");
  EXPECT_EQ(SkinnerClassOf(sheet), "");
  EXPECT_EQ(SkinnerClassOf(combo), "");
  EXPECT_EQ(SkinnerClassOf(picker), "");
  EXPECT_EQ(SkinnerClassOf(edit), "TSkinEdit");
}

TEST_F(SkinClassifyTest, DisableTagSkin3rdAndTheBitButtonGate) {
  TButton* tagged = Place<TButton>(form_.get(), 10, 10, 80, 26);
  tagged->SetTag(99);
  auto* group = Place<TProbeRadioGroup>(form_.get(), 10, 50, 180, 80);
  group->SetTag(99);
  TCheckBox* inGroup = Place<TCheckBox>(group, 10, 10, 100, 20);
  auto* nil = Place<TNilProbeButton>(form_.get(), 100, 10, 80, 26);
  auto* radio = Place<TRadioProbeButton>(form_.get(), 200, 10, 100, 20);
  TBitBtn* bitButton = Place<TBitBtn>(form_.get(), 200, 50, 80, 26);
  Skin()->Skin3rd()->Add("TNilProbeButton=nil");
  Skin()->Skin3rd()->Add("tradioprobebutton=RadioButton");
  Skin()->SkinControls.Exclude(xcBitBtn);
  ShowForm();

  EXPECT_EQ(SkinnerClassOf(tagged), "");
  EXPECT_EQ(inGroup->Tag(), 99);
  EXPECT_EQ(SkinnerClassOf(inGroup), "");
  EXPECT_EQ(SkinnerClassOf(nil), "");
  EXPECT_EQ(SkinnerClassOf(radio), "TSkinRadioButton");
  // Without bit buttons in the set a bit button is not a plain button either.
  EXPECT_EQ(SkinnerClassOf(bitButton), "");
}

// Radio and check groups named by Skin3rd rows: their buttons are
// skinned, and only the glyph-strip kind takes the skin's colour.
TEST_F(SkinClassifyTest, GroupButtonsKeepTheirColourUnlessPaintedAsGlyphStrips) {
  auto* radios = Place<TProbeRadioGroup>(form_.get(), 10, 10, 180, 80);
  auto* radio = Place<TRadioProbeButton>(radios, 10, 10, 100, 20);
  auto* glyphRadio = Place<TRzRadioProbe>(radios, 10, 40, 100, 20);
  auto* checks = Place<TProbeCheckGroup>(form_.get(), 200, 10, 180, 80);
  TCheckBox* check = Place<TCheckBox>(checks, 10, 10, 100, 20);
  for (TControl* c : std::initializer_list<TControl*>{radio, glyphRadio, check}) c->SetColor(clWhite);
  Skin()->Skin3rd()->Add("TProbeRadioGroup=Radiogroup");
  Skin()->Skin3rd()->Add("TProbeCheckGroup=CheckGroup");
  ShowForm();

  struct TCase {
    const TControl* control;
    const char* skinner;
    TColor colour;
  };
  const TColor face = Skin()->ColorButtonFace;
  const TCase cases[] = {
      {radios, "TSkinGroupBox", face},        {radio, "TSkinRadioButton", clWhite},
      {glyphRadio, "TSkinObjImage", face},    {checks, "TSkinGroupBox", face},
      {check, "TSkinCheckBox", clWhite},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SkinnerClassOf(c.control), c.skinner) << c.control->ClassName();
    EXPECT_EQ(c.control->Color(), c.colour) << c.control->ClassName();
  }
}

TEST_F(SkinClassifyTest, OnSkinControlSuppliesTheSkinner) {
  TSupplyButtonSkinner supplier;
  Skin()->OnSkinControl = MakeEvent<&TSupplyButtonSkinner::Supply>(&supplier);
  TPanel* panel = Place<TPanel>(form_.get(), 10, 10, 120, 40);
  TButton* inPanel = Place<TButton>(panel, 5, 5, 80, 26);
  ShowForm();
  EXPECT_GT(supplier.calls, 0);
  EXPECT_EQ(SkinnerClassOf(panel), "TSkinButton");
  // The panel's children are still classified, by the chain.
  EXPECT_EQ(SkinnerClassOf(inPanel), "TSkinButton");
  EXPECT_EQ(skinner_->ControlSkinners().size(), 2u);
}

TEST_F(SkinClassifyTest, RawChildWindowsByTheirClass) {
  ShowForm();
  const HWND form = form_->Handle();
  struct TCase {
    const wchar_t* cls;
    DWORD style;
    const char* skinner;
  };
  const TCase cases[] = {
      {L"BUTTON", BS_PUSHBUTTON, "TSkinButton"},
      {L"BUTTON", BS_DEFPUSHBUTTON, "TSkinButton"},
      {L"BUTTON", BS_AUTOCHECKBOX, "TSkinCheckBox"},
      {L"BUTTON", BS_AUTO3STATE, "TSkinCheckBox"},
      {L"BUTTON", BS_AUTORADIOBUTTON, "TSkinRadioButton"},
      {L"BUTTON", BS_RADIOBUTTON, "TSkinRadioButton"},
      {L"BUTTON", BS_OWNERDRAW, ""},
      {L"BUTTON", BS_GROUPBOX, ""},
      {L"BUTTON", BS_PUSHBUTTON | BS_BITMAP, ""},
      {L"SCROLLBAR", SBS_SIZEGRIP, "TSkinSizer"},
      {L"SCROLLBAR", SBS_VERT | WS_TABSTOP, ""},
      {L"STATIC", 0, ""},
      {L"COMBOBOX", CBS_DROPDOWNLIST, "TSkinComBox"},
      {L"COMBOBOX", CBS_DROPDOWN, "TSkinComBox"},
      {L"COMBOBOX", CBS_SIMPLE, ""},
      {L"EDIT", WS_BORDER, "TSkinEdit"},
      {L"SysTabControl32", 0, "TSkinTab"},
      {L"SysTabControl32", TCS_OWNERDRAWFIXED, ""},
      {L"SysTreeView32", WS_VSCROLL, ""},
      {L"msctls_progress32", 0, ""},
  };
  int top = 0;
  for (const TCase& c : cases) {
    const HWND child = RawChild(c.cls, c.style, form, top += 20);
    skinner_->ClassifyChildWindow(child);
    EXPECT_EQ(SkinnerClassOf(child), c.skinner) << &c - cases;
  }
  // Windows of the library's classes, met without their control objects.
  const struct {
    const wchar_t* cls;
    const char* skinner;
  } libraryClasses[] = {
      {L"TCheckBox", "TSkinCheckBox"},
      {L"TComboBox", "TSkinComBox"},
      {L"TButton", "TSkinButton"},
      {L"TProgressBar", "TSkinProgress"},
  };
  for (const auto& c : libraryClasses) {
    WNDCLASSW cls{};
    if (!GetClassInfoW(GetModuleHandleW(nullptr), c.cls, &cls)) {
      cls.lpfnWndProc = DefWindowProcW;
      cls.hInstance = GetModuleHandleW(nullptr);
      cls.lpszClassName = c.cls;
      RegisterClassW(&cls);
    }
    const HWND child = RawChild(c.cls, 0, form, top += 20);
    skinner_->ClassifyChildWindow(child);
    EXPECT_EQ(SkinnerClassOf(child), c.skinner) << c.skinner;
  }
  // An extended combo box: the combo box inside it.
  InitCommonControl(ICC_USEREX_CLASSES);
  const HWND extended = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 200, 120,
                                        150, 100, form, nullptr, nullptr, nullptr);
  ASSERT_NE(GetTopWindow(extended), nullptr);
  skinner_->ClassifyChildWindow(extended);
  EXPECT_EQ(SkinnerClassOf(extended), "");
  EXPECT_EQ(SkinnerClassOf(GetTopWindow(extended)), "TSkinComBox");
  const std::size_t skinned = skinner_->ControlSkinners().size();
  skinner_->ClassifyChildWindow(extended);
  EXPECT_EQ(skinner_->ControlSkinners().size(), skinned);
  // A dialog-like child: its children first, then itself.
  const HWND inner = CreateWindowExW(0, L"#32770", L"", WS_CHILD | WS_VISIBLE, 200, 10, 150, 100, form, nullptr,
                                     nullptr, nullptr);
  const HWND innerButton = RawChild(L"BUTTON", BS_PUSHBUTTON, inner, 10);
  skinner_->ClassifyChildWindow(inner);
  EXPECT_EQ(SkinnerClassOf(inner), "TSkinBoxH");
  EXPECT_EQ(SkinnerClassOf(innerButton), "TSkinButton");
  // Once only.
  const std::size_t count = skinner_->ControlSkinners().size();
  skinner_->ClassifyChildWindow(innerButton);
  EXPECT_EQ(skinner_->ControlSkinners().size(), count);

  // Gated off: nothing.
  Skin()->SkinControls.Exclude(xcButton);
  const HWND ungated = RawChild(L"BUTTON", BS_PUSHBUTTON, form, 280);
  skinner_->ClassifyChildWindow(ungated);
  EXPECT_EQ(SkinnerClassOf(ungated), "");
}

TEST_F(SkinClassifyTest, MessageBoxButtonsAreSkinned) {
  ShowForm();
  static int skinnedButtons = -1;
  skinnedButtons = -1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) __attribute__((stdcall)) {
    HWND box = FindWindowA("#32770", "Classified box");
    if (!box) return;
    TSkinForm* s = SkinManager->FindSkinForm(box);
    if (!s || s->Stage() != kStageRunning) return;
    skinnedButtons = 0;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = {};
      GetClassNameA(c, cls, sizeof cls);
      if (lstrcmpiA(cls, "Button") == 0 && SendMessageA(c, SKM_ISSKINNED, 0, 0) == 1) ++skinnedButtons;
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  MessageBoxA(form_->Handle(), "A message", "Classified box", MB_OKCANCEL);
  KillTimer(nullptr, timer);
  EXPECT_EQ(skinnedButtons, 2);
  PumpMessages(50);
  SkinManager->PurgeReleased();
}

TEST_F(SkinClassifyTest, ToolBarButtonsDrawnFromTheSkin) {
  InitCommonControl(ICC_BAR_CLASSES);
  TToolBar* toolBar = Place<TToolBar>(form_.get(), 0, 0, 400, 30);
  auto* first = New<TToolButton>(form_.get());
  first->SetParent(toolBar);
  auto* second = New<TToolButton>(form_.get());
  second->SetParent(toolBar);
  second->SetLeft(100);
  ShowForm();
  EXPECT_EQ(SkinnerClassOf(toolBar), "TSkinToolBarBox");
  EXPECT_TRUE(toolBar->Flat());
  EXPECT_TRUE(toolBar->OnCustomDrawButton);
  EXPECT_EQ(SkinnerClassOf(first), "");

  // The bar paints its buttons through the handlers.
  TBitmap* strip = Skin()->SkinButtons->Bitmap.get();
  const HWND bar = toolBar->Handle();
  RECT r{};
  SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  const int x = r.left + 11, y = (r.top + r.bottom) / 2;
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(bar, x, y), StripCentre(strip, kButtonNormal, 5));

  // The frame of each drawing state (the system draws its own hot look
  // over it under this platform, so the handler is asked directly).
  auto* box = Cast<TSkinToolBarBox>(skinner_->ControlSkinners().front()->SkinnerObject());
  ASSERT_NE(box, nullptr);
  struct TCase {
    TCustomDrawState state;
    int frame;  // 0: nothing drawn
  };
  const TCase cases[] = {
      {{}, kButtonNormal},        {{cdsSelected}, kButtonPressed},      {{cdsHot}, kButtonHot},
      {{cdsFocused}, kButtonHot}, {{cdsSelected, cdsHot}, kButtonPressed}, {{cdsDisabled}, 0},
      {{cdsGrayed, cdsHot}, kButtonHot}, {{cdsChecked}, 0},    {{cdsDefault}, kButtonNormal},
  };
  TOwn<TBitmap> target = Make<TBitmap>();
  target->SetSize(100, 30);
  for (const TCase& c : cases) {
    FillSolid(target->Canvas()->Handle(), Rect(0, 0, 100, 30), clBlack);
    toolBar->Canvas()->SetHandle(target->Canvas()->Handle());
    bool defaultDraw = true;
    box->DrawToolButton(toolBar, first, c.state, defaultDraw);
    toolBar->Canvas()->SetHandle(nullptr);
    EXPECT_TRUE(defaultDraw);
    EXPECT_EQ(PixelOf(target.get(), first->Left() + 11, first->Top() + 11),
              c.frame ? StripCentre(strip, c.frame, 5) : 0u)
        << &c - cases;
  }

  // Unskinned: the bar's handlers go with the skinner.
  skinner_->FreeControlSkinners();
  EXPECT_FALSE(toolBar->OnCustomDrawButton);
}

// The items of a tool bar's menu and of a tool button's menu (one not
// owned by the form) get the skin's item handlers; unskinned, they lose
// them, and measuring an item no longer reaches the freed skinner (freed
// memory is filled in this test program).
TEST_F(SkinClassifyTest, ToolBarMenuItemsLoseTheSkinsHandlersWhenUnskinned) {
  InitCommonControl(ICC_BAR_CLASSES);
  auto addItem = [](TMenuItem* parent, const char* caption) {
    TMenuItem* item = New<TMenuItem>(parent->Owner());
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  TMainMenu* barMenu = New<TMainMenu>(form_.get());
  TMenuItem* file = addItem(barMenu->Items(), "File");
  TMenuItem* open = addItem(file, "Open");
  TOwn<TPopupMenu> elsewhere = Make<TPopupMenu>(nullptr);
  TMenuItem* tools = addItem(elsewhere->Items(), "Tools");
  TMenuItem* options = addItem(tools, "Options");
  TToolBar* toolBar = Place<TToolBar>(form_.get(), 0, 0, 400, 30);
  toolBar->SetMenu(barMenu);
  auto* button = New<TToolButton>(form_.get());
  button->SetParent(toolBar);
  button->SetMenuItem(tools);
  ShowForm();
  TMenuItem* const items[] = {file, open, tools, options};
  for (const TMenuItem* item : items)
    ASSERT_TRUE(item->OnMeasureItem == MakeEvent<&TSkinForm::MeasureMenuItem>(skinner_)) << item->Caption();

  Skin()->SetActive(false);
  ASSERT_TRUE(PumpUntil([&] { return !SkinManager->FindSkinForm(form_->Handle()); }, 2000));
  TOwn<TBitmap> face = Make<TBitmap>();
  face->SetSize(100, 20);
  for (TMenuItem* item : items) {
    EXPECT_FALSE(item->OnDrawItem) << item->Caption();
    EXPECT_FALSE(item->OnMeasureItem) << item->Caption();
    int width = 0, height = 0;
    item->MeasureItem(face->Canvas(), width, height);
  }
  Skin()->SetActive(true);
  EXPECT_NE(WaitSkinned(form_->Handle()), nullptr);
}

TEST_F(SkinClassifyTest, ScrollSkinnerReplacedOnRequest) {
  TMemo* memo = Place<TMemo>(form_.get(), 10, 10, 200, 100);
  ShowForm();
  // The old skinner is marked to tell it from its replacement.
  ASSERT_EQ(skinner_->ControlSkinners().size(), 1u);
  Cast<TSkinControl>(skinner_->ControlSkinners().front()->SkinnerObject())->SetSubclassOption(7);
  SendMessageA(form_->Handle(), SKM_REPLACESCROLL, reinterpret_cast<WPARAM>(memo->Handle()), 0);
  ASSERT_EQ(skinner_->ControlSkinners().size(), 1u);
  EXPECT_EQ(Cast<TSkinControl>(skinner_->ControlSkinners().front()->SkinnerObject())->SubclassOption(), 0);
  EXPECT_EQ(SkinnerClassOf(memo), "TSkinScrollbar");
  EXPECT_EQ(SendMessageA(memo->Handle(), SKM_ISSKINNED, 0, 0), 1);
}

// A hidden panel sized from its tool button before the bar had a window
// (the window made for skinning sizes the button afresh): the button
// already has the bar's button size, and skinning leaves the panel alone.
TEST_F(SkinClassifyTest, HiddenToolBarIsSkinnedWithoutResizingItsPanel) {
  InitCommonControl(ICC_BAR_CLASSES);
  TPanel* panel = Place<TPanel>(form_.get(), 1, 1, 100, 24);
  panel->SetVisible(false);
  TToolBar* toolBar = Place<TToolBar>(panel, 1, 1, 98, 22);
  toolBar->SetAlign(alClient);
  toolBar->SetAutoSize(true);
  toolBar->SetList(true);
  toolBar->SetShowCaptions(true);
  auto* button = New<TToolButton>(form_.get());
  button->SetParent(toolBar);
  button->SetCaption("Go");
  toolBar->SetButtonWidth(75);
  ASSERT_FALSE(toolBar->HandleAllocated());
  EXPECT_EQ(button->Width(), 75);
  panel->SetWidth(button->Width() + 2);
  ShowForm();
  EXPECT_EQ(SkinnerClassOf(toolBar), "TSkinToolBarBox");
  EXPECT_TRUE(toolBar->HandleAllocated());
  EXPECT_TRUE(toolBar->Flat());
  EXPECT_EQ(panel->Width(), 77);
  EXPECT_EQ(toolBar->Width(), 75);
}
