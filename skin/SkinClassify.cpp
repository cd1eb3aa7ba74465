/*
 * Chooses and attaches the skinner for each control of a form and each raw child window.
 * ClassifyComponent runs a fixed order: a disable tag, an existing skinner or a missing parent
 * ends it, then the skin's OnSkinControl callback, then the Skin3rd table mapping class names to
 * kinds, then built-in tests by class and class name, where the first match wins. Most branches
 * are gated by the skin data's SkinControls set, and containers recurse through ClassifyChildren
 * or ClassifyOwnedComponents. InitializeSkinControls installs the file-level classifier as
 * TSkinForm's ControlLayer, and TSkinToolBarBox draws tool bars through custom-draw events hooked
 * here.
 */
#include "SkinClassify.h"

#include <algorithm>
#include <initializer_list>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "SkinButtons.h"
#include "SkinCheckBox.h"
#include "SkinEdits.h"
#include "SkinMediaPlayer.h"
#include "SkinScrollBars.h"
#include "SkinTabs.h"
#include "SkinTrackBars.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinToolBarBox)

namespace {

// The instance whose address InitializeSkinControls installs and FinalizeSkinControls removes.
TSkinClassifier classifier;

TSkinData& DataOf(const TSkinForm& skinner) { return *skinner.SkinData(); }

// A control type is skinned only when the skin data lists it in SkinControls.
bool Gate(const TSkinForm& skinner, TSkinControlType type) { return DataOf(skinner).SkinControls.Contains(type); }

bool HasTabs(const TSkinForm& skinner) { return DataOf(skinner).SkinTabs != nullptr; }

bool IsOneOf(const AnsiString& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// A skinner owned by the control and attached to it.
template <class S> S* AttachTo(TSkinForm& skinner, TControl* control, bool recolour = false, int option = 0) {
  // Graphic controls get no skinner and nullptr comes back. The subclass option is set before
  // AttachToControl so attaching already sees it.
  if (!Is<TWinControl>(control)) return nullptr;
  S* s = New<S>(control);
  s->SetSubclassOption(option);
  s->AttachToControl(&skinner, skinner.SkinData(), recolour, skinner.ControlCanvas());
  return s;
}

// A skinner owned by the window skinner and subclassing a raw window.
template <class S> S* AttachToWindow(TSkinForm& skinner, HWND window) {
  // Owned by the window skinner, since a raw window has no component to own it.
  S* s = New<S>(&skinner);
  s->AttachToHandle(window, skinner.SkinData(), &skinner, skinner.ControlCanvas());
  return s;
}

template <class S> S* AttachBars(TSkinForm& skinner, TControl* control, int option = 0) {
  // Scroll-bar skinning attaches through AttachScrollbars rather than AttachToControl;
  // non-windowed controls get nothing.
  auto* windowed = Cast<TWinControl>(control);
  if (!windowed) return nullptr;
  S* s = New<S>(windowed);
  s->SetSubclassOption(option);
  s->AttachScrollbars(windowed, skinner.SkinData(), &skinner, skinner.ControlCanvas());
  return s;
}

bool HasScrollBarStyle(const TControl* control) {
  const auto* windowed = Cast<TWinControl>(const_cast<TControl*>(control));
  // The style is read only from an existing handle; a control without one counts as having no
  // scroll bars.
  return windowed && windowed->HandleAllocated() &&
         (GetWindowLongA(windowed->WindowHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}

bool IsTreeView(const TControl* control) { return control->ClassType()->ClassNameInAncestry("TCustomTreeView"); }

void SkinToolBar(TSkinForm& skinner, TToolBar* toolBar) {
  // Flat is set before the box attaches. Existing custom-draw handlers are kept; only empty events
  // are pointed at the box.
  SetPropByName(toolBar, "Flat", "True");
  auto* box = AttachTo<TSkinToolBarBox>(skinner, toolBar);
  if (!toolBar->OnCustomDrawButton) toolBar->OnCustomDrawButton = MakeEvent<&TSkinToolBarBox::DrawToolButton>(box);
  if (!toolBar->OnCustomDraw) toolBar->OnCustomDraw = MakeEvent<&TSkinToolBarBox::DrawToolBarBackground>(box);
  // Every top-level item of the tool bar's menu is marked skinned.
  if (TMainMenu* menu = toolBar->Menu())
    for (int i = 0; i < menu->Items()->Count(); ++i) skinner.SetItemSkinned(menu->Items()->Items(i), true);
}

// The glyph-strip skinner of the given kind, attached with recolouring.
void AttachObjImage(TSkinForm& skinner, TControl* control, int kind) {
  if (!Is<TWinControl>(control)) return;
  auto* image = New<TSkinObjImage>(control);
  image->SetKind(kind);
  image->AttachToControl(&skinner, skinner.SkinData(), true, skinner.ControlCanvas());
}

// Radio or check children of a group: other libraries' self-painting
// controls get glyph strips (recoloured), the others check or radio
// skinners, which keep the control's colour.
template <class S> void SkinGroupChildren(TSkinForm& skinner, TWinControl* group, int glyphKind) {
  for (int i = 0; i < group->ControlCount(); ++i) {
    TControl* child = group->Controls(i);
    // Children whose upper-cased class name contains "TRZ" get glyph strips; all others get S.
    if (UpperCase(child->ClassName()).find("TRZ") != AnsiString::npos) AttachObjImage(skinner, child, glyphKind);
    else AttachTo<S>(skinner, child);
  }
}

}  // namespace

// ---- the controls of a form ----

void TSkinClassifier::ClassifyControls(TSkinForm& skinner, TWinControl* form) {
  // Owned components first; controls reached both ways are then skipped through the SKM_ISSKINNED
  // reply.
  ClassifyOwnedComponents(skinner, form);
  // Controls made at run time, owned elsewhere, are in the tab order.
  std::vector<TWinControl*> tabOrder;
  form->GetTabOrderList(tabOrder);
  const int disableTag = DataOf(skinner).DisableTag;
  for (TWinControl* control : tabOrder) {
    // Controls without a handle or carrying the skin's disable tag are skipped here.
    if (!control->HandleAllocated() || control->Tag() == disableTag) continue;
    if (SendMessageA(control->WindowHandle(), SKM_ISSKINNED, 0, 0) == 1) continue;
    ClassifyComponent(skinner, control, form);
  }
}

void TSkinClassifier::ClassifyOwnedComponents(TSkinForm& skinner, TWinControl* owner) {
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* control = Cast<TControl>(owner->Components(i))) ClassifyComponent(skinner, control, owner);
}

void TSkinClassifier::ClassifyChildren(TSkinForm& skinner, TWinControl* control) {
  for (int i = 0; i < control->ControlCount(); ++i) ClassifyComponent(skinner, control->Controls(i), control);
}

bool TSkinClassifier::IsControlSkinned(const TSkinForm& skinner, const TControl* control) {
  if (const auto* windowed = Cast<TWinControl>(const_cast<TControl*>(control));
      windowed && windowed->HandleAllocated() &&
      SendMessageA(windowed->WindowHandle(), SKM_ISSKINNED, 0, 0) == 1)
    return true;
  return std::any_of(skinner.ControlSkinners().begin(), skinner.ControlSkinners().end(), [&](ISkinControl* s) {
    const auto* skin = Cast<TSkinControl>(s->SkinnerObject());
    return skin && (skin->Control() == control || skin->GraphicControl() == control);
  });
}

void TSkinClassifier::ClassifyComponent(TSkinForm& skinner, TControl* control, TWinControl* parent) {
  TSkinData& data = DataOf(skinner);
  auto* windowed = Cast<TWinControl>(control);
  // A disable-tagged control gets no skinner. For radio or check groups with children, the tag is
  // copied onto the children so any of them classified afterwards stop here too.
  if (control->Tag() == data.DisableTag) {
    // The buttons of a left-alone group are left alone too.
    const AnsiString lower = LowerCase(control->ClassName());
    if (windowed && windowed->ControlCount() > 0 &&
        (lower.find("radiogroup") != AnsiString::npos || lower.find("checkgroup") != AnsiString::npos))
      for (int i = 0; i < windowed->ControlCount(); ++i) windowed->Controls(i)->SetTag(data.DisableTag);
    return;
  }
  // Unparented controls and controls already skinned, by window reply or by a registered skinner,
  // are left.
  if (!control->Parent() || IsControlSkinned(skinner, control)) return;
  const AnsiString name = UpperCase(control->ClassName());
  if (windowed) {
    // Forcing the handle lets later tests read window styles; a control that fails to make one is
    // skipped.
    try {
      windowed->HandleNeeded();
    } catch (const Exception&) {
      return;
    }
  }

  if (data.OnSkinControl) {
    TComponent* supplied = nullptr;
    // The callback may return its own skinner in supplied. A TSkinControl is attached only when
    // RegisterControlSkinner returns false, panels get their children classified, and the built-in
    // tests are skipped; anything else falls through.
    data.OnSkinControl(&skinner, &data, parent, control, name, supplied);
    if (auto* s = Cast<TSkinControl>(supplied)) {
      if (!skinner.RegisterControlSkinner(s))
        s->AttachToControl(&skinner, &data, s->Recolour(), skinner.ControlCanvas());
      if (auto* panel = Cast<TCustomPanel>(control)) ClassifyChildren(skinner, panel);
      return;
    }
  }
  // A class listed in Skin3rd is settled there even when no skinner results.
  if (ClassifyBySkin3rd(skinner, name, control)) return;
  if (IsOneOf(name, {"TDBCOMBOBOXEH", "TFRDESIGNERPAGE", "TFRPBOX"})) return;

  // Tab controls other than page controls get the option to paint graphic children; page controls
  // get TSkinTab for the tsTabs style and TSkinTabBtn for the others.
  if (auto* tabs = Cast<TCustomTabControl>(control); tabs && HasTabs(skinner) && Gate(skinner, xcTab)) {
    if (!Is<TPageControl>(tabs)) AttachTo<TSkinTab>(skinner, control, false, kTabPaintGraphicChildren);
    else if (tabs->Style() == tsTabs) AttachTo<TSkinTab>(skinner, control);
    else AttachTo<TSkinTabBtn>(skinner, control);
    return;
  }
  // Under frame skinning a tool button gets no skinner; only its menu item is marked skinned.
  if (Is<TToolButton>(control) && skinner.FrameSkinning()) {
    if (TMenuItem* item = static_cast<TToolButton*>(control)->MenuItem()) skinner.SetItemSkinned(item, true);
    return;
  }
  if (name == "TTABSET" && HasTabs(skinner) && Gate(skinner, xcTab)) {
    AttachTo<TSkinTab31>(skinner, control);
    return;
  }
  if (Is<TTabSheet>(control) && HasTabs(skinner) && Gate(skinner, xcTab)) {
    AttachTo<TSkinTabSheet>(skinner, control);
    return;
  }
  if (name == "TTABBEDNOTEBOOK" && HasTabs(skinner) && Gate(skinner, xcTab)) {
    AttachTo<TSkinTab>(skinner, control);
    return;
  }
  if (name == "TMVCPANEL") {
    if (windowed) ClassifyChildren(skinner, windowed);
    return;
  }
  if (Is<TCustomCheckBox>(control) && Gate(skinner, xcCheckBox)) {
    AttachTo<TSkinCheckBox>(skinner, control);
    return;
  }
  if (IsOneOf(name, {"TUPDOWN", "TSPINBUTTON"}) && Gate(skinner, xcSpin)) {
    AttachTo<TSkinUpDown>(skinner, control);
    return;
  }
  if (name == "TMEDIAPLAYER" && Gate(skinner, xcButton)) {
    AttachTo<TSkinMP>(skinner, control);
    return;
  }
  if (name == "TDBNAVIGATOR" && windowed && Gate(skinner, xcPanel)) {
    // The navigator's box attaches first, then its buttons are classified.
    AttachTo<TSkinBox>(skinner, control, true);
    ClassifyChildren(skinner, windowed);
    return;
  }
  if (IsOneOf(name, {"TRZDBCHECKBOX", "TRZCHECKBOX"}) && Gate(skinner, xcCheckBox)) {
    AttachObjImage(skinner, control, kObjImageCheck);
    return;
  }
  if (IsOneOf(name, {"TRZRADIOBUTTON", "TRZDBRADIOBUTTON"}) && Gate(skinner, xcRadioButton)) {
    AttachObjImage(skinner, control, kObjImageRadio);
    return;
  }
  if (IsOneOf(name, {"TCXDBCHECKBOX", "TCXCHECKBOX"}) && Gate(skinner, xcCheckBox)) {
    AttachObjImage(skinner, control, kObjImageProperties);
    return;
  }
  if (Is<TCustomGroupBox>(control) && Gate(skinner, xcPanel)) {
    // Children are classified before the group box skinner attaches, as with panels below.
    ClassifyChildren(skinner, windowed);
    AttachTo<TSkinGroupBox>(skinner, control);
    return;
  }
  if (auto* toolBar = Cast<TToolBar>(control); toolBar && Gate(skinner, xcToolbar)) {
    SkinToolBar(skinner, toolBar);
    return;
  }
  if ((name == "TUCCOMBOBOX" || Is<TCustomComboBox>(control)) && Gate(skinner, xcCombo)) {
    AttachTo<TSkinComBox>(skinner, control);
    return;
  }
  if (IsOneOf(name, {"TRICHEDIT", "TWWDBRICHEDIT", "TDXDBMEMO"}) && Gate(skinner, xcScrollbar)) {
    AttachBars<TSkinScrollbar>(skinner, control);
    return;
  }
  if (Is<TBitBtn>(control)) {
    // Where bit buttons are not skinned they are not plain buttons either.
    if (Gate(skinner, xcBitBtn)) AttachTo<TSkinBitButton>(skinner, control);
    return;
  }
  // Any class with TSpeedButton among its ancestors gets a speed-button skinner, attached through
  // AttachToSpeedButton since it has no window.
  if (control->ClassType()->ClassNameInAncestry("TSpeedButton") && Gate(skinner, xcSpeedButton)) {
    auto* s = New<TSkinSpeedButton>(control);
    s->AttachToSpeedButton(&skinner, &data, skinner.ControlCanvas());
    return;
  }
  if (Is<TCustomPanel>(control) && Gate(skinner, xcPanel)) {
    ClassifyChildren(skinner, windowed);
    AttachTo<TSkinBox>(skinner, control, true);
    return;
  }
  if (IsOneOf(name, {"TDXTREELIST", "TDXDBTREELIST", "TDXDBGRID"}) && Gate(skinner, xcScrollbar)) {
    AttachBars<TSkinScrollbar>(skinner, control);
    return;
  }
  if (control->ClassType()->ClassNameInAncestry("TCustomListView") && Gate(skinner, xcScrollbar)) {
    AttachBars<TSkinListView>(skinner, control);
    return;
  }
  // Memos, windows with scroll-bar styles and tree views all get plain scroll-bar skinning.
  if ((Is<TCustomMemo>(control) || HasScrollBarStyle(control) || IsTreeView(control)) && Gate(skinner, xcScrollbar)) {
    AttachBars<TSkinScrollbar>(skinner, control);
    return;
  }
  if (Is<TButton>(control) && Gate(skinner, xcButton)) {
    AttachTo<TSkinButton>(skinner, control);
    return;
  }
  if (Is<TCustomEdit>(control) && Gate(skinner, xcEdit)) {
    AttachTo<TSkinEdit>(skinner, control);
    return;
  }
  // Nested forms, except the two edit classes below, get a box, their owned components classified
  // and, with popup-menu skinning, owner-drawn popups.
  if (auto* nested = Cast<TCustomForm>(control); nested && !IsOneOf(name, {"TDCEDIT", "TDCDBEDIT"})) {
    AttachTo<TSkinBox>(skinner, control, true);
    ClassifyOwnedComponents(skinner, nested);
    if (Gate(skinner, xcPopupMenu)) skinner.SetPopupsOwnerDraw(nested, true);
    return;
  }
  if (IsOneOf(name, {"TDCEDIT", "TDCDBEDIT"}) && windowed) {
    // NumButtons chooses: 1 gives the combo skinner, 0 an edit skinner attached by handle, any
    // other count none.
    const int buttons = GetOrdPropByName(control, "NumButtons");
    if (buttons == 1 && Gate(skinner, xcCombo)) {
      AttachTo<TSkinComBox>(skinner, control);
    } else if (buttons == 0 && Gate(skinner, xcEdit)) {
      auto* s = New<TSkinEdit>(control);
      s->AttachToHandle(windowed->Handle(), &data, &skinner, skinner.ControlCanvas());
    }
  }
}

bool TSkinClassifier::ClassifyBySkin3rd(TSkinForm& skinner, const AnsiString& className, TControl* control) {
  TSkinData& data = DataOf(skinner);
  // Rows read "classname=kind"; e.g. "TMyGrid=scrollbar" matches key "tmygrid=" and yields
  // "scrollbar". Only the first matching row counts, and the kind is cut to 50 characters.
  const AnsiString key = LowerCase(className) + "=";
  const TStrings* rows = data.Skin3rd();
  AnsiString kind;
  bool found = false;
  for (int i = 0; i < rows->Count() && !found; ++i) {
    const AnsiString row = LowerCase(rows->Strings(i));
    if (!row.starts_with(key)) continue;
    kind = row.substr(row.find('=') + 1, 50);
    found = true;
  }
  if (!found) return false;
  // Kind "nil" claims the class with no skinner, so the built-in tests never run for it.
  if (kind == "nil") return true;

  auto* windowed = Cast<TWinControl>(control);
  if (kind == "combobox") {
    if (Gate(skinner, xcCombo)) AttachTo<TSkinComBox>(skinner, control);
  } else if (kind == "edit") {
    // Only an edit with a border has a frame to skin.
    if (Gate(skinner, xcEdit) && windowed) {
      RECT window{}, client{};
      GetWindowRect(windowed->Handle(), &window);
      GetClientRect(windowed->Handle(), &client);
      // Sizes differ when the window has a non-client border: a 100×21 window with a 96×17 client
      // passes, a window equal to its client does not.
      if (window.right - window.left != client.right || window.bottom - window.top != client.bottom)
        AttachTo<TSkinEdit>(skinner, control);
    }
  } else if (kind == "trackbar") {
    if (Gate(skinner, xcTrackBar)) {
      // The control is made transparent before the skinner attaches.
      SetPropByName(control, "Transparent", "True");
      AttachTo<TSkinTrackBar>(skinner, control);
    }
  } else if (kind == "datetimepicker") {
    if (Gate(skinner, xcCombo)) AttachTo<TSkinDateTime>(skinner, control);
  } else if (kind == "tab") {
    if (Gate(skinner, xcTab) && HasTabs(skinner)) AttachTo<TSkinTab>(skinner, control);
  } else if (kind == "progress") {
    if (Gate(skinner, xcProgress)) AttachTo<TSkinProgress>(skinner, control);
  } else if (kind == "advpagecontrol") {
    if (Gate(skinner, xcTab) && windowed) {
      auto* s = New<TSkinAdvPage>(control);
      s->SetKind(kAdvPageBuildTabs);
      s->AttachToControl(&skinner, &data, true, skinner.ControlCanvas());
    }
  } else if (kind == "radiobutton") {
    if (Gate(skinner, xcRadioButton)) AttachTo<TSkinRadioButton>(skinner, control);
  } else if (kind == "panel") {
    if (Gate(skinner, xcPanel)) {
      SetPropByName(control, "Transparent", "True");
      AttachTo<TSkinBox>(skinner, control, true);
    }
  } else if (kind == "button") {
    if (Gate(skinner, xcButton)) AttachTo<TSkinButton>(skinner, control);
  } else if (kind == "mediaplayer") {
    if (Gate(skinner, xcButton)) AttachTo<TSkinMP>(skinner, control);
  } else if (kind == "bitbtn") {
    if (Gate(skinner, xcButton)) {
      // A TcxButton of the drop-down kind gets the menu-button skinner; the key is compared with
      // its trailing "=".
      if (key == "tcxbutton=" && SameText(GetEnumPropByName(control, "Kind"), "cxbkDropDownButton"))
        AttachTo<TSkinMenuButton>(skinner, control);
      else AttachTo<TSkinBitButton>(skinner, control);
    }
  } else if (kind == "pngbitbtn") {
    if (Gate(skinner, xcButton) && windowed) {
      auto* s = New<TSkinBitButton>(control);
      // The graphic property is set before attaching so attaching already reads it.
      s->SetGraphicProperty("PngImage");
      s->AttachToControl(&skinner, &data, false, skinner.ControlCanvas());
    }
  } else if (kind == "menubtn") {
    if (Gate(skinner, xcButton)) AttachTo<TSkinMenuButton>(skinner, control);
  } else if (kind == "speedbutton") {
    if (Gate(skinner, xcSpeedButton)) {
      auto* s = New<TSkinSpeedButton>(control);
      s->AttachToSpeedButton(&skinner, &data, skinner.ControlCanvas());
    }
  } else if (kind == "scrollbar") {
    if (Gate(skinner, xcScrollbar) && windowed) {
      AttachBars<TSkinScrollbar>(skinner, control);
      // The control's own bars are skinned first, then its children classified.
      ClassifyChildren(skinner, windowed);
    }
  } else if (kind == "singlescrollbar") {
    if (Gate(skinner, xcScrollbar)) AttachBars<TSkinScrollbar>(skinner, control, 1);
  } else if (kind == "embedscrollbar") {
    // Only children with scroll-bar styles or tree views are skinned; the container itself is not.
    if (Gate(skinner, xcScrollbar) && windowed)
      for (int i = 0; i < windowed->ControlCount(); ++i) {
        TControl* child = windowed->Controls(i);
        if (HasScrollBarStyle(child) || IsTreeView(child)) AttachBars<TSkinScrollbar>(skinner, child);
      }
  } else if (kind == "container") {
    if (windowed) ClassifyChildren(skinner, windowed);
  } else if (kind == "groupbox") {
    if (Gate(skinner, xcGroupBox)) AttachTo<TSkinGroupBox>(skinner, control, true);
  } else if (kind == "radiogroup") {
    if (Gate(skinner, xcGroupBox) && windowed) {
      // Children are skinned only when radio buttons are enabled, while the group box needs only
      // xcGroupBox.
      if (Gate(skinner, xcRadioButton)) SkinGroupChildren<TSkinRadioButton>(skinner, windowed, kObjImageRadio);
      AttachTo<TSkinGroupBox>(skinner, control, true);
    }
  } else if (kind == "checkgroup") {
    if (Gate(skinner, xcPanel) && windowed) {
      if (Gate(skinner, xcRadioButton)) SkinGroupChildren<TSkinCheckBox>(skinner, windowed, kObjImageCheck);
      if (Gate(skinner, xcGroupBox)) AttachTo<TSkinGroupBox>(skinner, control, true);
    }
  } else if (kind == "checkbox") {
    if (Gate(skinner, xcCheckBox)) AttachTo<TSkinCheckBox>(skinner, control);
  }
  // Any matched row returns true, even for an unknown kind or a closed gate.
  return true;
}

// ---- raw child windows ----

void TSkinClassifier::ClassifyChildWindow(TSkinForm& skinner, HWND child) {
  if (!child) return;
  const auto& skinners = skinner.ControlSkinners();
  // A window counts as skinned when any registered skinner reports it as its window.
  auto skinned = [&](HWND window) {
    return std::any_of(skinners.begin(), skinners.end(), [&](ISkinControl* s) { return s->SkinnedWindow() == window; });
  };
  if (skinned(child)) return;
  // Window class names are compared in lower case.
  const AnsiString name = LowerCase(ClassNameOfWindow(child));
  const DWORD style = GetWindowLongA(child, GWL_STYLE);

  if (name == "button") {
    // Owner-drawn buttons, group boxes and picture buttons keep their look.
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW || (style & BS_TYPEMASK) == BS_GROUPBOX || (style & BS_BITMAP)) return;
    // Tests run in order, check box first. BS_AUTOCHECKBOX (3) matches the first;
    // BS_AUTORADIOBUTTON (9) fails the check tests (9&3=1, 9&2=0, 9&5=1) and matches 9;
    // BS_RADIOBUTTON (4) matches &4; BS_PUSHBUTTON (0) and BS_DEFPUSHBUTTON (1) reach the plain
    // button.
    if ((style & 3) == 3 || (style & 2) || (style & 5) == 5) {
      if (Gate(skinner, xcCheckBox)) AttachToWindow<TSkinCheckBox>(skinner, child);
    } else if ((style & 9) == 9 || (style & 4)) {
      if (Gate(skinner, xcRadioButton)) AttachToWindow<TSkinRadioButton>(skinner, child);
    } else if (Gate(skinner, xcButton)) {
      AttachToWindow<TSkinButton>(skinner, child);
    }
  } else if (name == "combobox") {
    // Simple combo boxes (CBS_SIMPLE) show their list at all times and are skipped.
    if ((style & 3) != CBS_SIMPLE && Gate(skinner, xcCombo)) AttachToWindow<TSkinComBox>(skinner, child);
  } else if (name == "comboboxex32") {
    if (Gate(skinner, xcCombo))
      if (const HWND combo = GetTopWindow(child); combo && !skinned(combo)) AttachToWindow<TSkinComBox>(skinner, combo);
  } else if (name == "scrollbar") {
    if (!(style & WS_TABSTOP)) AttachToWindow<TSkinSizer>(skinner, child);
  } else if (name == "#32770") {
    if (!(style & WS_TABSTOP)) {
      // Dialog windows (#32770) have their child windows skinned before the dialog's own box
      // skinner attaches.
      skinner.SkinChildWindows(child);
      AttachToWindow<TSkinBoxH>(skinner, child);
    }
  } else if (IsOneOf(name,
                     {"tpanel", "tucpanel.unicodeclass", "tucsilentpaintpanel.unicodeclass", "tsilentpaintpanel"})) {
    // Silent-paint panels keep their children as they are; any panel backed by a control object
    // takes the skin's button-face colour.
    if (name != "tsilentpaintpanel") skinner.SkinChildWindows(child);
    if (auto* control = Cast<TControl>(FindControlObject(child))) control->SetColor(DataOf(skinner).ColorButtonFace);
  } else if (name == "tcheckbox") {
    if (Gate(skinner, xcCheckBox)) AttachToWindow<TSkinCheckBox>(skinner, child);
  } else if (name == "tcombobox") {
    if (Gate(skinner, xcCombo)) AttachToWindow<TSkinComBox>(skinner, child);
  } else if (name == "tbutton") {
    if (Gate(skinner, xcButton)) AttachToWindow<TSkinButton>(skinner, child);
  } else if (name == "tprogressbar") {
    // Progress bars and tool bar windows are skinned whatever SkinControls holds.
    AttachToWindow<TSkinProgress>(skinner, child);
  } else if (name == "systabcontrol32") {
    // Owner-drawn tab controls keep their look.
    if (!(style & TCS_OWNERDRAWFIXED) && Gate(skinner, xcTab)) AttachToWindow<TSkinTab>(skinner, child);
  } else if (name == "toolbarwindow32") {
    AttachToWindow<TSkinBoxH>(skinner, child);
  } else if (name == "edit") {
    if (Gate(skinner, xcEdit)) AttachToWindow<TSkinEdit>(skinner, child);
  }
}

void TSkinClassifier::ReplaceScrollSkinner(TSkinForm& skinner, HWND control) {
  const auto& skinners = skinner.ControlSkinners();
  // Searches newest first and acts only on the first skinner of the window.
  for (auto it = skinners.rbegin(); it != skinners.rend(); ++it) {
    if ((*it)->SkinnedWindow() != control) continue;
    auto* old = Cast<TSkinScrollbar>((*it)->SkinnerObject());
    // A window skinned by something other than a scroll-bar skinner is left alone.
    if (!old) return;
    // Kind and control are read before the old skinner is unregistered and freed; a new skinner of
    // the same kind then attaches to that control.
    const bool listView = Is<TSkinListView>(old);
    TWinControl* target = old->Control();
    skinner.UnregisterControlSkinner(old);
    Free(old);
    if (!target) return;
    if (listView) AttachBars<TSkinListView>(skinner, target);
    else AttachBars<TSkinScrollbar>(skinner, target);
    return;
  }
}

// ---- tool bars ----

void TSkinToolBarBox::DrawToolBarBackground(TToolBar* toolBar, const TRect& rect, bool&) {
  const TDataSkinObject* gradient = skinData_->SkinToolbarGradient.get();
  // No gradient, an empty one, or the xoToolbarBK option leaves the default background.
  if (!gradient || gradient->Bitmap->Empty() || skinData_->Options.Contains(xoToolbarBK)) return;
  HDC dc = toolBar->Canvas()->Handle();
  // COLORONCOLOR drops pixel rows rather than blending them when shrinking; the DC's previous mode
  // is put back after the stretch.
  const int mode = SetStretchBltMode(dc, COLORONCOLOR);
  TBitmap* image = gradient->Bitmap.get();
  // The whole gradient image is stretched over the rectangle the event gives.
  StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, image->Canvas()->Handle(), 0, 0,
             image->Width(), image->Height(), SRCCOPY);
  SetStretchBltMode(dc, mode);
}

