/*
 * Wraps the system open and save file dialogs as published components. DoExecute fills an
 * OPENFILENAMEA from the properties and runs it through TDialogWindow::RunTaskModal. The hook
 * subclasses the dialog at WM_INITDIALOG, so its messages pass through MainWndProc, WndProc and
 * Dispatch, and its notifications raise OnShow, OnCanClose and the other events. On success
 * GetFileNames parses the returned buffer into fileName_ and files_. InitializeDialogs must run
 * first: until then helpMsg is zero and the dialog classes are not registered.
 */
#include "Dialogs.h"

bool UseLatestCommonDialogs = true;
bool ForceCurrentDirectory = false;

namespace {

// Stays zero until InitializeDialogs sets it from RegisterWindowMessageA.
UINT helpMsg = 0;

// The dialog window the hook binds next on this thread.
thread_local TDialogWindow* creationWindow = nullptr;

// Enough for a few hundred selected names.
constexpr DWORD kMultiSelectBufferSize = 0xFFFF - 16;

// Indexed by TOpenOption value: DoExecute ORs in the entry at position o for each option o that is
// in options_.
constexpr DWORD kOpenOptionFlags[] = {
    OFN_READONLY,        OFN_OVERWRITEPROMPT,    OFN_HIDEREADONLY,       OFN_NOCHANGEDIR,    OFN_SHOWHELP,
    OFN_NOVALIDATE,      OFN_ALLOWMULTISELECT,   OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST,  OFN_FILEMUSTEXIST,
    OFN_CREATEPROMPT,    OFN_SHAREAWARE,         OFN_NOREADONLYRETURN,   OFN_NOTESTFILECREATE,
    OFN_NONETWORKBUTTON, OFN_NOLONGNAMES,
    0,  // ofOldStyleDialog: OFN_EXPLORER is set when it is absent
    OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING, OFN_DONTADDTORECENT, OFN_FORCESHOWHIDDEN,
};
// Adding an option to the enum breaks the build until this table grows to match.
static_assert(std::size(kOpenOptionFlags) == ofForceShowHidden + 1);

// The extension as the system dialogs take it: form descriptions store
// it with its period.
AnsiString DialogExtension(const AnsiString& ext) { return !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext; }

// True for names starting with a backslash, or for drive paths with more than three characters:
// "C:\a" passes, while "C:\" and "a.txt" do not.
bool IsFullPath(const AnsiString& name) {
  return (!name.empty() && name[0] == '\\') || (name.size() > 3 && name[1] == ':' && name[2] == '\\');
}

}  // namespace

// ---- task-modal scope ----

TTaskModalScope::TTaskModalScope(HWND keepEnabled, HWND activateAfter)
    : disabled_(), activateAfter_(activateAfter), focus_(GetFocus()) {
  // Keeps exactly the windows it disabled, so the destructor re-enables only those.
  disabled_ = DisableTaskWindows(keepEnabled);
}

// Re-enables windows before activating and focusing, since a disabled window cannot take
// activation. IsWindow skips windows destroyed while the dialog ran.
TTaskModalScope::~TTaskModalScope() {
  EnableTaskWindows(disabled_);
  if (activateAfter_ && IsWindow(activateAfter_)) SetActiveWindow(activateAfter_);
  if (focus_ && IsWindow(focus_)) SetFocus(focus_);
}

// ---- dialog windows ----

TDialogWindow::TDialogWindow(TWndMethod method) : instance_(MakeObjectInstance(method)) {}

TDialogWindow::~TDialogWindow() { FreeObjectInstance(instance_); }

// Returns false until the hook has bound a handle; the caller then falls back to
// TComponent::DefaultHandler.
bool TDialogWindow::CallDefault(TMessage& m) const {
  if (!handle_) return false;
  m.Result = CallWindowProcA(defWndProc_, handle_, m.Msg, m.WParam, m.LParam);
  return true;
}

