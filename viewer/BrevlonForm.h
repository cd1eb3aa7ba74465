// The history viewer's window: the partners of the history folder, one
// partner's day files for a range of days or all of them.
#pragma once

#include <vector>

#include "DataObject.h"
#include "LxLangManager.h"
#include "UcButtons.h"
#include "UcComCtrls.h"
#include "UcExtCtrls.h"
#include "UcStdCtrls.h"
#include "UcViewerCtrls.h"

class TfrmBrevlon : public TUcForm {
  DECLARE_CLASS(TfrmBrevlon, TUcForm)
 public:
  TUcPanel* UcPanel1 = nullptr;
  TUcLabel* lblViewRange = nullptr;
  TUcLabel* lblStartDate = nullptr;
  TUcDateTimePicker* dtpStartDate = nullptr;
  TUcLabel* lblEndDate = nullptr;
  TUcDateTimePicker* dtpEndDate = nullptr;
  TUcBitBtn* btnQuery = nullptr;
  TUcBitBtn* btnQueryAll = nullptr;
  TUcPanel* UcPanel2 = nullptr;
  TUcLabel* lblFriendList = nullptr;
  TUcListBox* lstFriendList = nullptr;
  TUcSplitter* UcSplitter1 = nullptr;
  TUcPanel* UcPanel3 = nullptr;
  TUcRichEdit* edtContent = nullptr;
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangTranslator* LxLangTranslator1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;

  void UcFormCreate(TObject* sender);
  // Shows the selected partner's day files from the start to the end date.
  void btnQueryClick(TObject* sender);
  // Shows all of the selected partner's day files, in path order.
  void btnQueryAllClick(TObject* sender);
  void edtContentChange(TObject* sender);

  // Fills the partner list with the partners whose folders (or files) the
  // history folder holds and selects Partner (ignoring case) when it is
  // one; the number of entries.
  int LoadFriendList(const WideString& partner);
  // A message text of the configured interface language.
  WideString GetHintText(const WideString& key);

 private:
  void ReportNoPartnerSelected();
  // The selected partner's folder, with its trailing backslash.
  WideString PartnerFolder();
  // Replaces the shown text with the files' texts, in order.
  void ShowFiles(const TUcStrings& files);

  TOwn<TDataObject> FConfig;
  // The folder names of the partner list's entries, in its order.
  std::vector<WideString> FFolderNames;
};

// The partner given on the command line: the arguments joined with single
// blanks; empty without arguments.
WideString CommandLinePartner();

// The entries of Folder (with its trailing backslash), sub-folders and plain
// files alike but not hidden or system ones, as names or as full paths.
void ListFolderEntries(const WideString& folder, bool withPath, TUcStrings& list);
// Replaces List with every file matching Mask in Folder and its sub-folders:
// a folder's own files before those of its sub-folders.
void CollectFiles(const WideString& folder, const WideString& mask, TUcStrings& list);
// Adds the files matching Path's name part in Path's folder, then walks
// its sub-folders with the same name part.
void CollectFilesRecursive(const WideString& path, TUcStrings& list);
