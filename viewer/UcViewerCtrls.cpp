/*
 * Wide-character list box, splitter and date-time picker controls built on the library's 8-bit
 * classes. TUcListBoxStrings is the list box's item list: on a window that takes wide messages it
 * sends LB_* messages with UTF-16 texts, and otherwise it passes converted texts to the library's
 * 8-bit item list. Counts, objects and update state go through the 8-bit list on both kinds of
 * window. TUcCustomListBox makes a wide LISTBOX window and carries its items across a re-creation
 * by saving them in DestroyWnd and restoring them in CreateWnd; in virtual mode it answers
 * LB_GETTEXT and LB_GETTEXTLEN from its data events. The splitter and picker add wide hints and
 * action links, and InitializeUcViewerCtrls registers the three classes for form streaming.
 */
#include "UcViewerCtrls.h"

#include "UcActnList.h"
#include "UcComCtrls.h"
#include "UcPropertyFilers.h"

// ---- TUcListBoxStrings ----

IMPLEMENT_CLASS(TUcListBoxStrings)

void TUcListBoxStrings::Create(TUcCustomListBox* listBox) {
  TUcStrings::Create();
  listBox_ = listBox;
}

HWND TUcListBoxStrings::Window() const { return listBox_->Handle(); }

bool TUcListBoxStrings::EightBitWindow() const {
  // HandleNeeded makes the window first, so the test looks at the real window and not at a missing
  // handle.
  listBox_->HandleNeeded();
  return !listBox_->UnicodeWindow();
}

// The base class's Items, the library's 8-bit list over the same window, not this wide list.
TStrings* TUcListBoxStrings::AnsiItems() const { return listBox_->TCustomListBox::Items(); }

int TUcListBoxStrings::GetCount() const { return AnsiItems()->GetCount(); }

TObject* TUcListBoxStrings::GetObject(int index) const { return AnsiItems()->GetObject(index); }

void TUcListBoxStrings::PutObject(int index, TObject* obj) { AnsiItems()->PutObject(index, obj); }

void TUcListBoxStrings::SetUpdateState(bool updating) { AnsiItems()->SetUpdateState(updating); }

WideString TUcListBoxStrings::Get(int index) const {
  if (EightBitWindow()) {
    if (!listBox_->IsVirtual()) return AnsiStringToWide(AnsiItems()->Get(index));
    // As the window gives it: the 8-bit form of the wide data event's text.
    WideString text;
    if (!listBox_->GetVirtualText(index, text)) Error("List index out of bounds (%d)", index);
    return AnsiStringToWide(WideStringToAnsi(text));
  }
  HWND w = Window();
  // The length excludes the terminator; LB_ERR means the index is outside the list, which raises.
  const LRESULT length = SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) Error("List index out of bounds (%d)", index);
  // One more for the terminator LB_GETTEXT writes: a length of 5 gives a 6-character buffer.
  WideString item(static_cast<std::size_t>(length) + 1, L'\0');
  if (SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data())) == LB_ERR)
    return {};
  // Cut at the first zero, which drops the terminator and any slack when the reported length
  // exceeds what was copied.
  item.resize(item.find(L'\0'));
  return item;
}

