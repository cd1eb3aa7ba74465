/*
 * Wraps the shell's file dialogs in library components and gives the library's 8-bit open and save
 * dialogs wide names, titles and filters. TCustomFileDialog stores settings; Execute makes the COM
 * dialog through CreateFileDialog, copies the settings with ApplySettings, lets TFileDialogEvents
 * pass each shell notification to the matching handler, and reads the chosen names with
 * GetResults. TUcOpenDialog keeps wide copies beside its 8-bit twins. On the Unicode platform it
 * runs either a TFileDialogWrapper, which copies its settings into a TFileOpenDialog or
 * TFileSaveDialog and sends events back, or the classic wide dialog built from a record the 8-bit
 * library prepared. TUcCommonDialog routes its dialog window's messages to the OnShow and OnClose
 * events.
 */
#include "UcDialogs.h"

#include <atomic>

#include "UcControls.h"
#include "UcPropertyFilers.h"

namespace {

// Indexed by the ordinal of TFileDialogOption, so the order here must follow that enum:
// ApplySettings reads entry o for option o.
constexpr FILEOPENDIALOGOPTIONS kFileDialogOptionFlags[] = {
    FOS_OVERWRITEPROMPT,  FOS_STRICTFILETYPES,  FOS_NOCHANGEDIR,      FOS_PICKFOLDERS,
    FOS_FORCEFILESYSTEM,  FOS_ALLNONSTORAGEITEMS, FOS_NOVALIDATE,     FOS_ALLOWMULTISELECT,
    FOS_PATHMUSTEXIST,    FOS_FILEMUSTEXIST,    FOS_CREATEPROMPT,     FOS_SHAREAWARE,
    FOS_NOREADONLYRETURN, FOS_NOTESTFILECREATE, FOS_HIDEMRUPLACES,    FOS_HIDEPINNEDPLACES,
    FOS_NODEREFERENCELINKS, FOS_DONTADDTORECENT, FOS_FORCESHOWHIDDEN, FOS_DEFAULTNOMINIMODE,
    FOS_FORCEPREVIEWPANEON,
};
// Checks only the count, so a new option without a flag fails to compile; a swapped order would
// not.
static_assert(std::size(kFileDialogOptionFlags) == fdoForcePreviewPaneOn + 1);

// The options of the library's dialogs that the shell dialog knows.
constexpr std::pair<TOpenOption, TFileDialogOption> kOpenOptionCounterparts[] = {
    {ofOverwritePrompt, fdoOverWritePrompt},     {ofNoChangeDir, fdoNoChangeDir},
    {ofNoValidate, fdoNoValidate},               {ofAllowMultiSelect, fdoAllowMultiSelect},
    {ofExtensionDifferent, fdoStrictFileTypes},  {ofPathMustExist, fdoPathMustExist},
    {ofFileMustExist, fdoFileMustExist},         {ofCreatePrompt, fdoCreatePrompt},
    {ofShareAware, fdoShareAware},               {ofNoReadOnlyReturn, fdoNoReadOnlyReturn},
    {ofNoTestFileCreate, fdoNoTestFileCreate},   {ofNoDereferenceLinks, fdoNoDereferenceLinks},
    {ofDontAddToRecent, fdoDontAddToRecent},     {ofForceShowHidden, fdoForceShowHidden},
};

// The extension as the system dialogs take it: form descriptions store
// it with its period.
WideString DialogExtensionW(const WideString& ext) {
  // ".txt" becomes "txt"; "txt" and an empty string come back unchanged.
  return !ext.empty() && ext[0] == L'.' ? ext.substr(1) : ext;
}

// True for a name that starts with a backslash, or a drive letter, colon and backslash followed by
// at least one more character: "C:\a" passes, "C:\" and "a.txt" do not.
bool IsFullPath(const WideString& name) {
  return (!name.empty() && name[0] == L'\\') || (name.size() > 3 && name[1] == L':' && name[2] == L'\\');
}

// A null array or a failing count gives an empty list; an item that cannot be fetched is skipped,
// so the list can be shorter than the count.
std::vector<WideString> ShellItemArrayNames(IShellItemArray* items) {
  std::vector<WideString> names;
  DWORD count = 0;
  if (!items || FAILED(items->GetCount(&count))) return names;
  for (DWORD i = 0; i < count; ++i) {
    TComPtr<IShellItem> item;
    if (SUCCEEDED(items->GetItemAt(i, item.Put()))) names.push_back(ShellItemName(item.Get()));
  }
  return names;
}

}  // namespace

// Asks for the file system path first and falls back to the display name for items that have no
// such path; when both fail the result is empty.
WideString ShellItemName(IShellItem* item) {
  LPWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && FAILED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)))
    return {};
  // The string came from the shell's task allocator, so it is copied before CoTaskMemFree releases
  // it.
  WideString result = name ? name : L"";
  CoTaskMemFree(name);
  return result;
}

// ---- collections ----

BEGIN_PUBLISHED(TFileTypeItem)
  PUBLISH(DisplayName, &TFileTypeItem::DisplayName, &TFileTypeItem::DisplayName)
  PUBLISH(FileMask, &TFileTypeItem::FileMask, &TFileTypeItem::FileMask)
END_PUBLISHED

void TFileTypeItem::Assign(TPersistent* source) {
  // Any other source type goes to the base class's Assign.
  auto* src = Cast<TFileTypeItem>(source);
  if (!src) return TCollectionItem::Assign(source);
  DisplayName = src->DisplayName;
  FileMask = src->FileMask;
}

// The name shown for the item in lists: the base class's text while DisplayName is empty, else
// DisplayName narrowed to 8-bit.
AnsiString TFileTypeItem::GetDisplayName() const {
  return DisplayName.empty() ? TCollectionItem::GetDisplayName() : WideStringToAnsi(DisplayName);
}

IMPLEMENT_CLASS(TFileTypeItems)

void TFileTypeItems::Create() { TCollection::Create(TFileTypeItem::StaticClass()); }

BEGIN_PUBLISHED(TFavoriteLinkItem)
  PUBLISH(Location, &TFavoriteLinkItem::Location, &TFavoriteLinkItem::Location)