// std::exchange binds the pending window once and clears it, so later dialogs on this thread are
// not rebound. The subclass is installed after WM_INITDIALOG was sent, so that message is
// forwarded by hand. Returning 0 lets the dialog do its default processing.
UINT_PTR CALLBACK TDialogWindow::Hook(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG && creationWindow) {
    TDialogWindow* window = std::exchange(creationWindow, nullptr);
    window->handle_ = wnd;
    window->defWndProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window->instance_)));
    CallWindowProcA(window->instance_, wnd, msg, w, l);
  }
  return 0;
}

// scope is built before running, so it is destroyed after it. Teardown therefore clears
// creationWindow and unhooks first, then re-enables windows, even when call throws.
BOOL TDialogWindow::RunTaskModal(const TWindowHook& messageHook, const std::function<BOOL()>& call) {
  const TTaskModalScope scope(nullptr, GetActiveWindow());
  struct Running {
    const TWindowHook& hook;
    Running(const TWindowHook& h, TDialogWindow* window) : hook(h) {
      if (Application) Application->HookMainWindow(hook);
      creationWindow = window;
    }
    ~Running() {
      creationWindow = nullptr;
      if (Application) Application->UnhookMainWindow(hook);
    }
  } const running(messageHook, this);
  return call();
}

// A help context of 0 means no help was asked for, so nothing is consumed.
bool IsHelpRequest(const TMessage& m, int helpContext) { return m.Msg == helpMsg && helpContext != 0; }

// ---- TCommonDialog ----

BEGIN_PUBLISHED(TCommonDialog)
  PUBLISH(Ctl3D, &TCommonDialog::ctl3D_, &TCommonDialog::SetCtl3D)
  PUBLISH(HelpContext, &TCommonDialog::helpContext_, &TCommonDialog::SetHelpContext)
  PUBLISH(OnClose, &TCommonDialog::OnClose, &TCommonDialog::OnClose)
  PUBLISH(OnShow, &TCommonDialog::OnShow, &TCommonDialog::OnShow)
END_PUBLISHED

void TCommonDialog::Create(TComponent* owner) {
  TComponent::Create(owner);
  // Binds MainWndProc, so every dialog message passes through its exception guard.
  window_ = std::make_unique<TDialogWindow>(MakeEvent<&TCommonDialog::MainWndProc>(this));
}

void TCommonDialog::Destroy() {
  // Frees the window instance before the component base is torn down.
  window_.reset();
  TComponent::Destroy();
}

bool TCommonDialog::Execute() { return Execute(Application ? Application->Handle() : nullptr); }

void TCommonDialog::MainWndProc(TMessage& m) {
  // Exceptions must not unwind through the Windows callback; HandleCallbackException takes them
  // instead.
  try {
    WndProc(m);
  } catch (...) {
    HandleCallbackException();
  }
}

void TCommonDialog::WndProc(TMessage& m) { Dispatch(m); }

void TCommonDialog::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_INITDIALOG:
      // Only old-style dialogs get here.
      DoShow();
      m.Result = 0;
      return;
    case WM_DESTROY:
      // The default procedure runs before OnClose, so handlers see a window that has already
      // processed WM_DESTROY.
      DefaultHandler(m);
      DoClose();
      return;
    case WM_NCDESTROY:
      DefaultHandler(m);
      // WM_NCDESTROY is the last message, so the window is forgotten only after the default
      // handler has run.
      window_->Forget();
      return;
    default: TComponent::Dispatch(m);
  }
}

void TCommonDialog::DefaultHandler(TMessage& m) {
  // Used when the dialog is not yet bound or its subclass has no handle.
  if (!window_ || !window_->CallDefault(m)) TComponent::DefaultHandler(m);
}

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

void TCommonDialog::MessageHook(TMessage& m, bool& handled) {
  // The application has no help file: the request ends here.
  if (IsHelpRequest(m, helpContext_)) handled = true;
}

