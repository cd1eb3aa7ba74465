/*
 * Keeps the wide captions and hints of wide actions in a companion component, which is created on
 * first use and found among the action's components afterwards. A setter records the old wide text
 * and the pending 8-bit form, raises a changing flag, and calls the library's 8-bit setter, which
 * notifies the links. While that flag is up, readers and links compare 8-bit values with the
 * pending copy to decide which wide text to report. GetWideActionLinkClass picks the link subclass
 * from the control's ancestry. ApplyWideActionChange copies the wide texts before the library's
 * own ActionChange runs.
 */
#include "UcActnList.h"

#include "UcPropertyFilers.h"

IMPLEMENT_CLASS(TCustomActionHelper)

TCustomActionHelper* GetActionCompanion(TCustomAction* action) {
  Assert(action != nullptr, "Assertion failed (UcActnList): no action");
  // An action that is not an IWideAction gets no companion, and callers then fall back to its
  // 8-bit text.
  if (!dynamic_cast<IWideAction*>(action)) return nullptr;
  // Searching the owned components means repeated calls reuse one helper rather than creating
  // another.
  for (int i = 0; i < action->ComponentCount(); ++i)
    if (auto* h = Cast<TCustomActionHelper>(action->Components(i))) return h;
  TCustomActionHelper* h = New<TCustomActionHelper>(action);
  h->Action = action;
  return h;
}

namespace {

// The twin rule with the window in which the library has told the links
// of a change but not stored it yet: readers then see the old text.
WideString ReadPending(bool changing, const AnsiString& pending, const WideString& previous, WideString& wide,
                       const AnsiString& ansi) {
  // While a change is being announced, the library may still hold an 8-bit text other than the
  // pending one. Readers are then given the previous wide text, because the new one is not yet in
  // effect.
  if (changing && ansi != pending) return previous;
  return GetWideTextWithAnsiTwin(wide, ansi);
}

template <class Setter>
void WritePending(const WideString& value, bool& changing, WideString& previous, AnsiString& pending, WideString& wide,
                  const WideString& current, const AnsiString& ansi, Setter ansiSetter) {
  // The old wide text is captured before the flag goes up. This lets ReadPending keep returning it
  // throughout the change.
  previous = current;
  pending = WideStringToAnsi(value);
  changing = true;
  try {
    SetWideTextWithAnsiTwin(value, wide, ansi, [&](const AnsiString& s) {
      // When the twin setter first passes an empty 8-bit text, previous is cleared. Readers during
      // that step then see the same empty text the links receive.
      if (s.empty() && changing) previous.clear();
      ansiSetter(s);
    });
  } catch (...) {
    changing = false;
    throw;
  }
  changing = false;
}

}  // namespace

WideString GetActionWideCaption(TCustomAction* action) {
  TCustomActionHelper* h = GetActionCompanion(action);
  if (!h) return AnsiStringToWide(action->Caption());
  return ReadPending(h->CaptionChanging, h->PendingAnsiCaption, h->PreviousCaption, h->Caption, action->Caption());
}

void SetActionWideCaption(TCustomAction* action, const WideString& value) {
  TCustomActionHelper* h = GetActionCompanion(action);
  if (!h) return action->SetCaption(WideStringToAnsi(value));
  // The current wide caption is read here, before WritePending raises the flag. The 8-bit caption
  // is the twin it is compared against.
  WritePending(value, h->CaptionChanging, h->PreviousCaption, h->PendingAnsiCaption, h->Caption,
               GetActionWideCaption(action), action->Caption(),
               [action](const AnsiString& s) { action->TCustomAction::SetCaption(s); });
}

WideString GetActionWideHint(TCustomAction* action) {
  TCustomActionHelper* h = GetActionCompanion(action);
  if (!h) return AnsiStringToWide(action->Hint());
  return ReadPending(h->HintChanging, h->PendingAnsiHint, h->PreviousHint, h->Hint, action->Hint());
}

void SetActionWideHint(TCustomAction* action, const WideString& value) {
  TCustomActionHelper* h = GetActionCompanion(action);
  if (!h) return action->SetHint(WideStringToAnsi(value));
  WritePending(value, h->HintChanging, h->PreviousHint, h->PendingAnsiHint, h->Hint, GetActionWideHint(action),
               action->Hint(), [action](const AnsiString& s) { action->TCustomAction::SetHint(s); });
}

WideString ActionLinkCaption(TCustomAction* action, const AnsiString& value) {
  TCustomActionHelper* h = action ? GetActionCompanion(action) : nullptr;
  // The stored wide text is given only when the library hands back exactly the pending 8-bit text
  // during a change. Any other value, including the empty announcement, is widened from 8-bit, so
  // a lossy 8-bit form never replaces the wide text the link should show.
  return h && h->CaptionChanging && value == h->PendingAnsiCaption ? h->Caption : AnsiStringToWide(value);
}

WideString ActionLinkHint(TCustomAction* action, const AnsiString& value) {
  TCustomActionHelper* h = action ? GetActionCompanion(action) : nullptr;
  return h && h->HintChanging && value == h->PendingAnsiHint ? h->Hint : AnsiStringToWide(value);
}

void CopyWideActionTexts(TCustomAction* action, TPersistent* source) {
  // Only an action or a control is copied; any other source leaves both texts as they were. The
  // texts arrive through the 8-bit setters.
  if (auto* a = Cast<TCustomAction>(source)) {
    action->SetCaption(WideStringToAnsi(GetActionWideCaption(a)));
    action->SetHint(WideStringToAnsi(GetActionWideHint(a)));
  } else if (auto* c = Cast<TControl>(source)) {
    action->SetCaption(WideStringToAnsi(GetControlWideText(c)));
    action->SetHint(WideStringToAnsi(GetControlWideHint(c)));
  }
}

