/*
 * Holds one skin: a packaged skin file kept in memory, streamed with the form as the binary
 * property "SkinStream", and unpacked into the skin's elements. Setting SkinFile or reading the
 * form's stream fills the package and calls LoadSkin, which runs ReadSkin; the reader, scratch
 * stream and ini description are reachable through members only while ParseSkinDescription runs,
 * and LoadMemberBitmap depends on that window. Active, RefreshSkin and Loaded hand work to the
 * global SkinManager by setting ActionSkinData and queueing an action. Nothing loads at design
 * time.
 */
#include "SkinData.h"

#include "ClassesWin.h"
#include "Dialogs.h"
#include "Forms.h"
#include "QuickIni.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SkinReader.h"

// Hook that Loaded calls when it is set.
void (*TSkinData::StartManager)(TSkinData& data) = nullptr;

// Active, Skin3rd, SkinFile, SkinStore and Version go through setters; the other entries read and
// write their field directly.
BEGIN_PUBLISHED(TSkinData)
  PUBLISH(Active, &TSkinData::Active, &TSkinData::SetActive)
  PUBLISH(DisableTag, &TSkinData::DisableTag, &TSkinData::DisableTag)
  PUBLISH(SkinControls, &TSkinData::SkinControls, &TSkinData::SkinControls)
  PUBLISH(Options, &TSkinData::Options, &TSkinData::Options)
  PUBLISH(Skin3rd, &TSkinData::Skin3rd, &TSkinData::SetSkin3rd)
  PUBLISH(SkinFile, &TSkinData::SkinFile, &TSkinData::SetSkinFile)
  PUBLISH(SkinStore, &TSkinData::SkinStore, &TSkinData::SetSkinStore)
  PUBLISH(SkinFormtype, &TSkinData::SkinFormtype, &TSkinData::SkinFormtype)
  PUBLISH(Version, &TSkinData::Version, &TSkinData::SetVersion)
  PUBLISH(MenuUpdate, &TSkinData::MenuUpdate, &TSkinData::MenuUpdate)
  PUBLISH(MenuMerge, &TSkinData::MenuMerge, &TSkinData::MenuMerge)
  PUBLISH(OnFormSkin, &TSkinData::OnFormSkin, &TSkinData::OnFormSkin)
  PUBLISH(OnSkinChanged, &TSkinData::OnSkinChanged, &TSkinData::OnSkinChanged)
  PUBLISH(OnSkinControl, &TSkinData::OnSkinControl, &TSkinData::OnSkinControl)
  PUBLISH(OnBeforeSkinForm, &TSkinData::OnBeforeSkinForm, &TSkinData::OnBeforeSkinForm)
  PUBLISH(OnAfterSkinForm, &TSkinData::OnAfterSkinForm, &TSkinData::OnAfterSkinForm)
END_PUBLISHED

namespace {

bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

// Lets std::unique_ptr release a copied icon with DestroyIcon.
struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};

}  // namespace

// The caption-part elements are built with their names, the default third-party class map is
// filled, and the menu glyph list is loaded from the program's resources before any skin loads.
void TSkinData::Create(TComponent* owner) {
  TComponent::Create(owner);
  storedPackage_ = Make<TMemoryStream>();
  skin3rd_ = New<TStringList>();
  FillDefaultSkin3rd();
  SkinBorderLeft = std::make_unique<TDataSkinBorder>("Left");
  SkinBorderRight = std::make_unique<TDataSkinBorder>("Right");
  SkinBorderTop = std::make_unique<TDataSkinBorder>("Top");
  SkinBorderBottom = std::make_unique<TDataSkinBorder>("Bottom");
  SkinButtons = std::make_unique<TDataSkinButton>("Buttons");
  SkinTitle = std::make_unique<TDataSkinTitle>("Title");
  menuImages_ = Make<TImageList>(nullptr);
  menuImages_->LoadFromResourceName(MainInstance(), "SKINMENUGLYPHS", 16, clWhite);
  appIcon_ = Make<TBitmap>();
}

// The manager is told first so it stops referring to this data while it is torn down.
void TSkinData::Destroy() {
  if (SkinManager) SkinManager->UnregisterSkinData(this);
  FreeAndNil(skin3rd_);
  TComponent::Destroy();
}

void TSkinData::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  // The final true means the package is written out even when it is empty.
  filer.DefineBinaryProperty("SkinStream", MakeEvent<&TSkinData::ReadSkinStream>(this),
                             MakeEvent<&TSkinData::WriteSkinStream>(this), true);
}