// ---- TOpenDialog ----

BEGIN_PUBLISHED(TOpenDialog)
  PUBLISH(DefaultExt, &TOpenDialog::defaultExt_, &TOpenDialog::SetDefaultExt)
  PUBLISH(FileName, &TOpenDialog::FileName, &TOpenDialog::SetFileName)
  PUBLISH(Filter, &TOpenDialog::filter_, &TOpenDialog::SetFilter)
  PUBLISH(FilterIndex, &TOpenDialog::filterIndex_, &TOpenDialog::SetFilterIndex)
  PUBLISH(InitialDir, &TOpenDialog::initialDir_, &TOpenDialog::SetInitialDir)
  PUBLISH(Options, &TOpenDialog::options_, &TOpenDialog::SetOptions)
  PUBLISH(OptionsEx, &TOpenDialog::optionsEx_, &TOpenDialog::SetOptionsEx)
  PUBLISH(Title, &TOpenDialog::title_, &TOpenDialog::SetTitle)
  PUBLISH(OnCanClose, &TOpenDialog::OnCanClose, &TOpenDialog::OnCanClose)
  PUBLISH(OnFolderChange, &TOpenDialog::OnFolderChange, &TOpenDialog::OnFolderChange)
  PUBLISH(OnSelectionChange, &TOpenDialog::OnSelectionChange, &TOpenDialog::OnSelectionChange)
  PUBLISH(OnTypeChange, &TOpenDialog::OnTypeChange, &TOpenDialog::OnTypeChange)
  PUBLISH(OnIncludeItem, &TOpenDialog::OnIncludeItem, &TOpenDialog::OnIncludeItem)
END_PUBLISHED

void TOpenDialog::Create(TComponent* owner) {
  TCommonDialog::Create(owner);
  files_ = New<TStringList>();
}

void TOpenDialog::Destroy() {
  FreeAndNil(files_);
  TCommonDialog::Destroy();
}

bool TOpenDialog::Execute(HWND parentWnd) { return DoExecute(GetOpenFileNameA, parentWnd); }

AnsiString TOpenDialog::FileName() const {
  // While an Explorer-style dialog is open, the current path comes from the dialog.
  // CDM_GETFILEPATH goes to the parent because the hooked window is its child.
  if (Handle() && !options_.Contains(ofOldStyleDialog)) {
    char path[MAX_PATH + 1] = {};
    SendMessageA(GetParent(Handle()), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    return path;
  }
  return fileName_;
}

LPCSTR TOpenDialog::Template() const {
  // An integer resource id takes precedence; otherwise the copied name is used, or nullptr when it
  // is empty.
  if (templateId_) return templateId_;
  return templateName_.empty() ? nullptr : templateName_.c_str();
}

void TOpenDialog::SetTemplate(LPCSTR name) {
  // MAKEINTRESOURCE(100) is kept as an id and the name is cleared; "MYDLG" is copied into
  // templateName_ and the id is cleared.
  templateId_ = name && IS_INTRESOURCE(name) ? name : nullptr;
  templateName_ = name && !templateId_ ? name : "";
}

bool TOpenDialog::DoCanClose() {
  bool canClose = true;
  if (OnCanClose) OnCanClose(this, canClose);
  return canClose;
}

void TOpenDialog::DoIncludeItem(const OFNOTIFYEXA& notify, bool& include) {
  if (OnIncludeItem) OnIncludeItem(notify, include);
}

void TOpenDialog::DoFolderChange() {
  if (OnFolderChange) OnFolderChange(this);
}

void TOpenDialog::DoSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TOpenDialog::DoTypeChange() {
  if (OnTypeChange) OnTypeChange(this);
}

void TOpenDialog::WndProc(TMessage& m) {
  // Every branch starts from a zero result.
  m.Result = 0;
  // Explorer-style dialogs show at CDN_INITDONE.
  if (m.Msg == WM_INITDIALOG && !options_.Contains(ofOldStyleDialog)) return;
  if (m.Msg == WM_NOTIFY) {
    const auto& notify = *reinterpret_cast<const OFNOTIFYA*>(m.LParam);
    switch (notify.hdr.code) {
      case CDN_FILEOK: {
        // OnCanClose sees the proposed names in FileName and Files; when
        // it fails, the dialog stays open as when it refuses.
        GetFileNames(*notify.lpOFN);
        // Refusal is stored first, so if DoCanClose throws, DWLP_MSGRESULT already keeps the
        // dialog open.
        SetFileOkResult(m, false);
        bool canClose;
        try {
          canClose = DoCanClose();
        } catch (...) {
          files_->Clear();
          throw;
        }
        // Files holds the proposed names only during OnCanClose; a successful Execute fills it
        // again through GetFileNames.
        files_->Clear();
        SetFileOkResult(m, canClose);
        return;
      }
      case CDN_INITDONE: DoShow(); break;
      case CDN_SELCHANGE: DoSelectionChange(); break;
      case CDN_FOLDERCHANGE: DoFolderChange(); break;
      case CDN_TYPECHANGE:
        // Updated before OnTypeChange, so the handler sees the filter the user just picked.
        filterIndex_ = static_cast<int>(notify.lpOFN->nFilterIndex);
        DoTypeChange();
        break;
      case CDN_INCLUDEITEM: {
        bool include = true;
        DoIncludeItem(*reinterpret_cast<const OFNOTIFYEXA*>(m.LParam), include);
        m.Result = include;
        // Dialog procedures return values through DWLP_MSGRESULT; zero hides the item.
        SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, m.Result);
        return;
      }
    }
  }
  TCommonDialog::WndProc(m);
}