int TUcListBoxStrings::Add(const WideString& s) {
  if (EightBitWindow()) return AnsiItems()->Add(WideStringToAnsi(s));
  // LB_ADDSTRING returns the new item's index, which in a sorted list box need not be the last;
  // both of its failure codes are negative.
  const LRESULT r = SendMessageW(Window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (r < 0) throw EOutOfResources("Unable to insert a line");
  return static_cast<int>(r);
}

void TUcListBoxStrings::Insert(int index, const WideString& s) {
  if (EightBitWindow()) return AnsiItems()->Insert(index, WideStringToAnsi(s));
  if (SendMessageW(Window(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources("Unable to insert a line");
}

// There is no message that replaces an item's text, so the item is deleted and inserted again. Its
// data is detached before the delete and put on the new entry, and the item index is restored
// afterwards.
void TUcListBoxStrings::Put(int index, const WideString& s) {
  const int itemIndex = listBox_->GetItemIndex();
  const LPARAM data = listBox_->GetItemData(index);
  listBox_->SetItemData(index, 0);
  Delete(index);
  Insert(index, s);
  listBox_->SetItemData(index, data);
  listBox_->SetItemIndex(itemIndex);
}

void TUcListBoxStrings::Delete(int index) { listBox_->DeleteString(index); }

void TUcListBoxStrings::Clear() { listBox_->ResetContent(); }

// LB_FINDSTRINGEXACT from -1 searches the whole list from the top and ignores case.
int TUcListBoxStrings::IndexOf(const WideString& s) const {
  if (EightBitWindow()) return AnsiItems()->IndexOf(WideStringToAnsi(s));
  const LRESULT r =
      SendMessageW(Window(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str()));
  return r == LB_ERR ? -1 : static_cast<int>(r);
}

// Both selection states and both data values are read before either Put runs. Put keeps the data
// at its own index, so the two values are then set crosswise: a gets b's data and b gets a's.
void TUcListBoxStrings::Exchange(int a, int b) {
  DuringUpdate(*this, [&] {
    const bool aSelected = listBox_->Selected(a);
    const bool bSelected = listBox_->Selected(b);
    const WideString aText = Get(a);
    const LPARAM aData = listBox_->GetItemData(a);
    const LPARAM bData = listBox_->GetItemData(b);
    Put(a, Get(b));
    Put(b, aText);
    listBox_->SetItemData(a, bData);
    listBox_->SetItemData(b, aData);
    if (aSelected) listBox_->SetSelected(b, true);
    if (bSelected) listBox_->SetSelected(a, true);
  });
}

void TUcListBoxStrings::Move(int from, int to) {
  if (from == to) return;
  DuringUpdate(*this, [&] {
    // The local destructor clears the moving flag again, even when Get or Insert throws.
    listBox_->SetMoving(true);
    struct TMovingOff {
      TUcCustomListBox* listBox;
      ~TMovingOff() { listBox->SetMoving(false); }
    } movingOff{listBox_};
    const WideString text = Get(from);
    const LPARAM data = listBox_->GetItemData(from);
    // The data is detached before the delete, as in Put, and placed on the entry at the new index.
    listBox_->SetItemData(from, 0);
    Delete(from);
    Insert(to, text);
    listBox_->SetItemData(to, data);
  });
}

// ---- TUcCustomListBox ----

BEGIN_PUBLISHED(TUcCustomListBox)
  PUBLISH_STORED(Hint, &TUcCustomListBox::Hint, &TUcCustomListBox::SetHint, &TUcCustomListBox::IsHintStored)
END_PUBLISHED

BEGIN_PUBLISHED(TUcListBox)
  PUBLISH(Items, &TUcListBox::Items, &TUcListBox::SetItems)
  PUBLISH(OnData, &TUcListBox::OnData, &TUcListBox::OnData)
END_PUBLISHED

void TUcCustomListBox::Create(TComponent* owner) {
  TCustomListBox::Create(owner);
  items_ = New<TUcListBoxStrings>(this);
}

// The window goes with the base Destroy, and only then are the wide item list and any saved copy
// freed.
void TUcCustomListBox::Destroy() {
  TCustomListBox::Destroy();
  FreeAndNil(items_);
  FreeAndNil(savedItems_);
}

void TUcCustomListBox::DefineProperties(TFiler& filer) {
  TCustomListBox::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcCustomListBox::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle(this, params, L"LISTBOX");
}

void TUcCustomListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // Items are restored only after a DestroyWnd that saved them; the top and selected indexes are
  // set after the items because they refer to them.
  if (!savedItems_) return;
  items_->Assign(savedItems_);
  FreeAndNil(savedItems_);
  SetTopIndex(savedTopIndex_);
  SetItemIndex(savedItemIndex_);
}

void TUcCustomListBox::DestroyWnd() {
  // Made again (a style change): the wide items survive, which the
  // library's 8-bit copy would not.
  if (!IsDestroying() && !IsVirtual() && items_->GetCount() > 0) {
    // Virtual lists are left out because their texts come from the data events; an empty list has
    // nothing to save.
    savedItems_ = New<TUcStringList>();
    savedItems_->Assign(items_);
    savedTopIndex_ = TopIndex();
    savedItemIndex_ = GetItemIndex();
    items_->Clear();
  }
  TCustomListBox::DestroyWnd();
}

void TUcCustomListBox::Dispatch(TMessage& m) {
  // In virtual mode the window's text requests are answered here and never reach the window
  // procedure.
  if (IsVirtual()) {
    if (m.Msg == LB_GETTEXT) return LBGetText(m);
    if (m.Msg == LB_GETTEXTLEN) return LBGetTextLen(m);
  }
  TCustomListBox::Dispatch(m);
}

// Wide only on the NT family, and only when the window itself was made as a Unicode window.
bool TUcCustomListBox::UnicodeWindow() const { return IsUnicodePlatform && IsWindowUnicode(WindowHandle()); }

bool TUcCustomListBox::GetVirtualText(int index, WideString& text) {
  // False for an index outside the count or when no data event is set; the wide OnData wins over
  // the library's 8-bit event, whose text is converted.
  if (index < 0 || index >= GetCount()) return false;
  if (OnData) OnData(this, index, text);
  else if (TCustomListBox::OnData) text = AnsiStringToWide(DoGetData(index));
  else return false;
  return true;
}

void TUcCustomListBox::LBGetText(TMessage& m) {
  WideString text;
  if (!GetVirtualText(static_cast<int>(m.WParam), text)) {
    m.Result = LB_ERR;
    return;
  }
  // LParam points to a buffer sized from LB_GETTEXTLEN plus a terminator, in the window's own
  // character kind; the result excludes the terminator.
  if (UnicodeWindow()) {
    auto* buffer = reinterpret_cast<WideChar*>(m.LParam);
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    m.Result = static_cast<LRESULT>(text.size());
    return;
  }
  const AnsiString ansi = WideStringToAnsi(text);
  auto* buffer = reinterpret_cast<char*>(m.LParam);
  ansi.copy(buffer, ansi.size());
  buffer[ansi.size()] = '\0';
  m.Result = static_cast<LRESULT>(ansi.size());
}

void TUcCustomListBox::LBGetTextLen(TMessage& m) {
  WideString text;
  if (!GetVirtualText(static_cast<int>(m.WParam), text)) {
    m.Result = LB_ERR;
    return;
  }
  // The length of what LB_GETTEXT copies: the buffer is made for it.
  m.Result = static_cast<LRESULT>(UnicodeWindow() ? text.size() : WideStringToAnsi(text).size());
}

void TUcCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  // A user handler replaces all drawing; otherwise the text is inset 2 pixels on the reading side,
  // drawn on one line, centred vertically, with & shown as typed.
  if (OnDrawItem) return OnDrawItem(this, index, rect, state);
  TCanvas& canvas = *Canvas();
  canvas.FillRect(rect);
  // An index beyond the items gets only the filled background.
  if (index >= GetCount()) return;
  if (UseRightToLeftAlignment()) rect.right -= 2;
  else rect.left += 2;
  const WideString text = items_->Get(index);
  HDC dc = canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  DrawTextWideOrAnsi(dc, text.c_str(), static_cast<int>(text.size()), &rect,
                     DrawTextBiDiModeFlags(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX));
}

void TUcCustomListBox::AddItem(const WideString& item, TObject* object) { items_->AddObject(item, object); }

void TUcCustomListBox::CopySelection(TCustomListControl* destination) {
  // A multi-select list copies each selected item with its object, in list order; otherwise only
  // the item at the item index is copied, and nothing when that index is -1.
  if (MultiSelect()) {
    for (int i = 0; i < items_->GetCount(); ++i)
      if (Selected(i)) AddWideListItem(destination, items_->Get(i), items_->GetObject(i));
  } else if (const int i = GetItemIndex(); i != -1)
    AddWideListItem(destination, items_->Get(i), items_->GetObject(i));
}

void TUcCustomListBox::ActionChange(TObject* sender, bool checkDefaults) {
  // The wide properties are applied first, then the base class handles the rest of the action.
  ApplyWideActionChange(this, sender, checkDefaults);
  TCustomListBox::ActionChange(sender, checkDefaults);
}

TClass TUcCustomListBox::GetActionLinkClass() const {
  // const_cast because the helper takes a non-const control.
  return GetWideActionLinkClass(const_cast<TUcCustomListBox*>(this), TCustomListBox::GetActionLinkClass());
}

// ---- TUcSplitter ----

BEGIN_PUBLISHED(TUcSplitter)
  PUBLISH_STORED(Hint, &TUcSplitter::Hint, &TUcSplitter::SetHint, &TUcSplitter::IsHintStored)
END_PUBLISHED

void TUcSplitter::DefineProperties(TFiler& filer) {
  TSplitter::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcSplitter::Dispatch(TMessage& m) {
  // The wide hint goes into the hint information before the base processing shows it.
  if (m.Msg == CM_HINTSHOW) HandleWideHintShow(*reinterpret_cast<THintInfo*>(m.LParam));
  TSplitter::Dispatch(m);
}

void TUcSplitter::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TSplitter::ActionChange(sender, checkDefaults);
}

TClass TUcSplitter::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcSplitter*>(this), TSplitter::GetActionLinkClass());
}

