// The language trio on forms read from their descriptions: reading, the
// translation walk, re-translation of every open form, the string mode,
// and the manager's storage link.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "LangTestSupport.h"
#include "Screenshot.h"
#include "ViewTexts.h"

namespace {

template <class F> using TFormPtr = TOwn<F>;

// The files of both test forms in both languages.
void WriteFormLanguages(const TempDir& dir) {
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English",
                {
                    L"TfrmLangTest.Caption=Language test",
                    L"TfrmLangTest.!Font=,,B",
                    L"TfrmLangTest.lblTitle.Caption=Title",
                    L"TfrmLangTest.lblTitle.Hint=Title hint<br>second line",
                    L"TfrmLangTest.lblEmpty.Caption=",
                    L"TfrmLangTest.lblOwnFont.Caption=Font",
                    L"TfrmLangTest.lblOwnFont.!Font=Courier New,12,I,0,clRed,ANSI_CHARSET",
                    L"TfrmLangTest.lblParentFont.!Font=Courier New,20",
                    L"TfrmLangTest.lblAction.Caption=Shown",
                    L"TfrmLangTest.lblAction.Hint=Other hint",
                    L"TfrmLangTest.lblActionOwn.Caption=Own",
                    L"TfrmLangTest.grpKept.Caption=changed",
                    L"TfrmLangTest.grpKept.lblInner.Caption=changed",
                    L"TfrmLangTest.grpOpen.Caption=Open",
                    L"TfrmLangTest.grpOpen.lblInner.Caption=Inner",
                    L"TfrmLangTest..lblInner.Caption=Inner of the nameless",
                    L"TfrmLangTest.lstItems.Lines.AnsiStrings.Text=one<BR>\x4E8C",
                    L"TfrmLangTest.cbbItems.Items.AnsiStrings.Text=\x9009\x9879<BR>caf\xE9<BR>\x0416",
                    L"TfrmLangTest.lstItems.Columns.Item1.Caption=Second column",
                    L"TfrmLangOther.Caption=Other form",
                    L"TfrmLangOther.lblOther.Caption=Other",
                },
                TTextEncoding::Utf8, L"Arial,10,,0,clWindowText,ANSI_CHARSET");
  WriteLangFile(dir.File(L"CHS.txt"), 2052, L"\x4E2D\x6587",
                {
                    L"TfrmLangTest.lblTitle.Caption=\x65B0\x6807\x9898",
                    L"TfrmLangOther.lblOther.Caption=\x65B0\x7684",
                });
}

template <class F> TFormPtr<F> OpenForm(const TempDir& dir) {
  TFormPtr<F> form = Make<F>(nullptr);
  UseLanguageFolder(form->LxHashLangFileStorage1, dir);
  return form;
}

struct TranslationFilter : TObject {
  TObject* skipObject = nullptr;
  void Object(TObject* object, bool& translate) { translate = object != skipObject; }
  void Property(TObject*, const AnsiString& name, bool& translate) { translate = name != "Hint"; }
};

// Makes Dir the current folder for the object's lifetime.
class CurrentFolder {
 public:
  explicit CurrentFolder(const TempDir& dir) {
    GetCurrentDirectoryW(MAX_PATH, saved_);
    SetCurrentDirectoryW(dir.Path().c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryW(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  wchar_t saved_[MAX_PATH] = {};
};

// The items a combo box's window shows.
std::vector<std::wstring> ComboBoxItems(HWND combo) {
  std::vector<std::wstring> items;
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring item(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)), L'\0');
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    items.push_back(item);
  }
  return items;
}

struct Notifications : TObject {
  std::vector<AnsiString> seen;
  void Storage(TObject*) { seen.push_back("storage"); }
  void Language(TObject*) { seen.push_back("language"); }
  void First(TObject*) { seen.push_back("first"); }
  void Second(TObject*) { seen.push_back("second"); }
};

// Wine's LockWindowUpdate keeps no window from painting, but it refuses to
// lock a second window while one is locked.
bool AnotherWindowCanBeLocked(HWND other) {
  if (!LockWindowUpdate(other)) return false;
  LockWindowUpdate(nullptr);
  return true;
}