END_PUBLISHED

void TFavoriteLinkItem::Assign(TPersistent* source) {
  // Any other source type goes to the base class's Assign.
  auto* src = Cast<TFavoriteLinkItem>(source);
  if (!src) return TCollectionItem::Assign(source);
  Location = src->Location;
}

// Falls back to the base class's text while Location is empty.
AnsiString TFavoriteLinkItem::GetDisplayName() const {
  return Location.empty() ? TCollectionItem::GetDisplayName() : WideStringToAnsi(Location);
}

IMPLEMENT_CLASS(TFavoriteLinkItems)

void TFavoriteLinkItems::Create() { TCollection::Create(TFavoriteLinkItem::StaticClass()); }

// ---- the system dialog's events ----

// Answers the shell dialog's notifications for one TCustomFileDialog; a
// notification without a handler is not implemented.
class TFileDialogEvents final : public IFileDialogEvents {
 public:
  // The dialog is not owned; the object is made for one Execute call and used only while that call
  // runs.
  explicit TFileDialogEvents(TCustomFileDialog* dialog) : dialog_(dialog) {}
  TFileDialogEvents(const TFileDialogEvents&) = delete;
  TFileDialogEvents& operator=(const TFileDialogEvents&) = delete;

  // Answers only IUnknown and IFileDialogEvents, adding a reference for the caller as COM
  // requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) {
      *object = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The last Release deletes the object; the count is read from the decrement so no member is
  // touched after delete.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // A failing handler keeps the dialog open as a refusing one does.
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override {
    // S_FALSE is the error answer, so an exception in the handler refuses the close instead of
    // closing the dialog.
    return Guard(S_FALSE, [&]() -> HRESULT {
      if (!dialog_->OnFileOkClick) return E_NOTIMPL;
      // GetResults fills fileName_ and files_ so the handler sees what the user chose; if it
      // fails, the handler is not called and the failure code goes back to the shell.
      HRESULT result = dialog_->GetResults();
      if (SUCCEEDED(result)) {
        bool canClose = true;
        dialog_->OnFileOkClick(dialog_, canClose);
        result = canClose ? S_OK : S_FALSE;
      }
      // The file list is emptied whatever the handler answered; Execute reads the results again
      // after Show returns.
      dialog_->files_->Clear();
      return result;
    });
  }

  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem* folder) override {
    return Guard(S_FALSE, [&]() -> HRESULT {
      if (!dialog_->OnFolderChanging) return E_NOTIMPL;
      // During the handler fileName_ holds the folder about to be entered, not a file.
      dialog_->fileName_ = ShellItemName(folder);
      bool canChange = true;
      dialog_->OnFolderChanging(dialog_, canChange);
      return canChange ? S_OK : S_FALSE;
    });
  }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    return Guard(E_UNEXPECTED, [&]() -> HRESULT {
      if (!dialog_->OnFolderChange) return E_NOTIMPL;
      // Cleared first so that a failing GetFolder leaves it empty rather than holding a stale
      // name.
      dialog_->fileName_.clear();
      TComPtr<IShellItem> folder;
      if (SUCCEEDED(dialog->GetFolder(folder.Put()))) dialog_->fileName_ = ShellItemName(folder.Get());
      dialog_->OnFolderChange(dialog_);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* dialog) override {
    return Guard(E_UNEXPECTED, [&]() -> HRESULT {
      // Done before the handler check, so the dialog's window is captured even when no selection
      // handler is set.
      RetrieveHandle(dialog);
      if (!dialog_->OnSelectionChange) return E_NOTIMPL;
      dialog_->fileName_.clear();
      // Only an open dialog with multiple selection refills files_ with every selected item;
      // otherwise files_ keeps its contents and only fileName_ changes.
      if (Is<TCustomFileOpenDialog>(dialog_) && dialog_->options_.Contains(fdoAllowMultiSelect)) {
        TComPtr<IFileOpenDialog> open;
        TComPtr<IShellItemArray> selected;
        dialog_->files_->Clear();
        if (SUCCEEDED(dialog->QueryInterface(IID_IFileOpenDialog, open.PutVoid())) &&
            SUCCEEDED(open->GetSelectedItems(selected.Put())))
          for (const WideString& name : ShellItemArrayNames(selected.Get())) dialog_->files_->Add(name);
      }
      TComPtr<IShellItem> item;
      if (SUCCEEDED(dialog->GetCurrentSelection(item.Put()))) dialog_->fileName_ = ShellItemName(item.Get());
      dialog_->OnSelectionChange(dialog_);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem* item,
                                             FDE_SHAREVIOLATION_RESPONSE* response) override {
    return Guard(E_UNEXPECTED, [&]() -> HRESULT {
      if (!dialog_->OnShareViolation) return E_NOTIMPL;
      dialog_->fileName_ = ShellItemName(item);
      // fsrAccept stands when the handler leaves the answer alone; the value is cast straight
      // across, so the library enum must keep the shell enum's order.
      TFileDialogShareViolationResponse answer = fsrAccept;
      dialog_->OnShareViolation(dialog_, answer);
      *response = static_cast<FDE_SHAREVIOLATION_RESPONSE>(answer);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* dialog) override {
    return Guard(E_UNEXPECTED, [&]() -> HRESULT {
      RetrieveHandle(dialog);
      UINT index = 0;
      // Read before the handler check, so fileTypeIndex_ follows the user's choice of type even
      // without an OnTypeChange handler.
      if (SUCCEEDED(dialog->GetFileTypeIndex(&index))) dialog_->fileTypeIndex_ = index;
      if (!dialog_->OnTypeChange) return E_NOTIMPL;
      if (SUCCEEDED(dialog->GetFileTypeIndex(&index))) dialog_->fileTypeIndex_ = index;
      dialog_->OnTypeChange(dialog_);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem* item, FDE_OVERWRITE_RESPONSE* response) override {
    return Guard(E_UNEXPECTED, [&]() -> HRESULT {
      if (!dialog_->OnOverwrite) return E_NOTIMPL;
      dialog_->fileName_ = ShellItemName(item);
      // forAccept stands unless the handler changes it; like the share answer, it is cast straight
      // to the shell's enum.
      TFileDialogOverwriteResponse answer = forAccept;
      dialog_->OnOverwrite(dialog_, answer);
      *response = static_cast<FDE_OVERWRITE_RESPONSE>(answer);
      return S_OK;
    });
  }

 private:
  // Nothing may leave a COM method: a handler's exception goes to the
  // application's handler, and the system gets OnError.
  template <class F> static HRESULT Guard(HRESULT onError, F&& body) noexcept {
    return GuardCallback(std::forward<F>(body), onError);
  }

  // Runs once per events object: the first selection or type change stores the dialog's window in
  // dialog_'s handle_, which Execute clears again when it returns.
  void RetrieveHandle(IFileDialog* dialog) {
    if (!retrieveHandle_) return;
    retrieveHandle_ = false;
    TComPtr<IOleWindow> window;
    if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, window.PutVoid()))) window->GetWindow(&dialog_->handle_);
  }

  // Starts at one; Execute's TComPtr::Take adopts that reference, and the shell adds its own
  // through Advise.
  std::atomic<ULONG> refs_{1};
  TCustomFileDialog* dialog_;
  bool retrieveHandle_ = true;
};

// ---- TCustomFileDialog ----

IMPLEMENT_CLASS(TCustomFileDialog)

void TCustomFileDialog::Create(TComponent* owner) {
  // The three lists are made here and owned by the dialog until Destroy.
  TComponent::Create(owner);
  files_ = New<TUcStringList>();
  fileTypes_ = New<TFileTypeItems>();
  favoriteLinks_ = New<TFavoriteLinkItems>();
}

void TCustomFileDialog::Destroy() {
  // The COM results and the dialog are released before the lists they were read into are freed.
  shellItems_.Reset();
  shellItem_.Reset();
  dialog_.Reset();
  FreeAndNil(favoriteLinks_);
  FreeAndNil(fileTypes_);
  FreeAndNil(files_);
  TComponent::Destroy();
}

// Setting the same text again does nothing; a non-empty text is parsed and copied field by field
// into the system's GUID layout.
void TCustomFileDialog::SetClientGuid(const WideString& value) {
  if (value == clientGuid_) return;
  GUID guid{};
  if (!value.empty()) {
    const TGUID g = StringToGUID(WideStringToAnsi(value));
    guid.Data1 = g.D1;
    guid.Data2 = g.D2;
    guid.Data3 = g.D3;
    std::copy(std::begin(g.D4), std::end(g.D4), guid.Data4);
  }
  // Stored only after parsing, so if StringToGUID throws, the old text and value stay.
  clientGuid_ = value;
  clientGuidValue_ = guid;
}

// Copies the items into the dialog's own collection, which it keeps owning; null is ignored.
void TCustomFileDialog::SetFavoriteLinks(TFavoriteLinkItems* v) {
  if (v) favoriteLinks_->Assign(v);
}

// Copies the items into the dialog's own collection; null is ignored.
void TCustomFileDialog::SetFileTypes(TFileTypeItems* v) {
  if (v) fileTypes_->Assign(v);
}

// The first name becomes fileName_; an empty list clears it. Example: {"C:\a.txt", "C:\b.txt"}
// gives two files and fileName_ "C:\a.txt".
void TCustomFileDialog::SetResultNames(const std::vector<WideString>& names) {
  files_->Clear();
  for (const WideString& name : names) files_->Add(name);
  fileName_ = names.empty() ? WideString() : names.front();
}

// E_UNEXPECTED outside Execute, when no COM dialog exists; otherwise one chosen item, kept in
// shellItem_.
HRESULT TCustomFileDialog::GetResults() {
  if (!dialog_) return E_UNEXPECTED;
  const HRESULT result = dialog_->GetResult(shellItem_.Put());
  if (SUCCEEDED(result)) SetResultNames({ShellItemName(shellItem_.Get())});
  return result;
}

// Uses the application's window as the parent, or no parent when there is no Application.
bool TCustomFileDialog::Execute() { return Execute(Application ? Application->Handle() : nullptr); }

// Needs dialog_ to exist; only values that are set are sent, so the shell's own defaults stand for
// the rest.
void TCustomFileDialog::ApplySettings() {
  if (!clientGuid_.empty()) dialog_->SetClientGuid(clientGuidValue_);
  // The stored extension may start with a period, which DialogExtensionW removes before the shell
  // sees it.
  if (!defaultExtension_.empty()) dialog_->SetDefaultExtension(DialogExtensionW(defaultExtension_).c_str());
  if (!fileName_.empty()) dialog_->SetFileName(fileName_.c_str());
  if (!fileNameLabel_.empty()) dialog_->SetFileNameLabel(fileNameLabel_.c_str());
  if (!okButtonLabel_.empty()) dialog_->SetOkButtonLabel(okButtonLabel_.c_str());
  if (!title_.empty()) dialog_->SetTitle(title_.c_str());
  if (!defaultFolder_.empty()) {
    TComPtr<IShellItem> folder;
    if (SUCCEEDED(CreateShellItemFromPath(defaultFolder_.c_str(), nullptr, IID_IShellItem, folder.PutVoid())))
      dialog_->SetFolder(folder.Get());
  }
  // The specs point into the collection's strings, which stay alive through SetFileTypes; the
  // index is passed as it is, and the shell counts types from one.
  if (fileTypes_->Count() > 0) {
    std::vector<COMDLG_FILTERSPEC> specs;
    for (int i = 0; i < fileTypes_->Count(); ++i)
      specs.push_back({fileTypes_->Items(i)->DisplayName.c_str(), fileTypes_->Items(i)->FileMask.c_str()});
    dialog_->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    dialog_->SetFileTypeIndex(fileTypeIndex_);
  }
  // An empty set leaves the shell's default options; otherwise SetOptions replaces them. Example:
  // {fdoPickFolders, fdoPathMustExist} gives FOS_PICKFOLDERS | FOS_PATHMUSTEXIST.
  if (!options_.Empty()) {
    FILEOPENDIALOGOPTIONS flags = 0;
    for (int o = fdoOverWritePrompt; o <= fdoForcePreviewPaneOn; ++o)
      if (options_.Contains(static_cast<TFileDialogOption>(o))) flags |= kFileDialogOptionFlags[o];
    dialog_->SetOptions(flags);
  }
  // Each link goes to the bottom of the navigation places; a path that cannot become a shell item
  // is skipped without an error.
  for (int i = 0; i < favoriteLinks_->Count(); ++i) {
    TComPtr<IShellItem> place;
    if (SUCCEEDED(CreateShellItemFromPath(favoriteLinks_->Items(i)->Location.c_str(), nullptr, IID_IShellItem,
                                          place.PutVoid())))
      dialog_->AddPlace(place.Get(), FDAP_BOTTOM);
  }
}

// Makes a fresh COM dialog for each call and drops it on return, so Dialog() is set only while
// Execute runs.
bool TCustomFileDialog::Execute(HWND parentWnd) {
  // Throws on systems before Vista, where the shell dialog classes do not exist.
  if (!IsVistaOrLater) throw EPlatformVersionException(Format("%s requires Windows Vista or later", {ClassName()}));
  dialog_ = CreateFileDialog();
  if (!dialog_) return false;
  // Clears dialog_ and handle_ on every exit, exceptions included; declared before the events and
  // the advise guard, so it is destroyed after them.
  struct Running {
    TCustomFileDialog* self;
    ~Running() {
      self->dialog_.Reset();
      self->handle_ = nullptr;
    }
  } const running{this};
  // OnExecute runs after the settings are applied, so a handler can change the live COM dialog
  // last, as the open wrapper does with the preview pane.
  ApplySettings();
  if (OnExecute) OnExecute(this);

  const TTaskModalScope scope(parentWnd, parentWnd);
  // Adopts the new object's first reference; the events object goes when this pointer and the
  // shell have both released it.
  const auto events = TComPtr<TFileDialogEvents>::Take(new TFileDialogEvents(this));
  // Unadvises on every exit, and only when Advise succeeded; a failed Advise still shows the
  // dialog, just without events.
  struct Advised {
    IFileDialog* dialog;
    DWORD cookie = 0;
    bool ok;
    Advised(IFileDialog* d, IFileDialogEvents* e) : dialog(d), ok(SUCCEEDED(d->Advise(e, &cookie))) {}
    ~Advised() {
      if (ok) dialog->Unadvise(cookie);
    }
  } const advised(dialog_.Get(), events.Get());
  // A cancelled or failed Show gives false; only a successful Show reads the final names into
  // fileName_ and files_.
  return SUCCEEDED(dialog_->Show(parentWnd)) && SUCCEEDED(GetResults());
}

// ---- open and save dialogs ----

IMPLEMENT_CLASS(TCustomFileOpenDialog)

TComPtr<IFileDialog> TCustomFileOpenDialog::CreateFileDialog() {
  // A failed creation gives null, which makes Execute return false.
  TComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              dialog.PutVoid())))
    dialog.Reset();
  return dialog;
}

