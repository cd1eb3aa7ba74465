/*
 * Implements actions, action lists and the links that tie an action to its clients. An action
 * keeps the links registered with it in clients_. Each property setter first hands the new value
 * to every link, then stores it and raises OnChange. So a control link can compare the control's
 * current value with the action's old value and follow the action only while the two still agree.
 * Action lists own the membership side: AddAction and RemoveAction keep actionList_ and actions_
 * in step, and Notification drops an image list or action that is being freed. A link registers in
 * SetAction, unregisters in Destroy, and sets the action's ActionComponent only while its Execute
 * runs.
 */
#include "ActnList.h"

#include <algorithm>

#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"
#include "StdCtrls.h"

// ---- TBasicAction ----

BEGIN_PUBLISHED(TBasicAction)
  PUBLISH(OnExecute, &TBasicAction::onExecute_, &TBasicAction::SetOnExecute)
  PUBLISH(OnUpdate, &TBasicAction::OnUpdate, &TBasicAction::OnUpdate)
END_PUBLISHED

void TBasicAction::Destroy() {
  while (!clients_.empty()) clients_.back()->SetAction(nullptr);
  // Each client's SetAction(nullptr) above unregisters that link and shrinks clients_, so the loop
  // stops once no link still points at this action.
  TComponent::Destroy();
}

void TBasicAction::Change() {
  // Raised after every stored property change, once the links have already seen the new value.
  if (OnChange) OnChange(this);
}

void TBasicAction::SetOnExecute(const TNotifyEvent& e) {
  // An equal handler returns early, so neither links nor OnChange hear about it.
  if (e == onExecute_) return;
  // Links see the handler before onExecute_ changes, so TControlActionLink::IsOnExecuteLinked
  // still compares the control's OnClick with the old handler. The loop walks a copy of clients_,
  // so a link that registers or unregisters meanwhile does not upset it.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) link->SetOnExecute(e);
  onExecute_ = e;
  Change();
}

bool TBasicAction::Execute() {
  // False means no OnExecute handler is assigned; a subclass can then try other routes.
  if (!onExecute_) return false;
  onExecute_(this);
  return true;
}

bool TBasicAction::Update() {
  // Same contract as Execute, for the OnUpdate handler.
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  // Registering a link twice keeps a single entry.
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  // Removing a link that was never registered changes nothing.
  clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

IMPLEMENT_CLASS(TContainedAction)

void TContainedAction::Destroy() {
  // Leaving the list first takes this action out of its list's actions_ before the base class
  // detaches the client links.
  SetActionList(nullptr);
  TBasicAction::Destroy();
}

void TContainedAction::SetActionList(TCustomActionList* list) {
  // SetActionList never writes actionList_ itself; AddAction and RemoveAction do that on the
  // list's side.
  if (list == actionList_) return;
  if (actionList_) actionList_->RemoveAction(this);
  // AddAction would also leave the old list, but RemoveAction on the line above has already
  // cleared actionList_. A null list just leaves the action with no list.
  if (list) list->AddAction(this);
}

// Streaming sees the owning action list as the parent, so the list's description nests its
// actions.
TComponent* TContainedAction::GetParentComponent() const { return actionList_; }

void TContainedAction::SetParentComponent(TComponent* c) {
  // Any component that is not a TCustomActionList is ignored, and the current list stays.
  if (auto* list = Cast<TCustomActionList>(c)) SetActionList(list);
}

// ---- TCustomAction ----

BEGIN_PUBLISHED(TCustomAction)
  PUBLISH(Caption, &TCustomAction::Caption, &TCustomAction::SetCaption)
  PUBLISH(Hint, &TCustomAction::Hint, &TCustomAction::SetHint)
  PUBLISH(Checked, &TCustomAction::checked_, &TCustomAction::SetChecked)
  PUBLISH(Enabled, &TCustomAction::enabled_, &TCustomAction::SetEnabled)
  PUBLISH(Visible, &TCustomAction::visible_, &TCustomAction::SetVisible)
  PUBLISH(ImageIndex, &TCustomAction::imageIndex_, &TCustomAction::SetImageIndex)
  PUBLISH(ShortCut, &TCustomAction::shortCut_, &TCustomAction::SetShortCut)
  PUBLISH(HelpContext, &TCustomAction::helpContext_, &TCustomAction::SetHelpContext)
END_PUBLISHED

void TCustomAction::Create(TComponent* owner) { TContainedAction::Create(owner); }

// Calls f for each client link that is a TActionLink; other TBasicActionLink clients have no
// property setters and are skipped. It walks a copy of clients, so f may change the registrations.
template <class F> static void ForEachLink(const std::vector<TBasicActionLink*>& clients, F f) {
  for (TBasicActionLink* c : std::vector<TBasicActionLink*>(clients))
    if (auto* link = Cast<TActionLink>(c)) f(link);
}

void TCustomAction::SetCaption(const AnsiString& v) {
  if (v == caption_) return;
  // Links are told before caption_ changes. Example: the action caption is "Open". A control still
  // showing "Open" is linked and follows a change to "Save". A control whose caption was changed
  // to "Load" is not linked and keeps "Load".
  ForEachLink(clients_, [&](TActionLink* l) { l->SetCaption(v); });
  caption_ = v;
  Change();
}

void TCustomAction::SetHint(const AnsiString& v) {
  if (v == hint_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetHint(v); });
  hint_ = v;
  Change();
}

