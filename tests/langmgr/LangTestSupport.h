// Components, forms and language files shared by the language manager's
// tests.
#pragma once

#include <windows.h>

#include "ComCtrls.h"
#include "LxLangManager.h"
#include "TestEnvironment.h"
#include "UcClasses.h"
#include "UcForms.h"
#include "UcStdCtrls.h"

// A control with wide caption and hint, as the Unicode controls have.
class TTestLabel : public TControl {
  DECLARE_CLASS(TTestLabel, TControl)
 public:
  WideString caption;
  WideString hint;
};

// A non-visual component that owns a label of its own, "lblInner".
class TTestGroup : public TComponent {
  DECLARE_CLASS(TTestGroup, TComponent)
 public:
  void Create(TComponent* owner) override;
  WideString caption;
  TTestLabel* inner = nullptr;
};

class TTestColumn : public TCollectionItem {
  DECLARE_CLASS(TTestColumn, TCollectionItem)
 public:
  WideString caption;
};

// A list component with wide lines and a collection of columns.
class TTestList : public TComponent {
  DECLARE_CLASS(TTestList, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  TUcStringList* Lines() const { return lines_; }
  void SetLines(TUcStringList* value) { lines_->Assign(value); }
  TCollection* Columns() const { return columns_; }
  void SetColumns(TCollection* value) { columns_->Assign(value); }

 private:
  TUcStringList* lines_ = nullptr;
  TCollection* columns_ = nullptr;
};

// Forms carrying the language trio.
class TfrmLangTest : public TUcForm {
  DECLARE_CLASS(TfrmLangTest, TUcForm)
 public:
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;
  TLxLangTranslator* LxLangTranslator1 = nullptr;
  TTestLabel* lblTitle = nullptr;
  TTestLabel* lblMissing = nullptr;
  TTestLabel* lblEmpty = nullptr;
  TTestLabel* lblOwnFont = nullptr;
  TTestLabel* lblParentFont = nullptr;
  TTestLabel* lblAction = nullptr;
  TTestLabel* lblActionOwn = nullptr;
  TTestGroup* grpKept = nullptr;
  TTestGroup* grpOpen = nullptr;
  TTestList* lstItems = nullptr;
  TUcComboBox* cbbItems = nullptr;
};

class TfrmLangOther : public TUcForm {
  DECLARE_CLASS(TfrmLangOther, TUcForm)
 public:
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;
  TTestLabel* lblOther = nullptr;
};

// A list view and a tree view whose items and nodes the form holds.
class TfrmLangViews : public TUcForm {
  DECLARE_CLASS(TfrmLangViews, TUcForm)
 public:
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;
  TListView* lvFiles = nullptr;
  TTreeView* tvFolders = nullptr;
};

// A form named like Velquin's confirmation form, for the shipped files.
class TfrmConfirm : public TUcForm {
  DECLARE_CLASS(TfrmConfirm, TUcForm)
 public:
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;
  TTestLabel* btnOk = nullptr;
};

// Its second language's identifier is no locale of the system.
class TfrmBadLanguage : public TUcForm {
  DECLARE_CLASS(TfrmBadLanguage, TUcForm)
};

enum class TTextEncoding { Utf16LE, Utf16BE, Utf8, Ansi };

// Writes the lines, each ended by CR LF, with the encoding's byte-order mark.
void WriteTextFile(const std::wstring& path, const std::vector<WideString>& lines, TTextEncoding encoding);
// A language file: the five header lines, then the entries.
void WriteLangFile(const std::wstring& path, Cardinal id, const WideString& name, const std::vector<WideString>& entries,
                   TTextEncoding encoding = TTextEncoding::Utf16LE,
                   const WideString& font = L"Tahoma,8,,0,clWindowText,DEFAULT_CHARSET");

// Points a form's storage at Dir for its files without rescanning, so the
// languages read from the form stay.
void UseLanguageFolder(TLxCustomLangFileStorage* storage, const TempDir& dir);