// Single selection, or no COM dialog, uses the base class; multiple selection reads every chosen
// item into the shell item array. Example: three chosen files give three entries in files_ and the
// first in fileName_.
HRESULT TCustomFileOpenDialog::GetResults() {
  if (!Options().Contains(fdoAllowMultiSelect) || !Dialog()) return TCustomFileDialog::GetResults();
  TComPtr<IFileOpenDialog> open;
  HRESULT result = Dialog()->QueryInterface(IID_IFileOpenDialog, open.PutVoid());
  if (SUCCEEDED(result)) result = open->GetResults(ShellItemsRef().Put());
  if (SUCCEEDED(result)) SetResultNames(ShellItemArrayNames(ShellItems()));
  return result;
}

namespace {
// Shared by the open and save dialogs so both publish the same members; the save dialog adds
// OnOverwrite.
template <class C> void PublishFileDialogMembers(TClassBuilder<C>& b) {
  PUBLISH(ClientGuid, &C::ClientGuid, &C::SetClientGuid)
  PUBLISH(DefaultExtension, &C::DefaultExtension, &C::SetDefaultExtension)
  PUBLISH(DefaultFolder, &C::DefaultFolder, &C::SetDefaultFolder)
  PUBLISH(FavoriteLinks, &C::FavoriteLinks, &C::SetFavoriteLinks)
  PUBLISH(FileName, &C::FileName, &C::SetFileName)
  PUBLISH(FileNameLabel, &C::FileNameLabel, &C::SetFileNameLabel)
  PUBLISH(FileTypes, &C::FileTypes, &C::SetFileTypes)
  PUBLISH(FileTypeIndex, &C::FileTypeIndex, &C::SetFileTypeIndex)
  PUBLISH(OkButtonLabel, &C::OkButtonLabel, &C::SetOkButtonLabel)
  PUBLISH(Options, &C::Options, &C::SetOptions)
  PUBLISH(Title, &C::Title, &C::SetTitle)
  PUBLISH(OnExecute, &C::OnExecute, &C::OnExecute)
  PUBLISH(OnFileOkClick, &C::OnFileOkClick, &C::OnFileOkClick)
  PUBLISH(OnFolderChange, &C::OnFolderChange, &C::OnFolderChange)
  PUBLISH(OnFolderChanging, &C::OnFolderChanging, &C::OnFolderChanging)
  PUBLISH(OnSelectionChange, &C::OnSelectionChange, &C::OnSelectionChange)
  PUBLISH(OnShareViolation, &C::OnShareViolation, &C::OnShareViolation)
  PUBLISH(OnTypeChange, &C::OnTypeChange, &C::OnTypeChange)
}
}  // namespace

