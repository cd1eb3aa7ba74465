#include "LxComponent.h"

BEGIN_PUBLISHED(TLxComponent)
  PUBLISH_STORED(About, &TLxComponent::About, &TLxComponent::SetAbout, NotStored)
END_PUBLISHED
