// The registry INI class: a registry key read like an INI file, its
// subkeys being the sections and their values the keys. Read-only: only
// reading is needed.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "System.h"

class TRegIniFile : public TObject {
  DECLARE_CLASS(TRegIniFile, TObject)
 public:
  // Opens the key FileName below RootKey for reading (a leading "\" is
  // the root's); a key that cannot be opened reads as empty.
  virtual void Create(HKEY rootKey, const WideString& fileName);
  void Destroy() override;

  bool KeyOpened() const { return key_ != nullptr; }
  // The text value Ident (empty: the default value) of the subkey
  // Section; Default when either is missing or the value is no text.
  WideString ReadString(const WideString& section, const WideString& ident, const WideString& defaultValue) const;

 private:
  struct TKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
  };
  using TKeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, TKeyCloser>;
  static TKeyHandle OpenForReading(HKEY parent, const WideString& name);

  TKeyHandle key_;
};