void TSkinToolBarBox::DrawToolButton(TToolBar* toolBar, TToolButton* button, TCustomDrawState state, bool&) {
  const TDataSkinButton* element = skinData_->SkinButtons.get();
  // Draws only while the window skinner is running, with a buttons element and without the
  // xoToolbarButton option.
  if (!element || !windowSkinner_ || windowSkinner_->Stage() != kStageRunning ||
      skinData_->Options.Contains(xoToolbarButton))
    return;
  int frame = 0;
  TColor color = clNone;
  // State priority: selected gives pressed frame 2, focused or hot gives hot frame 4, grey or
  // disabled draws nothing, empty or default gives normal frame 1, and other states are left to
  // the tool bar. Each frame may set the font colour from its optional second colour.
  if (state.Contains(cdsSelected)) {
    frame = 2;
    if (element->HasPressedColour2) color = element->PressedColour2;
  } else if (state.Contains(cdsFocused) || state.Contains(cdsHot)) {
    frame = 4;
    if (element->HasMouseOverColour2) color = element->MouseOverColour2;
  } else if (state.Contains(cdsGrayed) || state.Contains(cdsDisabled)) {
    return;
  } else if (state.Empty() || state.Contains(cdsDefault)) {
    frame = 1;
    if (element->HasNormalColour2) color = element->NormalColour2;
  } else {
    return;
  }
  TCanvas* canvas = toolBar->Canvas();
  if (color != clNone) canvas->Font()->SetColor(color);
  TRect bounds = button->BoundsRect();
  // The frame is drawn 1 pixel inside the button on each side, e.g. 0..23 becomes 1..22, from the
  // 5-frame buttons strip.
  InflateRect(&bounds, -1, -1);
  DrawSkinFrame(canvas->Handle(), bounds, 5, frame, element);
}

// ---- start-up ----

void InitializeSkinControls() { TSkinForm::ControlLayer = &classifier; }

void FinalizeSkinControls() {
  // Clears the layer only if it still points at this classifier, leaving any other in place.
  if (TSkinForm::ControlLayer == &classifier) TSkinForm::ControlLayer = nullptr;
}
