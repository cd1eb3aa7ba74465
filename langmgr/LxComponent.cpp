/*
 * Publishes the fixed About text as never stored, and gives the authors' credit as UTF-16.
 */
#include "LxComponent.h"

#include "LxConsts.h"
#include "SysUtils.h"

BEGIN_PUBLISHED(TLxComponent)
  PUBLISH_STORED(About, &TLxComponent::About, &TLxComponent::SetAbout, NotStored)
END_PUBLISHED

WideString LxAuthorCredit() { return AnsiStringToWide(LxConstText(TLxConstText::AuthorCredit)); }