// Looks for a locked window while each object is walked; fails the walk at
// the first property of an object, when one is given.
struct LockProbe : TObject {
  HWND other = nullptr;
  TObject* failAt = nullptr;
  std::vector<bool> locked;
  void Object(TObject*, bool&) { locked.push_back(!AnotherWindowCanBeLocked(other)); }
  void Property(TObject* object, const AnsiString&, bool&) {
    if (object == failAt) throw Exception("the property cannot be set");
  }
};

}  // namespace

TEST(LxLangForms, ReadingAFormSetsUpItsTrio) {
  const TFormPtr<TfrmLangTest> form = Make<TfrmLangTest>(nullptr);
  TLxHashLangFileStorage* storage = form->LxHashLangFileStorage1;
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(form->LxLangManager1->LanguageStorage(), storage);
  EXPECT_EQ(form->LxLangManager1->CurrentLanguageIndex(), -1);
  EXPECT_EQ(storage->CurrentLanguageIndex(), -1);
  EXPECT_EQ(form->LxLangTranslator1->About(), "LxKit");

  // The streamed items replace what the folder scan found; the streamed
  // names replace what the identifier derived.
  ASSERT_EQ(storage->LanguageCount(), 2);
  const TLxLanguageItem* chinese = storage->Languages()->Items(0);
  EXPECT_EQ(chinese->LanguageID(), 2052u);
  EXPECT_EQ(chinese->LanguageName(), L"\x4E2D\x6587(\x4E2D\x56FD)");
  EXPECT_EQ(chinese->Abbreviation(), L"CHS");
  EXPECT_EQ(chinese->LanguageFileName(), L"CHS");
  EXPECT_EQ(chinese->LanguageDirName(), L"2052");
  EXPECT_EQ(chinese->DefaultFont()->Height(), -11);
  EXPECT_EQ(storage->Languages()->Items(1)->LanguageName(), L"\x82F1\x8BED(\x7F8E\x56FD)");

  // The program's folder; the file name the storage mode gave while the
  // form was read (the end of loading alone would leave no extension).
  EXPECT_EQ(storage->LanguagePath(), WideExtractFilePath(WideParamStr(0)));
  EXPECT_EQ(storage->FileName(), WideChangeFileExt(WideExtractFileName(WideParamStr(0)), L".txt"));
  EXPECT_EQ(storage->StorageMode(), smByFile);
}

TEST(LxLangForms, AStreamedIdentifierThatIsNoLocaleFailsTheForm) {
  try {
    Make<TfrmBadLanguage>(nullptr);
    FAIL() << "the form was made";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(L"65535"), WideString::npos) << UTF8Encode(e.Message());
  }
}

TEST(LxLangForms, SelectingALanguageTranslatesTheFormByItsKeys) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  TTestGroup* nameless = New<TTestGroup>(form.get());
  form->Show();

  form->LxLangManager1->SetCurrentLanguageIndex(1);

  EXPECT_EQ(form->Caption(), L"Language test");
  EXPECT_EQ(form->lblTitle->caption, L"Title");
  EXPECT_EQ(form->lblTitle->hint, L"Title hint\r\nsecond line");
  // No key, or an empty text: the designed text stays.
  EXPECT_EQ(form->lblMissing->caption, L"\x6CA1\x6709\x7FFB\x8BD1");
  EXPECT_EQ(form->lblEmpty->caption, L"\x7A7A\x7684\x7FFB\x8BD1");
  // A text equal to the linked action's is the action's; others are not.
  EXPECT_EQ(form->lblAction->caption, L"Show");
  EXPECT_EQ(form->lblAction->hint, L"Other hint");
  EXPECT_EQ(form->lblActionOwn->caption, L"Own");
  // Tag 2001 keeps a component and what it owns as designed.
  EXPECT_EQ(form->grpKept->caption, L"\x4FDD\x7559");
  EXPECT_EQ(form->grpKept->inner->caption, L"inner");
  EXPECT_EQ(form->grpOpen->caption, L"Open");
  EXPECT_EQ(form->grpOpen->inner->caption, L"Inner");
  // A nameless component is skipped, what it owns is not.
  EXPECT_EQ(nameless->caption, L"");
  EXPECT_EQ(nameless->inner->caption, L"Inner of the nameless");
  // Wide lists by the key of their 8-bit view, yet whole, outside the
  // system code page too; collection items by position.
  EXPECT_EQ(form->lstItems->Lines()->Text(), L"one\r\n\x4E8C\r\n");
  EXPECT_EQ(ComboBoxItems(form->cbbItems->Handle()),
            (std::vector<std::wstring>{L"\x9009\x9879", L"caf\xE9", L"\x0416"}));
  auto* columns = form->lstItems->Columns();
  EXPECT_EQ(static_cast<TTestColumn*>(columns->Items(0))->caption, L"\x7B2C\x4E00\x5217");
  EXPECT_EQ(static_cast<TTestColumn*>(columns->Items(1))->caption, L"Second column");
}

