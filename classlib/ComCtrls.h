// Common controls: the tool bar with its buttons, the tab control and the
// page control with its sheets, the rich edit with its lines and file
// conversions, the date-time picker, and the list and tree views with
// their items. Each superclasses the system's common control of its kind
// and speaks its 8-bit messages.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include "ImgList.h"
#include "Menus.h"
#include "StdCtrls.h"

// Registers the system's window classes of one kind (ICC_BAR_CLASSES,
// ICC_TAB_CLASSES, ICC_DATE_CLASSES...).
void InitCommonControl(DWORD controlClasses);

DECLARE_EXCEPTION(EPrinter, Exception)
DECLARE_EXCEPTION(EDateTimeError, Exception)

// ---- tool bar ----

class TToolBar;

DECLARE_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)

// The CDIS_ bits of a custom-drawn item, bit for bit.
enum TCustomDrawStateE : std::uint8_t {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate,
};
using TCustomDrawState = TSet<TCustomDrawStateE>;

class TToolButton;
// Sender, the area, var DefaultDraw.
using TToolBarCustomDrawEvent = TEvent<TToolBar*, const TRect&, bool&>;
// Sender, Button, State, var DefaultDraw.
using TToolBarCustomDrawButtonEvent = TEvent<TToolBar*, TToolButton*, TCustomDrawState, bool&>;

// A button of a tool bar: no window of its own; its tool bar's window
// shows it, and a click on it arrives as the tool bar's command.
class TToolButton : public TGraphicControl {
  DECLARE_CLASS(TToolButton, TGraphicControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;
  // A drop-down menu or a menu item's sub-menu shows instead of the
  // click (tbsDropDown buttons show theirs from their arrow).
  void Click() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetAutoSize(bool v) override;

  TToolBar* ToolBar() const;
  // The position among its tool bar's buttons; -1 without a tool bar.
  int Index() const;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle v);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* v);
  TMenuItem* MenuItem() const { return menuItem_; }
  // Takes the item's caption, hint, image, check mark, enabled and
  // visible state.
  virtual void SetMenuItem(TMenuItem* v);
  // Shows the drop-down menu, or the menu item's sub-menu, under the
  // button; false when it has neither.
  bool CheckMenuDropdown();

 protected:
  friend class TToolBar;
  void Notification(TComponent* c, TOperation op) override;
  TClass GetActionLinkClass() const override;
  // Writes the button into its tool bar's window again.
  void UpdateControl();

 private:
  int imageIndex_ = -1;
  TToolButtonStyle style_ = tbsButton;
  bool grouped_ = false;
  bool down_ = false;
  TPopupMenu* dropdownMenu_ = nullptr;
  TMenuItem* menuItem_ = nullptr;
};