void TOpenDialog::SetFileOkResult(TMessage& m, bool canClose) const {
  // A nonzero result rejects the OK and keeps the dialog open.
  m.Result = canClose ? 0 : 1;
  SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, m.Result);
}

bool TOpenDialog::DoExecute(const TOpenFileNameFunc& func, HWND parentWnd) {
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parentWnd;
  ofn.hInstance = MainInstance();

  // "Text|*.txt" becomes "Text\0*.txt\0\0": the two added zeros end the list as the API requires.
  AnsiString filter = filter_ + AnsiString(2, '\0');
  for (char& c : filter)
    if (c == '|') c = '\0';
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex_);

  ofn.nMaxFile = options_.Contains(ofAllowMultiSelect) ? kMultiSelectBufferSize : MAX_PATH;
  // Two spare zeros follow the nMaxFile bytes the copy may fill, so the name stays terminated even
  // when it is truncated.
  std::vector<char> file(ofn.nMaxFile + 2, '\0');
  fileName_.copy(file.data(), ofn.nMaxFile);
  ofn.lpstrFile = file.data();

  // An empty InitialDir becomes "." only when ForceCurrentDirectory is set.
  const AnsiString initialDir = initialDir_.empty() && ForceCurrentDirectory ? AnsiString(".") : initialDir_;
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title_.empty() ? nullptr : title_.c_str();

  ofn.Flags = OFN_ENABLEHOOK;
  for (int o = ofReadOnly; o <= ofForceShowHidden; ++o)
    if (options_.Contains(static_cast<TOpenOption>(o))) ofn.Flags |= kOpenOptionFlags[o];
  if (!options_.Contains(ofOldStyleDialog)) ofn.Flags |= OFN_EXPLORER;
  if (optionsEx_.Contains(ofExNoPlacesBar)) ofn.FlagsEx |= OFN_EX_NOPLACESBAR;

  AnsiString defaultExt = DialogExtension(defaultExt_);
  // Old-style dialogs with no DefaultExt take the extension of the current file name; "report.txt"
  // gives "txt".
  if (defaultExt.empty() && !(ofn.Flags & OFN_EXPLORER)) defaultExt = DialogExtension(ExtractFileExt(fileName_));
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();

  ofn.lpfnHook = &TDialogWindow::Hook;
  if (LPCSTR t = Template()) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = t;
  }

  // A cancelled dialog leaves the names as they were before it ran.
  const AnsiString keptName = fileName_;
  // Copies taken before the call are restored on cancel, since CDN_FILEOK may already have changed
  // fileName_ before OnCanClose refused.
  const TOwn<TStringList> keptFiles = Make<TStringList>();
  keptFiles->Assign(files_);
  if (!TaskModalDialog(func, ofn)) {
    fileName_ = keptName;
    files_->Assign(keptFiles.get());
    return false;
  }
  // Reads back the chosen names, the extension-different and read-only results, and the final
  // filter index.
  GetFileNames(ofn);
  if (ofn.Flags & OFN_EXTENSIONDIFFERENT) options_.Include(ofExtensionDifferent);
  else options_.Exclude(ofExtensionDifferent);
  if (ofn.Flags & OFN_READONLY) options_.Include(ofReadOnly);
  else options_.Exclude(ofReadOnly);
  filterIndex_ = static_cast<int>(ofn.nFilterIndex);
  return true;
}

