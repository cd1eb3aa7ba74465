// The texts a user sees in the system's list and tree views, read from
// their windows with the wide messages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Each row of a list view as its first Columns texts joined by "|".
std::vector<std::wstring> ListViewRows(HWND view, int columns);
std::wstring ListViewColumnText(HWND view, int column);
// The nodes of a tree view as "text(children),next sibling...".
std::wstring TreeViewOutline(HWND tree);