// Format is a 32-bit byte count followed by that many bytes; a short read or a count of zero or
// less leaves the package as it was. Outside the designer the skin is loaded at once.
void TSkinData::ReadSkinStream(TStream& stream) {
  std::int32_t size = 0;
  if (stream.Read(&size, sizeof size) != sizeof size || size <= 0) return;
  storedPackage_->SetSize(size);
  stream.ReadBuffer(storedPackage_->Memory(), size);
  storedPackage_->SetPosition(0);
  if (!IsDesigning(this)) LoadSkin();
}

// Writes the layout ReadSkinStream expects; an empty package is stored as just a zero count.
void TSkinData::WriteSkinStream(TStream& stream) {
  const auto size = static_cast<std::int32_t>(storedPackage_->Size());
  stream.WriteBuffer(&size, sizeof size);
  if (size > 0) stream.WriteBuffer(storedPackage_->Memory(), size);
}

// noSkin_ is set up front, so a skipped or failed load leaves the data marked as having no skin.
bool TSkinData::LoadSkin() {
  noSkin_ = true;
  if (IsDesigning(this)) return false;
  // The load frees the caption-button elements, also when it fails part
  // way and the user is told so while the windows go on painting: their
  // caption buttons go first, and come back with a skin change once a
  // load has succeeded.
  if (SkinManager) SkinManager->FreeCaptionButtons(this);
  try {
    return ReadSkin();
  } catch (const Exception& e) {
    // A damaged package is told like one of another version, and the
    // program runs without a skin instead of failing with its form.
    ShowMessage(e.Message());
    return false;
  }
}

// Returns false without parsing when the reader does not accept the package, after showing the
// user a message.
bool TSkinData::ReadSkin() {
  TSkinReader reader;
  if (!reader.ReadPackage(*storedPackage_)) {
    ShowMessage(L"此文件版本不同\r请升级新版本 !");
    return false;
  }
  TOwn<TMemoryStream> scratch = Make<TMemoryStream>();
  TQuickIni ini;
  AnsiString name;
  // The description is the ini-like member, loaded as text from the start of the scratch stream.
  reader.ExtractMemberLike(".ini", *scratch, name);
  scratch->SetPosition(0);
  ini.LoadText(*scratch);

  // The reader and the description are reachable only while they live.
  struct TLoadScope {
    TSkinData& data;
    ~TLoadScope() {
      data.reader_ = nullptr;
      data.scratch_ = nullptr;
      data.ini_ = nullptr;
    }
  } scope{*this};
  reader_ = &reader;
  scratch_ = scratch.get();
  ini_ = &ini;
  ParseSkinDescription();
  return true;
}

// Only the file-name part is used, and only a name with a ".bmp" extension is looked up. Outside a
// load (no reader) or for a missing or empty member, the bitmap is emptied instead of loaded.
void TSkinData::LoadMemberBitmap(TBitmap* bitmap, const AnsiString& fileName) {
  const AnsiString name = ExtractFileName(fileName);
  if (name.empty() || ExtractFileExt(name) != ".bmp" || !reader_) {
    bitmap->Assign(nullptr);
    return;
  }
  reader_->ExtractMember(name, *scratch_);
  if (scratch_->Size() == 0) bitmap->Assign(nullptr);
  else bitmap->LoadFromStream(*scratch_);
}

// Runs after the form's stream is read, so Active and SkinControls already hold their stored
// values.
void TSkinData::Loaded() {
  TComponent::Loaded();
  if (IsDesigning(this)) return;
  // Without GetScrollBarInfo scrollbar skinning cannot work, so that option is dropped.
  if (!SkinUser32.GetScrollBarInfo) SkinControls.Exclude(xcScrollbar);
  if (StartManager) StartManager(*this);
  if (SkinFormtype != sfMainform) return;
  // A main-form skin that is active but has nothing loaded is turned off rather than skinning with
  // no skin.
  if (active_ && noSkin_) active_ = false;
  // Main-menu and menu-item skinning exclude each other; with the main menu skinned the item
  // option goes, otherwise the system-menu option goes.
  if (SkinControls.Contains(xcMainMenu)) SkinControls.Exclude(xcMenuItem);
  else SkinControls.Exclude(xcSystemMenu);
  CaptureAppIcon();
}

