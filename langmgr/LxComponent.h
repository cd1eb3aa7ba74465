// The base of the language manager's components.
#pragma once

#include "Classes.h"

// Texts for a design tool; nothing in the programs shows them.
struct TLxComponentInfo {
  WideString Name;
  WideString Author;
  WideString Comment;
  WideString Email;
};

class TLxComponent : public TComponent {
  DECLARE_CLASS(TLxComponent, TComponent)
 public:
  const AnsiString& About() const { return about_; }
  // The credit is fixed: writing it has no effect.
  void SetAbout(const AnsiString&) {}
  virtual TLxComponentInfo GetComponentInfo() const = 0;

 private:
  AnsiString about_ = "LxKit";
};

// The authors' credit from the table of constant texts.
WideString LxAuthorCredit();
inline const WideString kLxAuthorEmail = WIDE("velquin-team@example.org");