BEGIN_PUBLISHED(TFileOpenDialog)
  PublishFileDialogMembers(b);
END_PUBLISHED

IMPLEMENT_CLASS(TCustomFileSaveDialog)

TComPtr<IFileDialog> TCustomFileSaveDialog::CreateFileDialog() {
  // A failed creation gives null, which makes Execute return false.
  TComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              dialog.PutVoid())))
    dialog.Reset();
  return dialog;
}

BEGIN_PUBLISHED(TFileSaveDialog)
  PublishFileDialogMembers(b);
  PUBLISH(OnOverwrite, &TFileSaveDialog::OnOverwrite, &TFileSaveDialog::OnOverwrite)
END_PUBLISHED

// ---- wrappers: a Vista dialog run for a TUcOpenDialog ----

namespace {

// Owns a shell dialog for the duration of one TUcOpenDialog run, copies that dialog's settings
// into it and passes its events back as the served dialog's own events.
class TFileDialogWrapper : public TObject {
  DECLARE_CLASS(TFileDialogWrapper, TObject)
 public:
  // Makes the Vista dialog and gives it the served dialog's settings.
  virtual void Create(TUcOpenDialog* openDialog);
  void Destroy() override;
  bool Execute(HWND parentWnd);
  TCustomFileDialog* FileDialog() const { return fileDialog_; }