// Nothing is queued while designing, loading or reading, or with no manager; only the stored flag
// changes. Form types other than the two below only store the flag.
void TSkinData::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (IsDesigning(this) || IsLoading() || IsReading() || !SkinManager) return;
  TSkinManage& manager = *SkinManager;
  // Turning a main-form skin on with nothing loaded is ignored; otherwise the manager is pointed
  // at this data and a whole skin or unskin pass is queued.
  if (SkinFormtype == sfMainform) {
    if (value && noSkin_) return;
    manager.ActionSkinData = this;
    manager.QueueAction(value ? kSkinAll : kUnskinAll, 250);
    if (value) manager.Running = kManagerRunning;
  } else if (SkinFormtype == sfOnlyThisForm) {
    manager.ActionSkinData = this;
    if (value && noSkin_) return;
    manager.QueueAction(value ? kSkinAll : kUnskinAll, 250);
  }
}

// At design time only the name is kept, and a stored package is dropped when a new name is given;
// at run time a missing file changes nothing but the name and the no-skin mark.
void TSkinData::SetSkinFile(const AnsiString& fileName) {
  noSkin_ = true;
  skinFile_ = fileName;
  if (IsDesigning(this)) {
    if (!fileName.empty() && storedPackage_->Size() > 0) storedPackage_->Clear();
    return;
  }
  if (!FileExists(fileName)) return;
  storedPackage_->LoadFromFile(fileName);
  LoadSkin();
  RefreshSkin();
}

// Loaded runs the StartManager hook, which may supply the manager; if there is still none, the
// refresh stops. A skin-changed pass is queued only while the manager runs.
void TSkinData::RefreshSkin() {
  if (IsDesigning(this) || IsLoading() || IsReading()) return;
  if (!SkinManager) Loaded();
  if (!SkinManager) return;
  SkinManager->ActionSkinData = this;
  SkinManager->RefreshSkinForms();
  if (SkinManager->Running == kManagerRunning) SkinManager->QueueAction(kSkinChanged, 250);
}

// The text shown for SkinStore: "(Good)" only in the designer with a stored package.
AnsiString TSkinData::SkinStore() const {
  return IsDesigning(this) && storedPackage_->Size() > 0 ? "(Good)" : "(none)";
}

// The window is recorded before asking. A set OnFormSkin handler alone decides; otherwise the
// month calendar is never skinned, and with xcFastReport any class whose name starts with "Tfr" is
// skipped.
void TSkinData::AskFormSkin(HWND window, const AnsiString& className, bool& doSkin) {
  askedWindow_ = window;
  if (OnFormSkin) {
    OnFormSkin(this, className, doSkin);
    return;
  }
  if (className == "SysMonthCal32") doSkin = false;
  if (SkinControls.Contains(xcFastReport) && className.rfind("Tfr", 0) == 0) doSkin = false;
}

void TSkinData::DoSkinChanged() {
  if (OnSkinChanged) OnSkinChanged(this);
}

