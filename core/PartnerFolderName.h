// The name of a partner's folder under "History\". A partner handle that
// can stand as a folder name is its own folder name, so existing history
// stays where it is. Any other handle ("live:alice", "..", "a/b", "CON",
// "x.") is written with "%" and two hexadecimal digits in place of each
// character that cannot stand there, of a first dot, and of every "%" in
// it; a handle that holds "%" and two hexadecimal digits is written so
// too, or its folder would read as another handle's. Needs no Windows
// header.
#pragma once

#include "System.h"

// The folder name of Partner; an empty partner stays empty (the history
// folder itself). Never ".", "..", a name with a path separator or a
// character that names cannot hold, a device name ("CON", "COM1.txt"),
// or a name ending in a dot or blank, which the system would trim.
WideString PartnerFolderName(const WideString& partner);

// The partner whose folder name this is; a name that the mapping does
// not make (a folder made by hand, a day file) is its own partner.
WideString PartnerOfFolderName(const WideString& folderName);