TEST(LxLangForms, FontsTakeTheLanguagesDefaultFontThenTheirOwnEntries) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  form->LxLangManager1->SetCurrentLanguageIndex(1);

  // The default font's name, size and character set, then ",,B".
  const TFont* formFont = form->Font();
  EXPECT_EQ(formFont->Name(), L"Arial");
  EXPECT_EQ(formFont->Size(), 10);
  EXPECT_EQ(formFont->Charset(), ANSI_CHARSET);
  EXPECT_EQ(formFont->Style(), TFontStyles{fsBold});
  // A control of its own font starts from its parent's.
  const TFont* own = form->lblOwnFont->Font();
  EXPECT_EQ(own->Name(), L"Courier New");
  EXPECT_EQ(own->Size(), 12);
  EXPECT_EQ(own->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(own->Color(), clRed);
  // A control that takes its parent's font ignores its entry.
  EXPECT_EQ(form->lblParentFont->Font()->Name(), L"Arial");
  EXPECT_EQ(form->lblParentFont->Font()->Size(), 10);
}

TEST(LxLangForms, EventsCanKeepObjectsAndPropertiesOutOfTheWalk) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  TranslationFilter filter;
  filter.skipObject = form->grpOpen;
  form->LxLangManager1->OnTranslateObject = MakeEvent<&TranslationFilter::Object>(&filter);
  form->LxLangManager1->OnTranslateObjectProperty = MakeEvent<&TranslationFilter::Property>(&filter);
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(form->lblTitle->caption, L"Title");
  EXPECT_EQ(form->lblTitle->hint, L"\x6807\x9898\x63D0\x793A");
  EXPECT_EQ(form->grpOpen->caption, L"\x6253\x5F00");
  EXPECT_EQ(form->grpOpen->inner->caption, L"Inner");
}

TEST(LxLangForms, AChangeOnOneFormsManagerTranslatesEveryOpenFormFromItsStorage) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> first = OpenForm<TfrmLangTest>(dir);
  const TFormPtr<TfrmLangOther> second = Make<TfrmLangOther>(nullptr);  // its storage is never asked
  Notifications notes;
  first->LxLangManager1->OnLanguageChanged = MakeEvent<&Notifications::Language>(&notes);

  first->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(second->Caption(), L"Other form");
  EXPECT_EQ(second->lblOther->caption, L"Other");
  EXPECT_EQ(second->LxLangManager1->CurrentLanguageIndex(), -1);
  EXPECT_EQ(notes.seen, (std::vector<AnsiString>{"language"}));

  // The same index again does nothing, even after the file changed.
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English", {L"TfrmLangOther.lblOther.Caption=Changed"});
  first->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(second->lblOther->caption, L"Other");
  EXPECT_EQ(notes.seen.size(), 1u);

  // Another language: the texts of its file; missing keys keep the texts.
  first->LxLangManager1->SetCurrentLanguageIndex(0);
  EXPECT_EQ(first->lblTitle->caption, L"\x65B0\x6807\x9898");
  EXPECT_EQ(second->lblOther->caption, L"\x65B0\x7684");
  EXPECT_EQ(second->Caption(), L"Other form");

  // Back again: the file is read afresh.
  first->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(second->lblOther->caption, L"Changed");
}

TEST(LxLangForms, AnIndexOutsideTheLanguagesIsKeptAndChangesNothing) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  form->LxLangManager1->SetCurrentLanguageIndex(5);
  EXPECT_EQ(form->LxLangManager1->CurrentLanguageIndex(), 5);
  EXPECT_EQ(form->LxHashLangFileStorage1->CurrentLanguageIndex(), -1);
  EXPECT_EQ(form->lblTitle->caption, L"\x6807\x9898");
  form->LxLangManager1->SetCurrentLanguageIndex(0);
  EXPECT_EQ(form->lblTitle->caption, L"\x65B0\x6807\x9898");
}