void TCustomAction::SetChecked(bool v) {
  if (v == checked_) return;
  // Same order as SetCaption: TButtonActionLink compares the button's check state with the old
  // value.
  ForEachLink(clients_, [&](TActionLink* l) { l->SetChecked(v); });
  checked_ = v;
  Change();
}

void TCustomAction::SetEnabled(bool v) {
  if (v == enabled_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetEnabled(v); });
  enabled_ = v;
  Change();
}

void TCustomAction::SetVisible(bool v) {
  if (v == visible_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetVisible(v); });
  visible_ = v;
  Change();
}

// -1, the default, stands for no image; TBitBtn::ActionChange skips negative indexes.
void TCustomAction::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetImageIndex(v); });
  imageIndex_ = v;
  Change();
}

void TCustomAction::SetShortCut(TShortCut v) {
  if (v == shortCut_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetShortCut(v); });
  shortCut_ = v;
  Change();
}

void TCustomAction::SetHelpContext(int v) {
  if (v == helpContext_) return;
  ForEachLink(clients_, [&](TActionLink* l) { l->SetHelpContext(v); });
  helpContext_ = v;
  Change();
}

void TCustomAction::Assign(TPersistent* source) {
  // A source that is not a TCustomAction goes to TContainedAction::Assign instead.
  auto* src = Cast<TCustomAction>(source);
  if (!src) return TContainedAction::Assign(source);
  // Each setter acts only on a differing value, so only the properties that change reach the links
  // and OnChange. Category and action list are not copied.
  SetCaption(src->Caption());
  SetHint(src->Hint());
  SetChecked(src->Checked());
  SetEnabled(src->Enabled());
  SetVisible(src->Visible());
  SetImageIndex(src->ImageIndex());
  SetShortCut(src->ShortCut());
  SetHelpContext(src->HelpContext());
  SetOnExecute(src->OnExecute());
  // OnUpdate is a plain field, so copying it notifies neither links nor OnChange.
  OnUpdate = src->OnUpdate;
}

bool TCustomAction::Execute() {
  // Update runs first so an OnUpdate handler can disable the action before anything executes. A
  // disabled action returns false and runs no handler.
  Update();
  if (!enabled_) return false;
  if (TContainedAction::Execute()) return true;
  // Nobody handles it here: the application's window may.
  return Application && SendMessageA(Application->Handle(), CM_ACTIONEXECUTE, 0, reinterpret_cast<LPARAM>(this)) == 1;
}

bool TCustomAction::Update() {
  if (TContainedAction::Update()) return true;
  // Same fallback as Execute, with CM_ACTIONUPDATE. The enabled state is not checked here.
  return Application && SendMessageA(Application->Handle(), CM_ACTIONUPDATE, 0, reinterpret_cast<LPARAM>(this)) == 1;
}

IMPLEMENT_CLASS(TAction)
IMPLEMENT_CLASS(THintAction)

void THintAction::Create(TComponent* owner) {
  TCustomAction::Create(owner);
  // The only class in this document that clears DisableIfNoHandler, which is true on every other
  // TCustomAction.
  DisableIfNoHandler = false;
}

// ---- action lists ----

BEGIN_PUBLISHED(TCustomActionList)
  PUBLISH(Images, &TCustomActionList::images_, &TCustomActionList::SetImages)
END_PUBLISHED

void TCustomActionList::Destroy() {
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
  // Each SetActionList(nullptr) reaches RemoveAction, which drops the last entry of actions_, so
  // the loop ends with every action detached.
  TComponent::Destroy();
}