// ---- TUcDateTimePicker ----

BEGIN_PUBLISHED(TUcDateTimePicker)
  PUBLISH_STORED(Hint, &TUcDateTimePicker::Hint, &TUcDateTimePicker::SetHint, &TUcDateTimePicker::IsHintStored)
END_PUBLISHED

void TUcDateTimePicker::DefineProperties(TFiler& filer) {
  TDateTimePicker::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcDateTimePicker::CreateWindowHandle(const TCreateParams& params) {
  CreateUnicodeHandle_ComCtl(this, params, L"SysDateTimePick32");
}

void TUcDateTimePicker::CreateWnd() {
  firstClickSeen_ = false;
  // The checkbox state is read before and set again after the window is made, so a new window
  // keeps it; the click flag resets because the new window has seen no click.
  const bool checked = Checked();
  TDateTimePicker::CreateWnd();
  SetChecked(checked);
}

void TUcDateTimePicker::Dispatch(TMessage& m) {
  TDateTimePicker::Dispatch(m);
  // The check runs after the base processing, and only the first left click per window on a picker
  // with a checkbox is reported.
  if (m.Msg == WM_LBUTTONDOWN && ShowCheckbox() && !firstClickSeen_) {
    firstClickSeen_ = true;
    ReportFirstCheckBoxClick();
  }
}

void TUcDateTimePicker::ReportFirstCheckBoxClick() {
  // Builds the DTN_DATETIMECHANGE notice the control would send and performs it as CN_NOTIFY, so
  // the library's change handling runs.
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = Handle();
  change.nmhdr.idFrom = 0;
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags =
      static_cast<DWORD>(SendMessageW(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&change.st)));
  // No notice on GDT_ERROR; GDT_NONE means unchecked, so the time is zeroed.
  if (change.dwFlags == static_cast<DWORD>(GDT_ERROR)) return;
  if (change.dwFlags == GDT_NONE) change.st = SYSTEMTIME{};
  Perform(CN_NOTIFY, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&change));
}

void TUcDateTimePicker::ActionChange(TObject* sender, bool checkDefaults) {
  ApplyWideActionChange(this, sender, checkDefaults);
  TDateTimePicker::ActionChange(sender, checkDefaults);
}

TClass TUcDateTimePicker::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcDateTimePicker*>(this), TDateTimePicker::GetActionLinkClass());
}

void InitializeUcViewerCtrls() {
  // Registered so that streamed forms can find these classes by name.
  RegisterClasses({TUcListBox::StaticClass(), TUcSplitter::StaticClass(), TUcDateTimePicker::StaticClass()});
}
