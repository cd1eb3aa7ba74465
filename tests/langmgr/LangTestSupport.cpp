/*
 * Registers the published properties and fields of the language tests' components and forms under
 * their names, builds the parts each component owns, and writes language files into a test folder.
 * WriteLangFile puts the header lines in front of the entries and passes them to WriteTextFile,
 * which ends each line with CR LF and encodes the text with a byte-order mark. UseLanguageFolder
 * then points a form's storage at that folder.
 */
#include "LangTestSupport.h"

// The caption and hint fields serve as both getter and setter, so a translated text is written
// straight into the field.
BEGIN_PUBLISHED(TTestLabel)
  PUBLISH(Caption, &TTestLabel::caption, &TTestLabel::caption)
  PUBLISH(Hint, &TTestLabel::hint, &TTestLabel::hint)
END_PUBLISHED

BEGIN_PUBLISHED(TTestGroup)
  PUBLISH(Caption, &TTestGroup::caption, &TTestGroup::caption)
END_PUBLISHED

void TTestGroup::Create(TComponent* owner) {
  // The base is created first, so the group is fully set up before it owns a label.
  TComponent::Create(owner);
  // The group owns the label, so it is freed with the group. The name "lblInner" lets keys such as
  // "grpOpen.lblInner.Caption" reach it.
  inner = New<TTestLabel>(this);
  inner->SetName("lblInner");
  inner->caption = L"inner";
}

BEGIN_PUBLISHED(TTestColumn)
  PUBLISH(Caption, &TTestColumn::caption, &TTestColumn::caption)
END_PUBLISHED

BEGIN_PUBLISHED(TTestList)
  PUBLISH(Lines, &TTestList::Lines, &TTestList::SetLines)
  PUBLISH(Columns, &TTestList::Columns, &TTestList::SetColumns)
END_PUBLISHED

void TTestList::Create(TComponent* owner) {
  TComponent::Create(owner);
  // Both objects must exist before the form is read, because the setters Assign into them.
  lines_ = New<TUcStringList>();
  // Every item the collection makes is a TTestColumn, so its published Caption can be translated
  // by position.
  columns_ = New<TCollection>(TTestColumn::StaticClass());
}

void TTestList::Destroy() {
  TComponent::Destroy();
  FreeAndNil(columns_);
  FreeAndNil(lines_);
}

// Each field is registered under its component's name, so it can be found by that name.
BEGIN_PUBLISHED(TfrmLangTest)
  PUBLISH_FIELD(TfrmLangTest, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmLangTest, LxLangManager1)
  PUBLISH_FIELD(TfrmLangTest, LxLangTranslator1)
  PUBLISH_FIELD(TfrmLangTest, lblTitle)
  PUBLISH_FIELD(TfrmLangTest, lblMissing)
  PUBLISH_FIELD(TfrmLangTest, lblEmpty)
  PUBLISH_FIELD(TfrmLangTest, lblOwnFont)
  PUBLISH_FIELD(TfrmLangTest, lblParentFont)
  PUBLISH_FIELD(TfrmLangTest, lblAction)
  PUBLISH_FIELD(TfrmLangTest, lblActionOwn)
  PUBLISH_FIELD(TfrmLangTest, grpKept)
  PUBLISH_FIELD(TfrmLangTest, grpOpen)
  PUBLISH_FIELD(TfrmLangTest, lstItems)
  PUBLISH_FIELD(TfrmLangTest, cbbItems)
END_PUBLISHED

BEGIN_PUBLISHED(TfrmLangOther)
  PUBLISH_FIELD(TfrmLangOther, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmLangOther, LxLangManager1)
  PUBLISH_FIELD(TfrmLangOther, lblOther)
END_PUBLISHED

BEGIN_PUBLISHED(TfrmLangViews)
  PUBLISH_FIELD(TfrmLangViews, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmLangViews, LxLangManager1)
  PUBLISH_FIELD(TfrmLangViews, lvFiles)
  PUBLISH_FIELD(TfrmLangViews, tvFolders)
END_PUBLISHED

BEGIN_PUBLISHED(TfrmConfirm)
  PUBLISH_FIELD(TfrmConfirm, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmConfirm, LxLangManager1)
  PUBLISH_FIELD(TfrmConfirm, btnOk)
END_PUBLISHED

IMPLEMENT_CLASS(TfrmBadLanguage)

void WriteTextFile(const std::wstring& path, const std::vector<WideString>& lines, TTextEncoding encoding) {
  WideString text;
  // Every line ends in CR LF, the last one too. For example, {"a", "b"} becomes "a\r\nb\r\n".
  for (const WideString& line : lines) text += line + L"\r\n";
  std::string bytes;
  switch (encoding) {
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      const bool big = encoding == TTextEncoding::Utf16BE;
      // The UTF-16 byte-order mark is FE FF for big-endian and FF FE for little-endian.
      bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      for (const wchar_t c : text) {
        // Splits each 16-bit unit into its two bytes. For example, L'A' (0x0041) is written as 41
        // 00 in little-endian and 00 41 in big-endian.
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += big ? high : low;
        bytes += big ? low : high;
      }
      break;
    }
    // UTF-8 gets its own byte-order mark, EF BB BF, in front of the encoded text.
    case TTextEncoding::Utf8: bytes = "\xEF\xBB\xBF" + UTF8Encode(text); break;
    // ANSI text is written with no byte-order mark.
    case TTextEncoding::Ansi: bytes = WideStringToAnsi(text); break;
  }
  WriteFileBytes(path, bytes);
}

void WriteLangFile(const std::wstring& path, Cardinal id, const WideString& name, const std::vector<WideString>& entries,
                   TTextEncoding encoding, const WideString& font) {
  // The identifier is written in decimal, so 1033 gives "!LanguageID=1033". The font line is the
  // last of the five header lines.
  std::vector<WideString> lines{L"!LanguageID=" + std::to_wstring(id), L"!LanguageName=" + name,
                                L"!TranslationAuthor=Test team", L"!TranslationAuthorEmail=test@example.org",
                                L"!TranslationDefaultFont=" + font};
  // The entries follow the header in the order they were given.
  lines.insert(lines.end(), entries.begin(), entries.end());
  WriteTextFile(path, lines, encoding);
}

void UseLanguageFolder(TLxCustomLangFileStorage* storage, const TempDir& dir) {
  // Auto-detection is turned off before the path changes, so the new path does not replace the
  // languages the storage already holds.
  storage->SetAutoDetect(false);
  storage->SetLanguagePath(dir.Path());
}