void TCustomActionList::AddAction(TContainedAction* action) {
  // An action already in this list is taken out first. Adding it again therefore moves it to the
  // end and leaves one entry, not a duplicate.
  if (action->actionList_) action->actionList_->RemoveAction(action);
  actions_.push_back(action);
  action->actionList_ = this;
  // Lets Notification hear when the action is freed, so actions_ never keeps a dangling pointer.
  action->FreeNotification(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  // A list only removes its own actions; a call for an action in another list does nothing.
  if (action->actionList_ != this) return;
  actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
  action->actionList_ = nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* v) {
  if (v == images_) return;
  images_ = v;
  // Needed so Notification can clear images_ when the image list is freed. A null value just
  // clears images_.
  if (v) v->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  // Only removals of a non-null component matter here.
  if (op != opRemove || !c) return;
  if (c == images_) images_ = nullptr;
  // Removing a freed action uses the same path as SetActionList(nullptr).
  if (auto* action = Cast<TContainedAction>(c)) RemoveAction(action);
}

IMPLEMENT_CLASS(TActionList)

// ---- links ----

IMPLEMENT_CLASS(TBasicActionLink)

void TBasicActionLink::Create(TObject* client) { AssignClient(client); }

void TBasicActionLink::Destroy() {
  // A link that dies while attached unregisters, so the action's clients_ never keeps it.
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* a) {
  // Same action: no registration change. Otherwise the link leaves the old action before joining
  // the new one, so it is in at most one clients_ list.
  if (a == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = a;
  if (a) a->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* component) {
  if (!action_) return false;
  // ActionComponent names the triggering component only while Execute runs. It is reset to null on
  // a normal return and also when Execute throws, before the exception is rethrown.
  action_->SetActionComponent(component);
  bool r;
  try {
    r = action_->Execute();
  } catch (...) {
    action_->SetActionComponent(nullptr);
    throw;
  }
  action_->SetActionComponent(nullptr);
  return r;
}

// False without an action, otherwise whatever the action's Update reports.
bool TBasicActionLink::Update() { return action_ && action_->Update(); }

void TBasicActionLink::Change() {
  // The sender passed is the action, not the link.
  if (OnChange) OnChange(action_);
}

IMPLEMENT_CLASS(TActionLink)

bool TActionLink::DoShowHint(AnsiString& hint) {
  TCustomAction* action = CustomAction();
  // Example: hint "Save" on an action with a shortcut becomes "Save (" plus ShortCutToText of that
  // shortcut plus ")". An empty hint, no shortcut (scNone) or HintShortCuts off leaves the hint as
  // it is. This override always returns true.
  if (action && Application && Application->HintShortCuts && action->ShortCut() != scNone && !hint.empty())
    hint = Format("%s (%s)", {hint, ShortCutToText(action->ShortCut())});
  return true;
}

// In the base link every property counts as linked whenever the action is a TCustomAction; the
// control links below add a value comparison.
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }

IMPLEMENT_CLASS(TControlActionLink)

void TControlActionLink::AssignClient(TObject* client) { client_ = Cast<TControl>(client); }

bool TControlActionLink::IsCaptionLinked() {
  // Compares against the action's current value, which setters still hold while they notify links,
  // so a control edited away from the action stops following it.
  return TActionLink::IsCaptionLinked() && client_->Caption() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}

bool TControlActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}

bool TControlActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}

bool TControlActionLink::IsOnExecuteLinked() {
  // Linked only while the control's OnClick is the action's current OnExecute handler.
  return TActionLink::IsOnExecuteLinked() && action_ && client_->OnClick == action_->OnExecute();
}

void TControlActionLink::SetCaption(const AnsiString& v) {
  // Writes the control only when linked; otherwise the control keeps its own caption.
  if (IsCaptionLinked()) client_->SetCaption(v);
}

void TControlActionLink::SetEnabled(bool v) {
  if (IsEnabledLinked()) client_->SetEnabled(v);
}

void TControlActionLink::SetHint(const AnsiString& v) {
  if (IsHintLinked()) client_->SetHint(v);
}

void TControlActionLink::SetVisible(bool v) {
  if (IsVisibleLinked()) client_->SetVisible(v);
}

void TControlActionLink::SetOnExecute(const TNotifyEvent& e) {
  // Replaces OnClick only while it still equals the action's old handler (see
  // TBasicAction::SetOnExecute).
  if (IsOnExecuteLinked()) client_->OnClick = e;
}

IMPLEMENT_CLASS(TWinControlActionLink)
IMPLEMENT_CLASS(TButtonActionLink)

bool TButtonActionLink::IsCheckedLinked() {
  // Only TButtonControl clients carry a check state; any other client is never check-linked.
  auto* b = Cast<TButtonControl>(client_);
  return TWinControlActionLink::IsCheckedLinked() && b && b->GetChecked() == CustomAction()->Checked();
}

void TButtonActionLink::SetChecked(bool v) {
  // Same rule as the other setters: a button whose check state no longer matches the action is
  // left alone.
  if (IsCheckedLinked())
    if (auto* b = Cast<TButtonControl>(client_)) b->SetChecked(v);
}

IMPLEMENT_CLASS(TBitBtnActionLink)
IMPLEMENT_CLASS(TSpeedButtonActionLink)
IMPLEMENT_CLASS(TToolButtonActionLink)
IMPLEMENT_CLASS(TListViewActionLink)
IMPLEMENT_CLASS(TComboBoxExActionLink)

void InitializeActnList() {
  // Registers the three streamable classes; the link classes are not registered here.
  RegisterClasses({TAction::StaticClass(), THintAction::StaticClass(), TActionList::StaticClass()});
}