TEST(LxLangForms, AMissingLanguageFileLeavesTheDesignedTextsWithoutAnError) {
  const TempDir dir;
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  const WideString fontName = form->Font()->Name();
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(form->LxHashLangFileStorage1->CurrentLanguageIndex(), 1);
  EXPECT_FALSE(form->LxHashLangFileStorage1->LanguageLoaded());
  EXPECT_EQ(form->Caption(), L"\x8BED\x8A00\x6D4B\x8BD5");
  EXPECT_EQ(form->lblTitle->caption, L"\x6807\x9898");
  EXPECT_EQ(form->Font()->Name(), fontName);
}

TEST(LxLangForms, AFormsWindowIsLockedWhileItIsTranslatedAndUnlockedWhateverHappens) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const std::unique_ptr<HWND__, decltype(&DestroyWindow)> other(
      CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), &DestroyWindow);
  ASSERT_NE(other.get(), nullptr);
  for (const bool fails : {false, true}) {
    const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
    form->Show();
    LockProbe probe;
    probe.other = other.get();
    if (fails) probe.failAt = form->lblOwnFont;
    form->LxLangManager1->OnTranslateObject = MakeEvent<&LockProbe::Object>(&probe);
    form->LxLangManager1->OnTranslateObjectProperty = MakeEvent<&LockProbe::Property>(&probe);
    if (fails) {
      EXPECT_THROW(form->LxLangManager1->SetCurrentLanguageIndex(1), Exception);
      EXPECT_EQ(form->lblTitle->caption, L"Title");  // part way
    } else {
      form->LxLangManager1->SetCurrentLanguageIndex(1);
    }
    EXPECT_FALSE(probe.locked.empty()) << fails;
    EXPECT_EQ(std::count(probe.locked.begin(), probe.locked.end(), false), 0) << fails;
    EXPECT_TRUE(AnotherWindowCanBeLocked(other.get())) << fails;
  }
}

TEST(LxLangForms, TheShippedLanguageFilesTranslateTheConfirmationForm) {
  // The program's folder holds the shipped "CHS.txt" and "ENU.txt".
  const TFormPtr<TfrmConfirm> english = Make<TfrmConfirm>(nullptr);
  english->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(english->Caption(), L"Confirm translation");
  EXPECT_EQ(english->btnOk->caption, L"OK");
  EXPECT_EQ(english->Font()->Name(), L"Tahoma");
  EXPECT_EQ(english->Font()->Height(), -11);

  // Chinese holds only its header: the designed texts stay.
  const TFormPtr<TfrmConfirm> chinese = Make<TfrmConfirm>(nullptr);
  chinese->LxLangManager1->SetCurrentLanguageIndex(0);
  EXPECT_TRUE(chinese->LxHashLangFileStorage1->LanguageLoaded());
  EXPECT_EQ(chinese->btnOk->caption, L"\x786E\x5B9A");
  EXPECT_EQ(chinese->Caption(), L"\x786E\x8BA4\x7FFB\x8BD1\x5185\x5BB9");

  // A storage without a language folder scans the program's folder, finds
  // both as languages and reads them from there, wherever the current
  // folder is.
  const TempDir elsewhere;
  const CurrentFolder current(elsewhere);
  const TOwn<TLxHashLangFileStorage> scan = Make<TLxHashLangFileStorage>(nullptr);
  scan->SetAutoDetect(true);
  std::vector<std::pair<Cardinal, WideString>> found;
  for (int i = 0; i < scan->LanguageCount(); ++i)
    found.emplace_back(scan->Languages()->Items(i)->LanguageID(), scan->Languages()->Items(i)->LanguageFileName());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<Cardinal, WideString>>{{1033, L"ENU"}, {2052, L"CHS"}}));
  scan->SelectLanguage(scan->Languages()->Items(0)->LanguageID() == 1033 ? 0 : 1);
  WideString text;
  EXPECT_TRUE(scan->GetString(L"TfrmBrevlon.btnQueryAll.Caption", text));
  EXPECT_EQ(text, L"Show all");
}