// The system's tool bar. Its buttons are its TToolButton children in the
// order of the form description; one placed in code goes before the
// first button that is not left of it. A button's command is its
// position. Button texts go out as TB_ADDSTRINGA and the button records
// (TBBUTTON) as TB_INSERTBUTTONA for a new button; an existing button is
// rewritten with its record sent as message 0x442 (wParam its index)
// through the control's own window procedure, which replaces the button
// in the window (0x440 does the same): both numbers are taken that way
// only while the tool bar rewrites a button itself.
class TToolBar : public TWinControl {
  DECLARE_CLASS(TToolBar, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;
  void Loaded() override;

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TToolButton* Buttons(int index) const { return buttons_.at(index); }
  int IndexOfButton(const TToolButton* button) const;
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int v);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int v);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool List() const { return list_; }
  void SetList(bool v);
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  TMainMenu* Menu() const { return menu_; }
  // Replaces the buttons by one per top-level item of the menu.
  virtual void SetMenu(TMainMenu* v);
  TCanvas* Canvas() const { return canvas_; }

  // Writes button Index into the window again: caption, image, state
  // and style.
  void UpdateButton(int index);

  TToolBarCustomDrawEvent OnCustomDraw;
  TToolBarCustomDrawButtonEvent OnCustomDrawButton;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void AdjustSize() override;
  // The window itself handles the mouse over its buttons.
  bool IsControlMouseMsg(TMessage& m) override;
  void Notification(TComponent* c, TOperation op) override;
  // Frees every button, then makes one of ButtonClass (a TToolButton
  // class) per top-level item of Menu.
  void FillFromMenu(TMainMenu* menu, TClass buttonClass);

 private:
  friend class TToolButton;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);
  // Deletes and inserts every button again (sizes, images, commands).
  void RecreateButtons();
  void InsertButtonIntoWindow(int index);
  TBBUTTON ButtonRecord(int index);
  void ReplaceButton(TMessage& m);
  void RepositionButtons();
  void HideButton(TToolButton* button);
  void CNNotify(TMessage& m);
  void CustomDraw(TMessage& m);
  LRESULT Default(UINT msg, WPARAM w = 0, LPARAM l = 0);

  std::vector<TToolButton*> buttons_;
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  bool showCaptions_ = false;
  bool flat_ = false;
  bool list_ = false;
  bool wrapable_ = true;
  TCustomImageList* images_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TControlCanvas* canvas_ = nullptr;
  bool rewriting_ = false;      // a button is being rewritten
  bool repositioning_ = false;  // buttons take their places from the window
};

// ---- tab control, page control ----

DECLARE_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
DECLARE_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
using TTabChangingEvent = TEvent<TObject*, bool&>;

class TCustomTabControl;

// The tabs of a tab control: kept by its window (TCM_INSERTITEMA,
// TCM_SETITEMA, TCM_GETITEMA), and in a list of their own while there is
// none.
class TTabStrings : public TStrings {
  DECLARE_CLASS(TTabStrings, TStrings)
 public:
  virtual void Create(TCustomTabControl* tabControl);
  AnsiString Get(int index) const override;
  int GetCount() const override;
  TObject* GetObject(int index) const override;
  void Put(int index, const AnsiString& s) override;
  void PutObject(int index, TObject* obj) override;
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  TCustomTabControl* tabControl_ = nullptr;
};

class TCustomTabControl : public TWinControl {
  DECLARE_CLASS(TCustomTabControl, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  TStrings* Tabs() const { return tabs_; }
  // -1: no tab selected.
  int TabIndex();
  // Selects without announcing a change.
  void SetTabIndex(int v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle v);
  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition v);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  // The client area without the tabs.
  RECT DisplayRect();

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  friend class TTabStrings;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void AdjustClientRect(RECT& r) override;
  virtual bool CanChange();
  virtual bool CanShowTab(int tabIndex);
  virtual void Change();
  void TabsChanged();

 private:
  void CMDialogChar(TMessage& m);

  TTabStrings* tabs_ = nullptr;
  TStringList* savedTabs_ = nullptr;  // the tabs while there is no window
  int savedTabIndex_ = -1;
  TTabStyle style_ = tsTabs;
  TTabPosition tabPosition_ = tpTop;
  bool multiLine_ = false;
};

class TTabSheet;

