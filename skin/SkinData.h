// The skin component: a form carries it to have the application skinned.
// It holds the skin package (the form's binary property "SkinStream", or
// a skin file), the skin parsed from it, the switches that decide which
// windows and controls are skinned, and the events through which the
// application can veto or replace skinning.
#pragma once

#include <memory>
#include <vector>

#include "DataSkinObject.h"
#include "ImgList.h"

class TQuickIni;
class TSkinReader;
class TControl;

DECLARE_ENUM(TSkinControlType, xcMainMenu, xcPopupMenu, xcMenuItem, xcToolbar, xcControlbar, xcCombo, xcCheckBox,
             xcRadioButton, xcProgress, xcScrollbar, xcEdit, xcButton, xcBitBtn, xcSpeedButton, xcSpin, xcPanel,
             xcGroupBox, xcStatusBar, xcTab, xcTrackBar, xcSystemMenu, xcFastReport)
using TSkinControlTypes = TSet<TSkinControlType>;
DECLARE_ENUM(TSkinOption, xoMDIScrollbar, xoMenuMerge, xoTransparent, xoPreview, xoParentBackGround, xoNoFocusRect,
             xoToolbarBK, xoToolbarButton, xoMDIChildBorder, xoMenuBG, xoFormScrollbar)
using TSkinOptions = TSet<TSkinOption>;
// sfMainform skins the whole application, sfOnlyThisForm its owner form,
// sfDialog message forms and system dialogs.
DECLARE_ENUM(TSkinFormType, sfMainform, sfOnlyThisForm, sfDialog, sfDLL)

class TSkinData;
using TOnFormSkin = TEvent<TObject*, const AnsiString&, bool&>;
using TOnSkinControl = TEvent<TComponent*, TSkinData*, TControl*, TControl*, const AnsiString&, TComponent*&>;
using TOnSkinForm = TEvent<TObject*, HWND, const AnsiString&>;