// Takes the application's small icon, else its big one, and copies it at the system small-icon
// size; if the copy fails the original is drawn scaled to that size.
void TSkinData::CaptureAppIcon() {
  const HWND app = Application ? Application->Handle() : nullptr;
  if (!app) return;
  auto icon = reinterpret_cast<HICON>(SendMessageW(app, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(app, WM_GETICON, ICON_BIG, 0));
  if (!icon) return;
  const int w = GetSystemMetrics(SM_CXSMICON), h = GetSystemMetrics(SM_CYSMICON);
  const std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter> copy(
      static_cast<HICON>(CopyImage(icon, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE)));
  TOwn<TBitmap> bitmap = Make<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(w, h);
  TCanvas* canvas = bitmap->Canvas();
  // The background gets the skin's transparent colour, which is then declared transparent, so
  // pixels the icon leaves uncovered show through.
  canvas->Brush()->SetColor(clSkinTransparent);
  canvas->FillRect(Rect(0, 0, w, h));
  DrawIconEx(canvas->Handle(), 0, 0, copy ? copy.get() : icon, w, h, 0, nullptr, DI_NORMAL);
  bitmap->SetTransparentColor(clSkinTransparent);
  bitmap->SetTransparent(true);
  appIcon_ = std::move(bitmap);
}

// Each row is "ClassName=kind", naming which skinner family a class outside the engine's own list
// gets.
void TSkinData::FillDefaultSkin3rd() {
  // Control classes of the class library and of other component
  // libraries, by the kind of skinner that suits them.
  static const char* const rows[] = {
      "TCategoryButtons=scrollbar", "TDBCtrlGrid=scrollbar", "TScrollBox=scrollbar", "TStringGrid=scrollbar",
      "TDrawGrid=scrollbar", "TDBGrid=scrollbar", "TValueListEditor=scrollbar", "TCheckListBox=scrollbar",
      "TShellListView=scrollbar", "TShellTreeView=scrollbar", "TPngBitBtn=pngbitbtn",
      "TControlBar=Panel", "TFlowPanel=panel", "TGridPanel=panel", "TCategoryPanel=panel",
      "TCategoryPanelGroup=panel", "TDBNavigator=panel", "TPageScroller=panel", "TCoolBar=panel",
      "TActionToolBar=panel", "TTabSet=panel", "TButtonGroup=panel", "TRzPanel=Panel", "TRzGroupBar=panel",
      "TRzSizePanel=panel", "TJvPanel=panel", "TJvCaptionPanel=panel", "TLMDSimplePanel=panel",
      "TLMDBackPanel=panel", "TAdvPanel=Panel", "TAdvSmoothPanel=panel", "TElPanel=panel", "TTntPanel=panel",
      "TComboboxex=combobox", "TDBLookupCombobox=Combobox", "TDBComboBox=combobox", "TColorBox=combobox",
      "TDriveComboBox=combobox", "TFilterComboBox=combobox", "TFontComboBox=combobox", "TShellComboBox=combobox",
      "TRzComboBox=combobox", "TRzColorComboBox=combobox", "TRzFontComboBox=combobox",
      "TRzImageComboBox=combobox", "TRzDBComboBox=combobox", "TRzDBLookupComboBox=combobox",
      "TRzMRUComboBox=combobox", "TcxComboBox=combobox", "TcxImageComboBox=combobox",
      "TcxLookupComboBox=combobox", "TcxDBComboBox=combobox", "TcxDBLookupComboBox=combobox",
      "TcxColorComboBox=combobox", "TcxFontNameComboBox=combobox", "TJvComboBox=combobox",
      "TJvColorComboBox=combobox", "TJvFontComboBox=combobox", "TJvImageComboBox=combobox",
      "TJvDBComboBox=combobox", "TJvDBLookupCombo=combobox", "TLMDComboBox=ComboBox", "TLMDColorComboBox=combobox",
      "TLMDFontComboBox=combobox", "TAdvComboBox=combobox", "TAdvFontComboBox=combobox",
      "TAdvColorComboBox=combobox", "TElComboBox=combobox", "TTntComboBox=combobox", "TTntDBComboBox=combobox",
      "TMaskEdit=edit", "TLabeledEdit=edit", "TButtonedEdit=edit", "TDBEdit=edit", "TDBMemo=edit",
      "TDBRichEdit=edit", "TRzEdit=edit", "TRzMemo=edit", "TRzMaskEdit=edit", "TRzNumericEdit=edit",
      "TRzDBEdit=edit", "TcxTextEdit=edit", "TcxMemo=edit", "TcxMaskEdit=edit", "TcxCurrencyEdit=edit",
      "TcxDBTextEdit=edit", "TJvEdit=edit", "TJvMemo=edit", "TJvMaskEdit=edit", "TLMDEdit=Edit", "TLMDMemo=edit",
      "TAdvEdit=edit", "TAdvMemo=edit", "TElEdit=edit", "TTntEdit=edit", "TTntMemo=edit",
      "TDBRadioGroup=Radiogroup", "TRzRadioGroup=radiogroup", "TcxRadioGroup=radiogroup",
      "TJvRadioGroup=radiogroup", "TLMDRadioGroup=Radiogroup", "TAdvOfficeRadioGroup=radiogroup",
      "TTntRadioGroup=radiogroup", "TcxButton=bitbtn", "TRzBitBtn=bitbtn", "TJvBitBtn=bitbtn",
      "TDBCheckBox=checkbox", "TRzCheckBox=checkbox", "TcxCheckBox=checkbox", "TLMDCheckGroup=CheckGroup",
      "TRzCheckGroup=CheckGroup", "TcxCheckGroup=checkgroup", "TRzToolButton=speedbutton",
      "TJvSpeedButton=speedbutton", "TLMDSpeedButton=speedbutton", "TRzGroupBox=groupbox", "TcxGroupBox=groupbox",
      "TRzRadioButton=radiobutton", "TcxRadioButton=radiobutton", "TRzButton=button", "TRzMenuButton=menubtn",
      "TDBComboBox=combobox", "TMaskEdit=edit", "TScrollBox=scrollbar",
  };
  // The list is cleared first so a refill replaces the rows rather than adding to them; updates
  // are batched between BeginUpdate and EndUpdate.
  skin3rd_->BeginUpdate();
  skin3rd_->Clear();
  for (const char* row : rows) skin3rd_->Add(row);
  skin3rd_->EndUpdate();
}

// Registers the class so forms that store a TSkinData can be read back by class name.
void InitializeSkinData() { RegisterClasses({TSkinData::StaticClass()}); }
