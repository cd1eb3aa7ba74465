// Docking of controls into dock sites, and the default dock manager.
#include <algorithm>

#include "Controls.h"

namespace {
template <class T> void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

// ---- TControl ----

bool TControl::ManualDock(TWinControl* newDockSite, TControl* dropControl, TAlign controlSide) {
  if (newDockSite && (!newDockSite->DockSite() || newDockSite == hostDockSite_)) return false;
  if (hostDockSite_ && !hostDockSite_->DoUnDock(newDockSite, this)) return false;
  if (!newDockSite) {
    RECT r = BoundsRect();
    if (parent_ && parent_->HandleAllocated()) {
      const POINT origin = parent_->GetClientOrigin();
      OffsetRect(&r, origin.x, origin.y);
    }
    Dock(nullptr, r);
    return true;
  }
  TDragDockObject source;
  source.Control = this;
  source.DockRect = dropControl ? dropControl->BoundsRect() : RECT{0, 0, width_, height_};
  source.DropAlign = controlSide;
  source.DropOnControl = dropControl;
  newDockSite->DockDrop(source, 0, 0);
  return true;
}

void TControl::Dock(TWinControl* newDockSite, const RECT& rect) {
  TWinControl* previous = hostDockSite_;
  if (newDockSite == previous) return;
  if (previous) Erase(previous->dockClients_, this);
  controlState_.Include(csDocking);
  try {
    RECT r = rect;
    DoDock(newDockSite, r);
    hostDockSite_ = newDockSite;
    if (newDockSite) {
      newDockSite->dockClients_.push_back(this);
      newDockSite->DoAddDockClient(this, r);
    }
  } catch (...) {
    // Docked nowhere: the old site has let it go already.
    if (newDockSite) Erase(newDockSite->dockClients_, this);
    hostDockSite_ = nullptr;
    controlState_.Exclude(csDocking);
    throw;
  }
  controlState_.Exclude(csDocking);
  if (previous) previous->DoRemoveDockClient(this);
}

void TControl::DoDock(TWinControl* newDockSite, RECT& rect) {
  if (!newDockSite) SetParent(nullptr);
  SetBoundsRect(rect);
}

void TControl::SendDockNotification(UINT msg, WPARAM w, LPARAM l) {
  if (!hostDockSite_ || IsLoading() || IsDestroying()) return;
  TDockNotifyRec notify{msg, w, l};
  hostDockSite_->Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&notify));
}

void TControl::UndockBeforeDestruction() {
  TWinControl* host = hostDockSite_;
  host->DoUnDock(nullptr, this);
  if (parent_) SetParent(nullptr);
  Erase(host->dockClients_, this);
  hostDockSite_ = nullptr;
  host->DoRemoveDockClient(this);
}

// ---- TWinControl ----

void TWinControl::SetDockSite(bool v) {
  if (v == dockSite_) return;
  dockSite_ = v;
  if (v) dockManager_ = CreateDockManager();
  else FreeAndNil(dockManager_);
}

void TWinControl::SetUseDockManager(bool v) {
  if (v == useDockManager_) return;
  useDockManager_ = v;
  if (!dockSite_) return;
  if (v) dockManager_ = CreateDockManager();
  else FreeAndNil(dockManager_);
}

TDockManager* TWinControl::CreateDockManager() {
  if (!dockManager_ && dockSite_ && useDockManager_) return New<TDockTree>(this);
  return dockManager_;
}

void TWinControl::DockDrop(TDragDockObject& source, int x, int y) {
  Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), MAKELPARAM(x, y));
}

bool TWinControl::DoUnDock(TWinControl* newTarget, TControl* client) {
  if (Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) != 0)
    return false;
  if (useDockManager_ && dockManager_) dockManager_->RemoveControl(client);
  return true;
}

void TWinControl::DoAddDockClient(TControl* client, const RECT&) { client->SetParent(this); }

void TWinControl::DoDock(TWinControl* newDockSite, RECT& rect) {
  // A window goes between the screen and a parent as another kind of
  // window (child or not): it is made again where it goes.
  if (handle_ && newDockSite && !parent_ && !parentWindow_) DestroyHandle();
  TControl::DoDock(newDockSite, rect);
  if (!newDockSite) UpdateControlState();
}

void TWinControl::CMDockClient(TMessage& m) {
  TDragDockObject& source = *reinterpret_cast<TDragDockObject*>(m.WParam);
  DisableAlign();
  try {
    source.Control->Dock(this, source.DockRect);
    if (useDockManager_ && dockManager_)
      dockManager_->InsertControl(source.Control, source.DropAlign, source.DropOnControl);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  m.Result = 1;
}

// ---- dock managers ----

IMPLEMENT_CLASS(TDockManager)
IMPLEMENT_CLASS(TDockTree)

void TDockTree::Create(TWinControl* dockSite) {
  dockSite_ = dockSite;
  oldWndProc_ = dockSite->WindowProc;
  dockSite->WindowProc = MakeEvent<&TDockTree::WindowProcHook>(this);
}

void TDockTree::Destroy() { dockSite_->WindowProc = oldWndProc_; }

void TDockTree::WindowProcHook(TMessage& m) {
  oldWndProc_(m);
  if (m.Msg == WM_SIZE) ResetBounds(false);
}

void TDockTree::InsertControl(TControl* control, TAlign insertAt, TControl* dropControl) {
  if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) return;
  auto at = std::find(controls_.begin(), controls_.end(), dropControl);
  // Dropped on a control: before it on its left or top side, else after.
  if (at != controls_.end() && insertAt != alLeft && insertAt != alTop) ++at;
  controls_.insert(at, control);
  ResetBounds(true);
}

void TDockTree::RemoveControl(TControl* control) {
  Erase(controls_, control);
  ResetBounds(true);
}

void TDockTree::ResetBounds(bool) {
  const RECT area = dockSite_->ClientRect();
  const int count = ControlCount();
  const int width = area.right - area.left;
  for (int i = 0; i < count; ++i) {
    const int left = area.left + width * i / count, right = area.left + width * (i + 1) / count;
    controls_[i]->SetBounds(left, area.top, right - left, area.bottom - area.top);
  }
}