class TSkinData : public TComponent {
  DECLARE_CLASS(TSkinData, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void DefineProperties(TFiler& filer) override;
  void Loaded() override;

  // Filled by the skin manager's unit: makes the one manager on first
  // use, registers the component with it and switches skinning on for it.
  static void (*StartManager)(TSkinData& data);

  // ---- published properties ----
  bool Active() const { return active_; }
  void SetActive(bool value);
  int DisableTag = 99;  // a control with this Tag is not skinned
  TSkinControlTypes SkinControls = kDefaultSkinControls;
  TSkinOptions Options{xoPreview, xoToolbarBK};
  // Control class name = kind rows; the setter copies the lines.
  TStrings* Skin3rd() const { return skin3rd_; }
  void SetSkin3rd(TStrings* rows) { skin3rd_->Assign(rows); }
  const AnsiString& SkinFile() const { return skinFile_; }
  void SetSkinFile(const AnsiString& fileName);
  AnsiString SkinStore() const;
  void SetSkinStore(const AnsiString&) {}
  TSkinFormType SkinFormtype = sfMainform;
  AnsiString Version() const { return "4.6.02.09"; }
  void SetVersion(const AnsiString&) {}
  bool MenuUpdate = true;
  bool MenuMerge = false;
  TOnFormSkin OnFormSkin;
  TNotifyEvent OnSkinChanged;
  TOnSkinControl OnSkinControl;
  TOnSkinForm OnBeforeSkinForm;
  TOnSkinForm OnAfterSkinForm;

  // ---- loading ----
  // Unpacks and parses StoredPackage; false when it is not a package of
  // a known version or cannot be read (the user is told so).
  bool LoadSkin();
  // After a new skin was loaded at run time: the skinned windows take it.
  void RefreshSkin();
  void ReadSkinStream(TStream& stream);
  void WriteSkinStream(TStream& stream);
  // The package member named by the file-name part of FileName into the
  // bitmap, or an empty bitmap (also for an extension other than ".bmp").
  void LoadMemberBitmap(TBitmap* bitmap, const AnsiString& fileName);
  bool NoSkin() const { return noSkin_; }
  // Grows with every skin parsed: what was drawn from an earlier one is stale.
  unsigned Generation() const { return generation_; }
  TMemoryStream* StoredPackage() const { return storedPackage_.get(); }

  // The veto asked before a window is skinned: OnFormSkin when assigned,
  // else month calendars and (with xcFastReport) "Tfr" classes are refused.
  void AskFormSkin(HWND window, const AnsiString& className, bool& doSkin);
  HWND AskedWindow() const { return askedWindow_; }
  void DoSkinChanged();
  // The application's small icon on magenta, for the caption.
  void CaptureAppIcon();

  // ---- the parsed skin ----
  std::unique_ptr<TDataSkinBorder> SkinBorderLeft, SkinBorderRight, SkinBorderTop, SkinBorderBottom;
  std::vector<std::unique_ptr<TDataSkinSysButton>> SkinCaptionButtons;
  std::unique_ptr<TDataSkinButton> SkinButtons;
  std::unique_ptr<TDataSkinTitle> SkinTitle;
  std::unique_ptr<TDataSkinBorder> SkinProgress;
  std::unique_ptr<TDataSkinObject> SkinProgressChunk, SkinMenuBar, SkinGroupBoxEdge;
  std::unique_ptr<TDataSkinBoxLabel> SkinGroupBox;
  std::unique_ptr<TDataSkinBorder> SkinTabs;
  std::unique_ptr<TDataSkinObject> SkinStatusBarEdges, SkinTabPane, SkinToolBars;
  std::unique_ptr<TDataSkinBorder> SkinComboButton;
  std::unique_ptr<TDataSkinObject> SkinSunkEdge, SkinExtraImages, SkinHeaderbar, SkinMenuItem, SkinMenuBackground;
  std::unique_ptr<TDataSkinObject> SkinScrollbar, SkinHorzScroll, SkinVertScroll, SkinHorzScrollThumb,
      SkinVertScrollThumb;
  std::unique_ptr<TDataSkinObject> SkinTrackThumbHorz, SkinTrackThumbVert, SkinTrackThumbLeft, SkinTrackThumbRight,
      SkinTrackThumbUp, SkinTrackThumbDown;
  std::unique_ptr<TDataSkinBorder> SkinUpDownHorz, SkinUpDownVert;
  std::unique_ptr<TDataSkinObject> SkinTrack, SkinTrackVert, SkinComboArrow, SkinToolbarGradient;

  TColor ColorWindowText = clWindowText;
  TColor ColorButtonFace = clBtnFace;
  TColor ColorScrollbar = clScrollBar;
  TColor ColorHilightText = clHighlightText;
  TColor ColorHilight = clHighlight;
  TColor ColorMenubar = clBtnFace;
  TColor ColorMenu = clMenu;
  TColor ColorMenuText = clMenuText;
  TColor ColorButtonText = clBtnText;
  TColor ColorButtonHilight = clBtnHighlight;
  TColor ColorButtonLight = clBtnHighlight;
  TColor ColorButtonShadow = clBtnShadow;
  TColor ColorButtonDkShadow = cl3DDkShadow;
  TColor ColorMenuBarText = clMenuText;
  TColor ColorTitleTextActive = clCaptionText;
  TColor ColorTitleTextNoActive = clInactiveCaptionText;
  TColor FormColor = clBtnFace;
  TGdiHandle<HBRUSH> ButtonFaceBrush;

  // Four 16 x 16 menu glyphs: restore, maximize, minimize, close.
  TCustomImageList* MenuImages() const { return menuImages_.get(); }
  TBitmap* AppIcon() const { return appIcon_.get(); }

  static constexpr TSkinControlTypes kDefaultSkinControls =
      TSkinControlTypes::FromBits(0x3FFFFF) - TSkinControlTypes{xcMenuItem, xcFastReport};

 private:
  bool ReadSkin();
  void FillDefaultSkin3rd();

  // The parse of the description, in SkinDataParse.cpp.
  void ParseSkinDescription();
  void ReadBorders();
  void ReadColours();
  void ReadCaptionButtons();
  void ReadMdiControls();
  void ReadButtons();
  void ReadTitle();
  void ReadMenuBar();
  template <class E> std::unique_ptr<E> ReadElementAs(const AnsiString& section, const AnsiString& imageKey);
  std::unique_ptr<TDataSkinObject> ReadElement(const AnsiString& section);
  std::unique_ptr<TDataSkinBorder> ReadBorderElement(const AnsiString& section, const AnsiString& secondKey);
  std::unique_ptr<TDataSkinBorder> ReadProgressElement();
  std::unique_ptr<TDataSkinBoxLabel> ReadBoxLabelElement(const AnsiString& section);
  std::unique_ptr<TDataSkinObject> LoadResourceElement(const AnsiString& name);
  void FixFrameCounts();
  void BuildComboImages();
  void BuildComboArrow();
  void BuildToolbarGradient();
  TColor SampleFormColor() const;
  TColor ReadColour(const AnsiString& section, const AnsiString& key, TColor defaultColour) const;
  void ReadRgbKeys(const AnsiString& section, const AnsiString& name, TColor& colour) const;

  bool active_ = false;
  bool noSkin_ = true;
  unsigned generation_ = 0;
  AnsiString skinFile_;
  TStrings* skin3rd_ = nullptr;
  TOwn<TMemoryStream> storedPackage_;
  TOwn<TCustomImageList> menuImages_;
  TOwn<TBitmap> appIcon_;
  HWND askedWindow_ = nullptr;
  // Only while a skin loads.
  const TSkinReader* reader_ = nullptr;
  TMemoryStream* scratch_ = nullptr;
  const TQuickIni* ini_ = nullptr;
};

// Registers the component for form reading.
void InitializeSkinData();
