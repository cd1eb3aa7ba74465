// The exception classes of the Unicode control library.
#pragma once

#include "SysUtils.h"

// Errors that input can cause ("Invalid UTF7", "Unable to create directory").
DECLARE_EXCEPTION(EUcGeneralError, Exception)
// Conditions that mean a fault of the library itself.
DECLARE_EXCEPTION(EUcInternalError, Exception)