TEST(LxLangForms, TheStringModeWritesEntriesAsPropertyPaths) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TFormPtr<TfrmLangTest> form = OpenForm<TfrmLangTest>(dir);
  form->LxLangManager1->SetTranslationMode(tmByStrings);
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(form->Caption(), L"Language test");
  EXPECT_EQ(form->lblTitle->caption, L"Title");
  EXPECT_EQ(form->lblTitle->hint, L"Title hint\r\nsecond line");
  EXPECT_EQ(static_cast<TTestColumn*>(form->lstItems->Columns()->Items(1))->caption, L"Second column");
  EXPECT_EQ(form->grpOpen->caption, L"Open");
}

namespace {

// English texts of the list view's items and the tree view's nodes.
void WriteViewLanguages(const TempDir& dir) {
  WriteLangFile(dir.File(L"ENU.txt"), 1033, L"English",
                {
                    L"TfrmLangViews.lvFiles.Columns.Item1.Caption=Taille",
                    L"TfrmLangViews.lvFiles.ListItem0.Caption=Rapport \xE9t\xE9.doc",
                    L"TfrmLangViews.lvFiles.ListItem0.SubItems.Text=",
                    L"TfrmLangViews.lvFiles.ListItem1.Caption=Photo.jpg",
                    L"TfrmLangViews.lvFiles.ListItem1.SubItems.Text=1 Mo<BR>Image",
                    L"TfrmLangViews.lvFiles.ListItem7.Caption=none",
                    L"TfrmLangViews.tvFolders.TreeNode3.Text=Ann\xE9" L"e 2012",
                    L"TfrmLangViews.tvFolders.TreeNode4.Text=Images",
                    L"TfrmLangViews.tvFolders.TreeNode9.Text=none",
                });
}

struct ObjectFilter : TObject {
  TObject* kept = nullptr;
  void Property(TObject* object, const AnsiString&, bool& translate) { translate = object != kept; }
};

}  // namespace

TEST(LxLangForms, ListItemsAndTreeNodesAreTranslatedByPositionWhenSwitchedOn) {
  const TempDir dir;
  WriteViewLanguages(dir);
  const TFormPtr<TfrmLangViews> form = OpenForm<TfrmLangViews>(dir);
  form->Show();
  HWND list = form->lvFiles->Handle();
  HWND tree = form->tvFolders->Handle();

  // Switched off, as by default: only the columns, a collection, change.
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(ListViewColumnText(list, 1), L"Taille");
  EXPECT_EQ(ListViewRows(list, 3), (std::vector<std::wstring>{L"report.doc|24 KB|Document", L"photo.jpg|1 MB|"}));
  EXPECT_EQ(TreeViewOutline(tree), L"Documents(Letters,Invoices(2012)),Pictures");

  // Switched on: items by position with their captions and sub-items, in
  // the system code page, nodes by their position in the whole tree. An
  // empty text keeps what is shown; a caption kept by the event still
  // lets the item's sub-items change.
  form->LxLangManager1->SetTranslateListItem(true);
  form->LxLangManager1->SetTranslateTreeNode(true);
  ObjectFilter filter;
  filter.kept = form->lvFiles->Items()->Item(1);
  form->LxLangManager1->OnTranslateObjectProperty = MakeEvent<&ObjectFilter::Property>(&filter);
  form->LxLangManager1->SetCurrentLanguageIndex(0);  // no Chinese file: nothing changes
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  EXPECT_EQ(ListViewRows(list, 3),
            (std::vector<std::wstring>{L"Rapport \xE9t\xE9.doc|24 KB|Document", L"photo.jpg|1 Mo|Image"}));
  EXPECT_EQ(TreeViewOutline(tree), L"Documents(Letters,Invoices(Ann\xE9" L"e 2012)),Images");
  for (int i = 0; i < form->tvFolders->Items()->Count(); ++i)
    TreeView_Expand(tree, form->tvFolders->Items()->Item(i)->ItemId(), TVE_EXPAND);
  SaveWindowScreenshot(form->Handle(), "langmgr-list-and-tree");
}