// ---- the actions ----

BEGIN_PUBLISHED(TUcAction)
  PUBLISH(Caption, &TUcAction::WideCaption, &TUcAction::SetWideCaption)
  PUBLISH(Hint, &TUcAction::WideHint, &TUcAction::SetWideHint)
END_PUBLISHED

void TUcAction::Assign(TPersistent* source) {
  // The library's Assign runs first. Its 8-bit caption and hint are then overwritten with the
  // 8-bit forms of the source's wide texts.
  TAction::Assign(source);
  CopyWideActionTexts(this, source);
}

void TUcAction::DefineProperties(TFiler& filer) {
  // The wide streaming properties are defined after the inherited ones. TUcHintAction below keeps
  // the same order.
  TAction::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

BEGIN_PUBLISHED(TUcHintAction)
  PUBLISH(Hint, &TUcHintAction::WideHint, &TUcHintAction::SetWideHint)
END_PUBLISHED

void TUcHintAction::Assign(TPersistent* source) {
  THintAction::Assign(source);
  CopyWideActionTexts(this, source);
}

void TUcHintAction::DefineProperties(TFiler& filer) {
  THintAction::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

// ---- links ----

namespace UcActionLinks {

bool IsCaptionLinked(TActionLink* link, TControl* client, bool inherited) {
  auto* a = Cast<TCustomAction>(link->Action());
  // A caption counts as linked only when the library already treats it so and the wide texts of
  // action and control are equal. A control whose wide text differs from the action's is therefore
  // not updated.
  return inherited && a && GetActionWideCaption(a) == GetControlWideText(client);
}

bool IsHintLinked(TActionLink* link, TControl* client, bool inherited) {
  auto* a = Cast<TCustomAction>(link->Action());
  return inherited && a && GetActionWideHint(a) == GetControlWideHint(client);
}

void SetCaption(TActionLink* link, TControl* client, bool linked, const AnsiString& value) {
  // An unlinked client ignores the value, so its own text stays.
  if (linked) SetControlWideText(client, ActionLinkCaption(Cast<TCustomAction>(link->Action()), value));
}

void SetHint(TActionLink* link, TControl* client, bool linked, const AnsiString& value) {
  if (linked) SetControlWideHint(client, ActionLinkHint(Cast<TCustomAction>(link->Action()), value));
}

}  // namespace UcActionLinks

IMPLEMENT_CLASS(TUcControlActionLink)
IMPLEMENT_CLASS(TUcWinControlActionLink)
IMPLEMENT_CLASS(TUcButtonActionLink)
IMPLEMENT_CLASS(TUcToolButtonActionLink)
IMPLEMENT_CLASS(TUcListViewActionLink)
IMPLEMENT_CLASS(TUcComboBoxExActionLink)
IMPLEMENT_CLASS(TUcSpeedButtonActionLink)
IMPLEMENT_CLASS(TUcBitBtnActionLink)

TClass GetWideActionLinkClass(TControl* control, TClass inheritedClass) {
  TClass cls;
  // When a class matches several names, the first test in this order decides. Plain window
  // controls and other controls are the fallback.
  if (control->ClassType()->ClassNameInAncestry("TCustomListView")) cls = TUcListViewActionLink::StaticClass();
  else if (control->ClassType()->ClassNameInAncestry("TCustomComboBoxEx")) cls = TUcComboBoxExActionLink::StaticClass();
  else if (control->ClassType()->ClassNameInAncestry("TSpeedButton")) cls = TUcSpeedButtonActionLink::StaticClass();
  else if (control->ClassType()->ClassNameInAncestry("TBitBtn")) cls = TUcBitBtnActionLink::StaticClass();
  else if (control->ClassType()->ClassNameInAncestry("TToolButton")) cls = TUcToolButtonActionLink::StaticClass();
  else if (control->ClassType()->ClassNameInAncestry("TButtonControl")) cls = TUcButtonActionLink::StaticClass();
  else if (Is<TWinControl>(control)) cls = TUcWinControlActionLink::StaticClass();
  else cls = TUcControlActionLink::StaticClass();
  // The chosen class must derive directly from the class the library picked, so each link
  // overrides exactly that library link.
  Assert(cls->ClassParent() == inheritedClass, "Assertion failed (UcActnList): link class of the wrong parent");
  return cls;
}

void ApplyWideActionChange(TControl* control, TObject* action, bool checkDefaults) {
  auto* a = Cast<TCustomAction>(action);
  // A non-wide action leaves everything to the library's ActionChange.
  if (!a || !dynamic_cast<IWideAction*>(a)) return;
  WideString text = GetControlWideText(control);
  // With checkDefaults, the caption is replaced only when the control's wide text is empty or
  // equals its Name, and the hint only when it is empty. Without checkDefaults, both are
  // overwritten.
  if (!checkDefaults || text.empty() || text == AnsiStringToWide(control->Name()))
    SetControlWideText(control, GetActionWideCaption(a));
  if (!checkDefaults || GetControlWideHint(control).empty()) SetControlWideHint(control, GetActionWideHint(a));
}

void InitializeUcActnList() { RegisterClasses({TUcAction::StaticClass(), TUcHintAction::StaticClass()}); }