class TPageControl : public TCustomTabControl {
  DECLARE_CLASS(TPageControl, TCustomTabControl)
 public:
  void Destroy() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(index); }
  TTabSheet* ActivePage() const { return activePage_; }
  // Shows the page and selects its tab; a page of another control is
  // ignored.
  void SetActivePage(TTabSheet* page);
  // The next (or previous) page after Current, round the end; with
  // CheckTabVisible only pages whose tab shows. Null without pages.
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  void Dispatch(TMessage& m) override;

  // Docking: a control docked in gets a page of its own, which goes
  // again when the control leaves. The page of a docked control, or null.
  TTabSheet* PageOfDockClient(TControl* client) const;

 protected:
  bool CanShowTab(int tabIndex) override;
  void Change() override;
  TTabSheet* PageOfTab(int tabIndex);
  // The page a control docked in gets, not yet in the page control (a
  // form's page takes the form's caption).
  virtual TTabSheet* MakeDockSheet(TControl* client);
  void DoAddDockClient(TControl* client, const RECT& rect) override;
  void DoRemoveDockClient(TControl* client) override;
  // The page being made for a control that docks in, while it docks.
  TTabSheet* newDockSheet_ = nullptr;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void InsertTab(TTabSheet* page);
  void DeleteTab(TTabSheet* page, int tabIndex);
  void UpdateTab(TTabSheet* page);
  void MoveTab(int from, int to);
  void ChangeActivePage(TTabSheet* page);
  void UpdateActivePage();
  bool Dying() const;
  void CMDockClient(TMessage& m);
  void CMUnDockClient(TMessage& m);
  void CMDockNotification(TMessage& m);

  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
  TTabSheet* undockingPage_ = nullptr;  // freed once its control has left
};

class TTabSheet : public TWinControl {
  DECLARE_CLASS(TTabSheet, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;
  // In a form description a sheet nested in a page control is one of its
  // pages.
  void SetParentComponent(TComponent* c) override;

  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* v);
  // The position among the page control's pages; -1 without one.
  int PageIndex() const;
  // EListError past the last page.
  void SetPageIndex(int v);
  // The position of its tab; -1 while it has none.
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);

 private:
  friend class TPageControl;
  void SetTabShowing(bool v);
  void UpdateTabShowing();

  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  bool tabShowing_ = false;
};

// ---- rich edit ----

class TCustomRichEdit;

// Moves the bytes between a file stream and a rich edit; the base passes
// them through unchanged. Descendants convert other file formats.
class TConversion : public TObject {
  DECLARE_CLASS(TConversion, TObject)
 public:
  virtual int ConvertReadStream(TStream& stream, char* buffer, int bufferSize);
  virtual int ConvertWriteStream(TStream& stream, const char* buffer, int bufferSize);
};

// Files with the extension (without the dot, any case) are loaded and
// saved through a new object of the class, a TConversion descendant.
void RegisterConversionFormat(const AnsiString& extension, TClass conversionClass);

// The character format of a rich edit's selection.
class TTextAttributes : public TPersistent {
  DECLARE_CLASS(TTextAttributes, TPersistent)
 public:
  virtual void Create(TCustomRichEdit* richEdit);
  // clWindowText is the automatic colour.
  TColor Color();
  void SetColor(TColor v);

 private:
  TCustomRichEdit* richEdit_ = nullptr;
};

// The lines of a rich edit; files and streams hold rich text (or plain
// text with PlainText), moved with EM_STREAMIN and EM_STREAMOUT.
class TRichEditStrings : public TMemoStrings {
  DECLARE_CLASS(TRichEditStrings, TMemoStrings)
 public:
  virtual void Create(TCustomRichEdit* richEdit);
  // Without the line break the control reports with the line.
  AnsiString Get(int index) const override;
  // The conversion is chosen by the file's extension among the
  // registered ones; "Failed to Load Stream" / "Failed to Save Stream"
  // (EOutOfResources) when the control reports an error.
  void LoadFromFile(const AnsiString& fileName) override;
  void SaveToFile(const AnsiString& fileName) const override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

 private:
  void StreamIn(TStream& stream, TConversion& conversion);
  void StreamOut(TStream& stream, TConversion& conversion) const;
  TCustomRichEdit* richEdit_ = nullptr;
};