TEST(LxLangForms, TheStringModeReachesListItemsAndTreeNodesByPosition) {
  const TempDir dir;
  WriteViewLanguages(dir);
  const TFormPtr<TfrmLangViews> form = OpenForm<TfrmLangViews>(dir);
  form->Show();
  form->LxLangManager1->SetTranslationMode(tmByStrings);
  form->LxLangManager1->SetCurrentLanguageIndex(1);
  // Positions past the last item or node name nothing.
  EXPECT_EQ(ListViewRows(form->lvFiles->Handle(), 1),
            (std::vector<std::wstring>{L"Rapport \xE9t\xE9.doc", L"Photo.jpg"}));
  EXPECT_EQ(ListViewColumnText(form->lvFiles->Handle(), 1), L"Taille");
  EXPECT_EQ(TreeViewOutline(form->tvFolders->Handle()), L"Documents(Letters,Invoices(Ann\xE9" L"e 2012)),Images");
}

TEST(LxLangManager, TheManagerFollowsItsStorageAndTellsItsListeners) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TOwn<TLxLangManager> manager = Make<TLxLangManager>(nullptr);
  Notifications notes;
  manager->OnStorageChanged = MakeEvent<&Notifications::Storage>(&notes);
  manager->OnLanguageChanged = MakeEvent<&Notifications::Language>(&notes);
  manager->AddLanguageChangeListener(MakeEvent<&Notifications::First>(&notes));
  manager->AddLanguageChangeListener(MakeEvent<&Notifications::Second>(&notes));
  manager->SetCurrentLanguageIndex(1);  // no storage yet: only kept
  EXPECT_TRUE(notes.seen.empty());

  // A storage made while the first manager has none becomes its storage,
  // which then selects the manager's language.
  TLxHashLangFileStorage* storage = New<TLxHashLangFileStorage>(nullptr);
  EXPECT_EQ(manager->LanguageStorage(), storage);
  EXPECT_EQ(notes.seen, (std::vector<AnsiString>{"storage"}));
  UseLanguageFolder(storage, dir);
  storage->Languages()->Add()->SetLanguageID(2052);
  storage->Languages()->Add()->SetLanguageID(1033);
  EXPECT_EQ(manager->GetTranslatedString(L"TfrmLangOther.lblOther.Caption"), L"Other");
  EXPECT_EQ(storage->CurrentLanguageIndex(), 1);

  manager->SelectLanguageByID(2052);
  EXPECT_EQ(manager->CurrentLanguageIndex(), 0);
  EXPECT_EQ(notes.seen, (std::vector<AnsiString>{"storage", "language", "first", "second"}));
  manager->RemoveLanguageChangeListener(MakeEvent<&Notifications::First>(&notes));
  manager->SelectLanguageByID(1033);
  EXPECT_EQ(notes.seen.back(), "second");
  EXPECT_EQ(notes.seen.size(), 6u);
  manager->SelectLanguageByID(4242);  // no such language
  EXPECT_EQ(manager->CurrentLanguageIndex(), 1);

  // A freed storage is forgotten.
  Free(storage);
  EXPECT_EQ(manager->LanguageStorage(), nullptr);
  EXPECT_EQ(manager->GetTranslatedString(L"TfrmLangOther.lblOther.Caption"), L"");
}

TEST(LxLangManager, LinkingAStorageWithASelectedLanguageTakesThatLanguage) {
  const TempDir dir;
  WriteFormLanguages(dir);
  const TOwn<TLxHashLangFileStorage> storage = Make<TLxHashLangFileStorage>(nullptr);
  UseLanguageFolder(storage.get(), dir);
  storage->Languages()->Add()->SetLanguageID(2052);
  storage->Languages()->Add()->SetLanguageID(1033);
  storage->SelectLanguage(1);
  const TOwn<TLxLangManager> manager = Make<TLxLangManager>(nullptr);
  manager->SetLanguageStorage(storage.get());
  EXPECT_EQ(manager->CurrentLanguageIndex(), 1);
  manager->SetLanguageStorage(nullptr);
  EXPECT_EQ(manager->LanguageStorage(), nullptr);
}

TEST(LxLangManager, ShutDownFreesTheManagersStillAlive) {
  New<TLxLangManager>(nullptr);
  New<TLxLangManager>(nullptr);
  ASSERT_NE(GlobalLanguageManager(), nullptr);
  FreeLanguageManagers();
  EXPECT_EQ(GlobalLanguageManager(), nullptr);
  // The list is made again with the next manager.
  const TOwn<TLxLangManager> manager = Make<TLxLangManager>(nullptr);
  EXPECT_EQ(GlobalLanguageManager(), manager.get());
}