 protected:
  // Each subclass decides whether an open or a save dialog is made; Create calls this first,
  // before copying any setting.
  virtual TCustomFileDialog* CreateFileDialog() = 0;
  TUcOpenDialog* openDialog_ = nullptr;

 private:
  void CopySelection(bool withFiles);
  void FileOkClick(TObject*, bool& canClose);
  void FolderChange(TObject*);
  void SelectionChange(TObject*);
  void TypeChange(TObject*);

  // Owned: made in Create and freed in Destroy.
  TCustomFileDialog* fileDialog_ = nullptr;
};

class TFileOpenDialogWrapper : public TFileDialogWrapper {
  DECLARE_CLASS(TFileOpenDialogWrapper, TFileDialogWrapper)
 protected:
  TCustomFileDialog* CreateFileDialog() override;

 private:
  void ExecuteHandler(TObject*);
};

class TFileSaveDialogWrapper : public TFileDialogWrapper {
  DECLARE_CLASS(TFileSaveDialogWrapper, TFileDialogWrapper)
 protected:
  TCustomFileDialog* CreateFileDialog() override { return New<TFileSaveDialog>(nullptr); }
};

}  // namespace

IMPLEMENT_CLASS(TFileDialogWrapper)
IMPLEMENT_CLASS(TFileOpenDialogWrapper)
IMPLEMENT_CLASS(TFileSaveDialogWrapper)

void TFileDialogWrapper::Create(TUcOpenDialog* openDialog) {
  // The served dialog is not owned and must outlive the wrapper.
  openDialog_ = openDialog;
  fileDialog_ = CreateFileDialog();
  fileDialog_->SetDefaultExtension(openDialog->DefaultExt());
  fileDialog_->SetDefaultFolder(openDialog->InitialDir());
  fileDialog_->SetFileName(openDialog->FileName());
  fileDialog_->SetFileTypeIndex(static_cast<Cardinal>(openDialog->FilterIndex()));
  fileDialog_->SetTitle(openDialog->Title());
  // Each event is hooked only when the served dialog has a handler, so the events object answers
  // E_NOTIMPL for the others.
  if (openDialog->OnCanClose) fileDialog_->OnFileOkClick = MakeEvent<&TFileDialogWrapper::FileOkClick>(this);
  if (openDialog->OnFolderChange) fileDialog_->OnFolderChange = MakeEvent<&TFileDialogWrapper::FolderChange>(this);
  if (openDialog->OnSelectionChange)
    fileDialog_->OnSelectionChange = MakeEvent<&TFileDialogWrapper::SelectionChange>(this);
  if (openDialog->OnTypeChange) fileDialog_->OnTypeChange = MakeEvent<&TFileDialogWrapper::TypeChange>(this);

  // "description|mask|description|mask...": a description without a mask ends it.
  const WideString filter = openDialog->Filter();
  // Example: "Text|*.txt|All|*.*" gives two types, "Text" with "*.txt" and "All" with "*.*"; text
  // with no bar at all adds no type.
  for (int start = 0;;) {
    const int bar = WideTextPosFrom(L"|", filter, start);
    if (bar == 0) break;
    const int next = WideTextPosFrom(L"|", filter, bar);
    TFileTypeItem* item = fileDialog_->FileTypes()->Add();
    item->DisplayName = filter.substr(start, bar - 1 - start);
    item->FileMask = next ? filter.substr(bar, next - 1 - bar) : filter.substr(bar);
    if (next == 0) break;
    start = next;
  }

  TFileDialogOptions options;
  // Only options listed in kOpenOptionCounterparts carry over; the others have no shell
  // counterpart and are dropped.
  for (const auto& [open, vista] : kOpenOptionCounterparts)
    if (openDialog->Options().Contains(open)) options.Include(vista);
  // Hiding the places bar is mapped to hiding the pinned places.
  if (openDialog->OptionsEx().Contains(ofExNoPlacesBar)) options.Include(fdoHidePinnedPlaces);
  fileDialog_->SetOptions(options);
}

void TFileDialogWrapper::Destroy() { FreeAndNil(fileDialog_); }

bool TFileDialogWrapper::Execute(HWND parentWnd) {
  // A cancelled dialog leaves the served dialog's names untouched.
  if (!fileDialog_->Execute(parentWnd)) return false;
  CopySelection(true);
  return true;
}

// The file name always goes across; with withFiles, the wide list is copied and the 8-bit list
// rebuilt from it, narrowing each name.
void TFileDialogWrapper::CopySelection(bool withFiles) {
  openDialog_->SetFileName(fileDialog_->FileName());
  if (withFiles) {
    openDialog_->Files()->Assign(fileDialog_->Files());
    openDialog_->TOpenDialog::Files()->Clear();
    for (int i = 0; i < fileDialog_->Files()->Count(); ++i)
      openDialog_->TOpenDialog::Files()->Add(WideStringToAnsi(fileDialog_->Files()->Get(i)));
  }
}

void TFileDialogWrapper::FileOkClick(TObject*, bool& canClose) {
  CopySelection(true);
  openDialog_->OnCanClose(openDialog_, canClose);
}

void TFileDialogWrapper::FolderChange(TObject*) {
  // A folder change does not alter the selected files, so only the name, here the folder, is
  // copied.
  CopySelection(false);
  openDialog_->OnFolderChange(openDialog_);
}

void TFileDialogWrapper::SelectionChange(TObject*) {
  CopySelection(true);
  openDialog_->OnSelectionChange(openDialog_);
}