class TCustomRichEdit : public TCustomMemo {
  DECLARE_CLASS(TCustomRichEdit, TCustomMemo)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  TRichEditStrings* Lines() const { return lines_; }
  void SetLines(TStrings* v) { lines_->Assign(v); }
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool v) { plainText_ = v; }
  TTextAttributes* SelAttributes() const { return selAttributes_; }
  virtual AnsiString GetSelText();
  AnsiString SelText() { return GetSelText(); }
  // Prints the text on the default printer; Caption names the print job.
  // EPrinter without a default printer.
  virtual void Print(const AnsiString& caption);

  TNotifyEvent OnSelectionChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void SelectionChange();

 private:
  TRichEditStrings* lines_ = nullptr;
  TTextAttributes* selAttributes_ = nullptr;
  bool plainText_ = false;
  TMemoryStream* savedContent_ = nullptr;  // while the window is made again
};

class TRichEdit : public TCustomRichEdit {
  DECLARE_CLASS(TRichEdit, TCustomRichEdit)
};

// ---- date-time picker ----

DECLARE_ENUM(TDateTimeKind, dtkDate, dtkTime)
DECLARE_ENUM(TDTDateFormat, dfShort, dfLong)

class TCommonCalendar : public TWinControl {
  DECLARE_CLASS(TCommonCalendar, TWinControl)
 public:
  void Create(TComponent* owner) override;
  TDateTime DateTime() const { return dateTime_; }
  virtual void SetDateTime(TDateTime v);
  // The day, without the time of day.
  TDateTime Date() const;
  void SetDate(TDateTime v);

 protected:
  TDateTime dateTime_ = 0;
};

// Checked: with ShowCheckbox the box before the value is ticked; the
// control then shows no value while it is not.
class TDateTimePicker : public TCommonCalendar {
  DECLARE_CLASS(TDateTimePicker, TCommonCalendar)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  // EDateTimeError when the window refuses the value.
  void SetDateTime(TDateTime v) override;
  TDateTime Time() const;
  void SetTime(TDateTime v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool ShowCheckbox() const { return showCheckbox_; }
  void SetShowCheckbox(bool v);
  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind v);
  TDTDateFormat DateFormat() const { return dateFormat_; }
  void SetDateFormat(TDTDateFormat v);
  // The system's format string (DTM_SETFORMAT); empty: the kind's default.
  const AnsiString& Format() const { return format_; }
  void SetFormat(const AnsiString& v);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void Change();

 private:
  // DTN_DATETIMECHANGE: the value and Checked from the record, then Change.
  void CNNotify(TMessage& m);
  void ShowValue();

  bool checked_ = true;
  bool showCheckbox_ = false;
  TDateTimeKind kind_ = dtkDate;
  TDTDateFormat dateFormat_ = dfShort;
  AnsiString format_;
};

// ---- list view ----

class TCustomListView;
class TListItems;
class TSubItems;

// A column of a list view; report views show one per column.
class TListColumn : public TCollectionItem {
  DECLARE_CLASS(TListColumn, TCollectionItem)
 public:
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  int Width() const { return width_; }
  void SetWidth(int v);

 private:
  AnsiString caption_;
  int width_ = 50;
};

// The columns of a list view; its window follows every change.
class TListColumns : public TOwnedCollection {
  DECLARE_CLASS(TListColumns, TOwnedCollection)
 public:
  using TOwnedCollection::Create;
  virtual void Create(TCustomListView* owner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }

 protected:
  void Update(TCollectionItem* item) override;
};

// An item of a list view: its caption and the texts it shows in the
// further columns. Its window holds the texts too.
class TListItem : public TPersistent {
  DECLARE_CLASS(TListItem, TPersistent)
 public:
  virtual void Create(TListItems* owner);
  void Destroy() override;

  TListItems* Owner() const { return owner_; }
  TCustomListView* ListView() const;
  int Index() const;
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  TStrings* SubItems() const { return subItems_; }
  void SetSubItems(TStrings* v) { subItems_->Assign(v); }

 private:
  friend class TSubItems;
  void SubItemsChanged();

  TListItems* owner_ = nullptr;
  AnsiString caption_;
  TStringList* subItems_ = nullptr;
};