// For a multiple selection, the first piece is the folder and each later piece is a name.
// Explorer-style "C:\d\0a\0b\0\0" gives "C:\d\a" and "C:\d\b". A lone "C:\d\a\0\0" has an empty
// second piece, so the whole path is added.
void TOpenDialog::GetFileNames(const OPENFILENAMEA& ofn) {
  const bool multiSelect = options_.Contains(ofAllowMultiSelect);
  // Old-style dialogs separate the names of a multiple selection by
  // blanks; Explorer-style ones by zeros, ending with two.
  const char separator = multiSelect && options_.Contains(ofOldStyleDialog) ? ' ' : '\0';
  const char* p = ofn.lpstrFile;
  auto next = [&] {
    const char* start = p;
    while (*p && *p != separator) ++p;
    AnsiString piece(start, p);
    // With blank separators, parsing stops on the final zero, so later calls return empty. With
    // zero separators, each terminator is stepped over, so the second zero gives the empty piece
    // that ends the loop.
    if (*p || separator == '\0') ++p;
    return piece;
  };
  files_->Clear();
  if (!multiSelect) {
    fileName_ = next();
    files_->Add(fileName_);
    return;
  }
  const AnsiString dir = next();
  AnsiString name = next();
  if (name.empty()) {
    files_->Add(dir);
  } else {
    const AnsiString folder = IncludeTrailingBackslash(dir);
    do {
      files_->Add(IsFullPath(name) ? name : folder + name);
      name = next();
    } while (!name.empty());
  }
  // FileName always mirrors the first entry in Files.
  fileName_ = files_->Strings(0);
}

// ---- TSaveDialog ----

IMPLEMENT_CLASS(TSaveDialog)

bool TSaveDialog::Execute(HWND parentWnd) { return DoExecute(GetSaveFileNameA, parentWnd); }

// ---- routines ----

void ShowMessage(const WideString& text) {
  const HWND app = Application ? Application->Handle() : nullptr;
  const HWND active = Application ? Application->ActiveFormHandle() : nullptr;
  // The application window's text is its title, wide where it was set so.
  WideString caption(app ? GetWindowTextLengthW(app) + 1 : 1, L'\0');
  caption.resize(app ? GetWindowTextW(app, caption.data(), static_cast<int>(caption.size())) : 0);
  // Windows are disabled during the message box, then the active form is reactivated.
  const TTaskModalScope scope(nullptr, active);
  MessageBoxW(active ? active : app, text.c_str(), caption.c_str(), MB_OK);
}

void InitializeDialogs() {
  // Must run before any dialog executes, so that IsHelpRequest can match help requests and the
  // dialog classes are registered.
  helpMsg = RegisterWindowMessageA(HELPMSGSTRINGA);
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass()});
}