void TFileDialogWrapper::TypeChange(TObject*) {
  CopySelection(false);
  // The index is copied before the handler runs, so the handler reads the newly chosen type.
  openDialog_->SetFilterIndex(static_cast<int>(fileDialog_->FileTypeIndex()));
  openDialog_->OnTypeChange(openDialog_);
}

TCustomFileDialog* TFileOpenDialogWrapper::CreateFileDialog() {
  // OnExecute is hooked to adjust the COM dialog after ApplySettings has set its options.
  TFileOpenDialog* dialog = New<TFileOpenDialog>(nullptr);
  dialog->OnExecute = MakeEvent<&TFileOpenDialogWrapper::ExecuteHandler>(this);
  return dialog;
}

void TFileOpenDialogWrapper::ExecuteHandler(TObject*) {
  // Only a served dialog whose class is named TOpenPictureDialog gets the preview pane, added to
  // the options already set rather than replacing them.
  if (!openDialog_->ClassNameIs("TOpenPictureDialog")) return;
  IFileDialog* dialog = FileDialog()->Dialog();
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options))) dialog->SetOptions(options | FOS_FORCEPREVIEWPANEON);
}

// ---- TUcOpenDialog ----

BEGIN_PUBLISHED(TUcOpenDialog)
  PUBLISH(DefaultExt, &TUcOpenDialog::DefaultExt, &TUcOpenDialog::SetDefaultExt)
  PUBLISH(FileName, &TUcOpenDialog::FileName, &TUcOpenDialog::SetFileName)
  PUBLISH(Filter, &TUcOpenDialog::Filter, &TUcOpenDialog::SetFilter)
  PUBLISH(InitialDir, &TUcOpenDialog::InitialDir, &TUcOpenDialog::SetInitialDir)
  PUBLISH(Title, &TUcOpenDialog::Title, &TUcOpenDialog::SetTitle)
  PUBLISH(OnIncludeItem, &TUcOpenDialog::OnIncludeItem, &TUcOpenDialog::OnIncludeItem)
END_PUBLISHED

void TUcOpenDialog::Create(TComponent* owner) {
  TOpenDialog::Create(owner);
  files_ = New<TUcStringList>();
}

void TUcOpenDialog::Destroy() {
  FreeAndNil(files_);
  TOpenDialog::Destroy();
}