// The items of a list view, in the order its window shows them. Form
// descriptions hold them as the binary property Data.
class TListItems : public TPersistent {
  DECLARE_CLASS(TListItems, TPersistent)
 public:
  virtual void Create(TCustomListView* owner);
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;

  TCustomListView* Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside the items.
  TListItem* Item(int index) const;
  int IndexOf(const TListItem* item) const;
  TListItem* Add();
  void Delete(int index);
  void Clear();

 private:
  friend class TListItem;
  friend class TCustomListView;
  void ReadData(TStream& stream);

  TCustomListView* owner_ = nullptr;
  std::vector<TListItem*> items_;
};

DECLARE_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)

// The system's list view, written with its 8-bit messages.
class TCustomListView : public TWinControl {
  DECLARE_CLASS(TCustomListView, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  TListColumns* Columns() const { return columns_; }
  TListItems* Items() const { return items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  void InsertItemIntoWindow(const TListItem* item);
  // Caption and every column's text of the item.
  void WriteItem(const TListItem* item);
  // Caption and width of a column (LVM_SETCOLUMNA or LVM_INSERTCOLUMNA).
  void WriteColumn(int index, UINT message = LVM_SETCOLUMNA);

  TListColumns* columns_ = nullptr;
  TListItems* items_ = nullptr;
  TViewStyle viewStyle_ = vsIcon;
};

class TListView : public TCustomListView {
  DECLARE_CLASS(TListView, TCustomListView)
};

// ---- tree view ----

class TCustomTreeView;
class TTreeNodes;

// A node of a tree view with its text and its child nodes.
class TTreeNode : public TPersistent {
  DECLARE_CLASS(TTreeNode, TPersistent)
 public:
  virtual void Create(TTreeNodes* owner);
  // Takes the node's children along, also out of the window.
  void Destroy() override;

  TTreeNodes* Owner() const { return owner_; }
  TTreeNode* Parent() const { return parent_; }
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& v);
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  // The position among its siblings.
  int Index() const;
  // The position among all nodes of the tree, counted from the first
  // root, each node before its children.
  int AbsoluteIndex() const;
  // The window's item; none while there is no window.
  HTREEITEM ItemId() const { return itemId_; }
  void Delete() { Free(this); }

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void ForgetItemIds();

  TTreeNodes* owner_ = nullptr;
  TTreeNode* parent_ = nullptr;
  AnsiString text_;
  std::vector<TTreeNode*> children_;
  HTREEITEM itemId_ = nullptr;
};

// The nodes of a tree view. Form descriptions hold them as the binary
// property Data.
class TTreeNodes : public TPersistent {
  DECLARE_CLASS(TTreeNodes, TPersistent)
 public:
  virtual void Create(TCustomTreeView* owner);
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;

  TCustomTreeView* Owner() const { return owner_; }
  // Every node of the tree.
  int Count() const;
  // The node at an absolute index; EListError outside the nodes.
  TTreeNode* Item(int index) const;
  // A new last node among Sibling's siblings (a root without one).
  TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
  // A new last child of Parent (a root without one).
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  void Delete(TTreeNode* node) { Free(node); }
  void Clear();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  std::vector<TTreeNode*>& SiblingsOf(const TTreeNode* node);
  // Visits the nodes, each before its children, while Visit returns true.
  bool ForEachNode(const std::function<bool(const TTreeNode*)>& visit) const;
  void ReadData(TStream& stream);

  TCustomTreeView* owner_ = nullptr;
  std::vector<TTreeNode*> roots_;
};

// The system's tree view, written with its 8-bit messages.
class TCustomTreeView : public TWinControl {
  DECLARE_CLASS(TCustomTreeView, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;

  TTreeNodes* Items() const { return items_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void InsertNodeIntoWindow(TTreeNode* node);

  TTreeNodes* items_ = nullptr;
};

class TTreeView : public TCustomTreeView {
  DECLARE_CLASS(TTreeView, TCustomTreeView)
};

void InitializeComCtrls();
void FinalizeComCtrls();