void TUcOpenDialog::DefineProperties(TFiler& filer) {
  TOpenDialog::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

// Reads through the twin helper, so a value that 8-bit code set directly still comes back,
// widened.
WideString TUcOpenDialog::DefaultExt() { return GetWideTextWithAnsiTwin(defaultExt_, TOpenDialog::DefaultExt()); }

void TUcOpenDialog::SetDefaultExt(const WideString& value) {
  SetWideTextWithAnsiTwin(value, defaultExt_, TOpenDialog::DefaultExt(),
                          [this](const AnsiString& s) { TOpenDialog::SetDefaultExt(s); });
}

TWideFileName TUcOpenDialog::FileName() {
  // While an Explorer-style dialog is open, the live path is asked from the dialog window, the
  // parent of the handle, into a zeroed MAX_PATH + 1 buffer.
  if (IsUnicodePlatform && Handle() && !Options().Contains(ofOldStyleDialog)) {
    WideChar path[MAX_PATH + 1] = {};
    SendMessageW(GetParent(Handle()), CDM_GETFILEPATH, std::size(path), reinterpret_cast<LPARAM>(path));
    return path;
  }
  return GetWideTextWithAnsiTwin(fileName_, TOpenDialog::FileName());
}

// Sets both copies directly, so the wide copy is kept exactly and the 8-bit twin gets its narrowed
// form.
void TUcOpenDialog::SetFileName(const TWideFileName& value) {
  fileName_ = value;
  TOpenDialog::SetFileName(WideStringToAnsi(value));
}

WideString TUcOpenDialog::Filter() { return GetWideTextWithAnsiTwin(filter_, TOpenDialog::Filter()); }

void TUcOpenDialog::SetFilter(const WideString& value) {
  SetWideTextWithAnsiTwin(value, filter_, TOpenDialog::Filter(),
                          [this](const AnsiString& s) { TOpenDialog::SetFilter(s); });
}

WideString TUcOpenDialog::InitialDir() { return GetWideTextWithAnsiTwin(initialDir_, TOpenDialog::InitialDir()); }

void TUcOpenDialog::SetInitialDir(const WideString& value) {
  WideString dir = value;
  // A trailing backslash is dropped unless it follows a drive colon: "C:\Data\" becomes "C:\Data",
  // while "C:\" and "\" stay.
  if (dir.size() > 1 && dir.back() == L'\\' && dir[dir.size() - 2] != L':') dir.pop_back();
  SetWideTextWithAnsiTwin(dir, initialDir_, TOpenDialog::InitialDir(),
                          [this](const AnsiString& s) { TOpenDialog::SetInitialDir(s); });
}

WideString TUcOpenDialog::Title() { return GetWideTextWithAnsiTwin(title_, TOpenDialog::Title()); }

void TUcOpenDialog::SetTitle(const WideString& value) {
  SetWideTextWithAnsiTwin(value, title_, TOpenDialog::Title(), [this](const AnsiString& s) { TOpenDialog::SetTitle(s); });
}

// Off the Unicode platform the wide list is rebuilt from the 8-bit list on every call; on it, the
// wide list is the one kept.
TUcStringList* TUcOpenDialog::Files() {
  if (!IsUnicodePlatform) {
    files_->Clear();
    for (int i = 0; i < TOpenDialog::Files()->Count(); ++i) files_->Add(AnsiStringToWide(TOpenDialog::Files()->Get(i)));
  }
  return files_;
}

// Rebuilds the 8-bit list from the wide list, narrowing each name, so 8-bit code sees the same
// selection.
void TUcOpenDialog::AssignAnsiFiles() {
  TStrings* ansi = TOpenDialog::Files();
  ansi->Clear();
  for (int i = 0; i < files_->Count(); ++i) ansi->Add(WideStringToAnsi(files_->Get(i)));
}

bool TUcOpenDialog::Execute(HWND parentWnd) {
  // Off the Unicode platform the library's own 8-bit dialog runs.
  return IsUnicodePlatform ? DoExecuteW(TDialogKind::Open, parentWnd) : TOpenDialog::Execute(parentWnd);
}

bool TUcOpenDialog::DoCanClose() {
  // The library's own file-OK handling reads the 8-bit record, which a
  // wide dialog does not have: only the wide handling asks the user.
  return allowCanClose_ || !IsUnicodePlatform ? TOpenDialog::DoCanClose() : true;
}

void TUcOpenDialog::DoIncludeItem(const OFNOTIFYEXA& notify, bool& include) {
  // On the Unicode platform the handler gets the record reinterpreted as the wide form.
  if (!IsUnicodePlatform) return TOpenDialog::DoIncludeItem(notify, include);
  // The dialog ran wide: the notification carries the wide record.
  if (OnIncludeItem) OnIncludeItem(reinterpret_cast<const OFNOTIFYEXW&>(notify), include);
}

void TUcOpenDialog::WndProc(TMessage& m) {
  m.Result = 0;
  // Result starts at zero for every message, including the ones passed on to the library.
  if (IsUnicodePlatform && m.Msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(m.LParam)->code == CDN_FILEOK) {
    // Reads the names from the wide record so OnCanClose sees the selection the user is
    // confirming.
    GetFileNamesW(*reinterpret_cast<const OFNOTIFYW*>(m.LParam)->lpOFN);
    // Only this asks the user's OnCanClose; the names it saw go again.
    struct Asking {
      TUcOpenDialog& dialog;
      explicit Asking(TUcOpenDialog& d) : dialog(d) { dialog.allowCanClose_ = true; }
      ~Asking() {
        dialog.allowCanClose_ = false;
        dialog.files_->Clear();
        dialog.TOpenDialog::Files()->Clear();
      }
    };
    // A failing OnCanClose keeps the dialog open as a refusing one does.
    SetFileOkResult(m, false);
    // Enables DoCanClose only while this guard lives; its destructor then empties both file lists,
    // exceptions included.
    const Asking asking(*this);
    SetFileOkResult(m, DoCanClose());
    return;
  }
  TOpenDialog::WndProc(m);
}

// The classic dialog runs before Vista, when the latest dialogs are turned off, or when a template
// is set, because a template cannot be given to the shell dialog.
bool TUcOpenDialog::DoExecuteW(TDialogKind kind, HWND parentWnd) {
  if (!IsVistaOrLater || !UseLatestCommonDialogs || Template()) return ExecuteClassic(kind, parentWnd);
  // The wrapper is owned here and freed when the call returns.
  const TOwn<TFileDialogWrapper> wrapper(kind == TDialogKind::Save
                                             ? static_cast<TFileDialogWrapper*>(New<TFileSaveDialogWrapper>(this))
                                             : New<TFileOpenDialogWrapper>(this));
  const bool result = wrapper->Execute(parentWnd);
  // The filter index is copied back even after a cancel.
  SetFilterIndex(static_cast<int>(wrapper->FileDialog()->FileTypeIndex()));
  return result;
}

bool TUcOpenDialog::ExecuteClassic(TDialogKind kind, HWND parentWnd) {
  // The library prepares the record; the stand-in function keeps a copy
  // and lets it do nothing else.
  TOpenDialog::DoExecute(
      [this](OPENFILENAMEA* ofn) {
        // Keeps the prepared record and returns FALSE, so no 8-bit dialog is shown.
        ofnCopy_ = *ofn;
        return FALSE;
      },
      parentWnd);

  // Only the plain fields are copied; every string is rebuilt from the wide properties below.
  OPENFILENAMEW ofn{};
  ofn.lStructSize = ofnCopy_.lStructSize;
  // Falls back to the given parent when the prepared owner is no longer a window.
  ofn.hwndOwner = IsWindow(ofnCopy_.hwndOwner) ? ofnCopy_.hwndOwner : parentWnd;
  ofn.hInstance = ofnCopy_.hInstance;
  ofn.Flags = ofnCopy_.Flags;
  ofn.FlagsEx = ofnCopy_.FlagsEx;
  ofn.lpfnHook = ofnCopy_.lpfnHook;
  ofn.nFilterIndex = ofnCopy_.nFilterIndex;

  // Bars become zeros, and two extra zeros end the list. Example: "Text|*.txt" becomes
  // "Text\0*.txt\0\0".
  WideString filter = Filter() + WideString(2, L'\0');
  for (WideChar& c : filter)
    if (c == L'|') c = L'\0';
  ofn.lpstrFilter = filter.c_str();

  ofn.nMaxFile = ofnCopy_.nMaxFile;
  // Two spare zeros beyond nMaxFile, and at most nMaxFile characters copied, so the name is always
  // followed by zeros.
  std::vector<WideChar> file(ofn.nMaxFile + 2, L'\0');
  const WideString name = FileName();
  name.copy(file.data(), ofn.nMaxFile);
  ofn.lpstrFile = file.data();

  // An empty folder becomes "." when ForceCurrentDirectory is set; any other empty value is passed
  // as null.
  const WideString initialDir = InitialDir().empty() && ForceCurrentDirectory ? WideString(L".") : InitialDir();
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  const WideString title = Title();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();

  WideString defaultExt = DialogExtensionW(DefaultExt());
  // Without DefaultExt, an old-style dialog takes the extension of the current name: "report.doc"
  // gives "doc".
  if (defaultExt.empty() && !(ofn.Flags & OFN_EXPLORER)) defaultExt = DialogExtensionW(WideExtractFileExt(name));
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();

  // A string template name is widened; a resource number, or null, goes through unchanged by the
  // cast below.
  const WideString templateName = ofnCopy_.lpTemplateName && !IS_INTRESOURCE(ofnCopy_.lpTemplateName)
                                      ? AnsiStringToWide(ofnCopy_.lpTemplateName)
                                      : WideString();
  ofn.lpTemplateName = templateName.empty() ? reinterpret_cast<LPCWSTR>(ofnCopy_.lpTemplateName) : templateName.c_str();

  // A cancelled dialog leaves the names as they were before it ran.
  const TWideFileName keptName = FileName();
  // The wide list is copied before the run so a cancel can restore it.
  const TOwn<TUcStringList> keptFiles = Make<TUcStringList>();
  keptFiles->Assign(files_);
  const auto dialogFunc = kind == TDialogKind::Save ? GetSaveFileNameW : GetOpenFileNameW;
  // On cancel the name, the wide list and the 8-bit list are all put back.
  if (!TaskModalDialog(dialogFunc, ofn)) {
    SetFileName(keptName);
    files_->Assign(keptFiles.get());
    AssignAnsiFiles();
    return false;
  }
  GetFileNamesW(ofn);
  TOpenOptions options = Options();
  // Both flags are mirrored both ways from the dialog's output, so a flag from an earlier run is
  // cleared when absent now.
  if (ofn.Flags & OFN_EXTENSIONDIFFERENT) options.Include(ofExtensionDifferent);
  else options.Exclude(ofExtensionDifferent);
  if (ofn.Flags & OFN_READONLY) options.Include(ofReadOnly);
  else options.Exclude(ofReadOnly);
  SetOptions(options);
  SetFilterIndex(static_cast<int>(ofn.nFilterIndex));
  return true;
}

// Depends on Options: multiple selection and old style decide how lpstrFile is split.
void TUcOpenDialog::GetFileNamesW(const OPENFILENAMEW& ofn) {
  const bool multiSelect = Options().Contains(ofAllowMultiSelect);
  // Old-style dialogs separate the names of a multiple selection by
  // blanks; Explorer-style ones by zeros, ending with two.
  const WideChar separator = multiSelect && Options().Contains(ofOldStyleDialog) ? L' ' : L'\0';
  files_->Clear();
  if (multiSelect) {
    for (const WideString& name : SplitSelectedFileNames(ofn.lpstrFile, separator)) files_->Add(name);
    // SplitSelectedFileNames always returns at least one name, so the first entry exists.
    SetFileName(files_->Get(0));
  } else {
    SetFileName(ofn.lpstrFile);
    // The single name is read back from fileName_ after SetFileName stored it.
    files_->Add(fileName_);
  }
  AssignAnsiFiles();
}

// Example: pieces "C:\Docs", "a.txt" and "b.txt" give "C:\Docs\a.txt" and "C:\Docs\b.txt"; a
// single piece is already the full path; a piece that is a full path is kept as it is.
std::vector<WideString> SplitSelectedFileNames(const WideChar* buffer, WideChar separator) {
  const std::vector<WideString> pieces = WideSplitAtChar(buffer, separator);
  // No pieces still give one empty name, so callers can read the first entry.
  if (pieces.empty()) return {WideString()};
  if (pieces.size() == 1) return pieces;
  const WideString folder = WideIncludeTrailingBackslash(pieces[0]);
  std::vector<WideString> names;
  for (std::size_t i = 1; i < pieces.size(); ++i) names.push_back(IsFullPath(pieces[i]) ? pieces[i] : folder + pieces[i]);
  return names;
}

// ---- TUcSaveDialog ----

IMPLEMENT_CLASS(TUcSaveDialog)

bool TUcSaveDialog::Execute(HWND parentWnd) {
  // Off the Unicode platform the library's 8-bit run is given the 8-bit save function.
  return IsUnicodePlatform ? DoExecuteW(TDialogKind::Save, parentWnd) : DoExecute(GetSaveFileNameA, parentWnd);
}

// ---- TUcCommonDialog ----

BEGIN_PUBLISHED(TUcCommonDialog)
  PUBLISH(Ctl3D, &TUcCommonDialog::ctl3D_, &TUcCommonDialog::SetCtl3D)
  PUBLISH(HelpContext, &TUcCommonDialog::helpContext_, &TUcCommonDialog::SetHelpContext)
  PUBLISH(OnClose, &TUcCommonDialog::OnClose, &TUcCommonDialog::OnClose)
  PUBLISH(OnShow, &TUcCommonDialog::OnShow, &TUcCommonDialog::OnShow)
END_PUBLISHED

void TUcCommonDialog::Create(TComponent* owner) {
  TComponent::Create(owner);
  // The dialog window sends its messages to MainWndProc; the window is owned here.
  window_ = std::make_unique<TDialogWindow>(MakeEvent<&TUcCommonDialog::MainWndProc>(this));
}

void TUcCommonDialog::Destroy() {
  window_.reset();
  TComponent::Destroy();
}

// Exceptions go to HandleCallbackException so that none leaves through the system's message
// dispatch.
void TUcCommonDialog::MainWndProc(TMessage& m) {
  try {
    WndProc(m);
  } catch (...) {
    HandleCallbackException();
  }
}

void TUcCommonDialog::WndProc(TMessage& m) { Dispatch(m); }

void TUcCommonDialog::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Result 0 after OnShow runs.
    case WM_INITDIALOG:
      if (OnShow) OnShow(this);
      m.Result = 0;
      return;
    case WM_DESTROY:
      // Default handling runs before OnClose, so the handler sees the dialog after the window has
      // handled its destruction.
      DefaultHandler(m);
      if (OnClose) OnClose(this);
      return;
    // The last message a window gets: after default handling, the window object drops its handle.
    case WM_NCDESTROY:
      DefaultHandler(m);
      window_->Forget();
      return;
    default: TComponent::Dispatch(m);
  }
}

// Falls back to the component's handler when there is no window or the window does not handle the
// message.
void TUcCommonDialog::DefaultHandler(TMessage& m) {
  if (!window_ || !window_->CallDefault(m)) TComponent::DefaultHandler(m);
}

void TUcCommonDialog::MessageHook(TMessage& m, bool& handled) {
  // The application has no help file: the request ends here.
  if (IsHelpRequest(m, helpContext_)) handled = true;
}

// ---- start-up ----

void InitializeUcDialogs() {
  // Registered so that form streaming can find these classes by name.
  RegisterClasses({TUcOpenDialog::StaticClass(), TUcSaveDialog::StaticClass(), TFileOpenDialog::StaticClass(),
                   TFileSaveDialog::StaticClass()});
}
