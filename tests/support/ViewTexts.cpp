/*
 * Reads list-view cells, column headers and the whole node tree of a tree view by sending the
 * controls' wide get-text messages, each into a 256-character buffer, and joins the answers into
 * plain strings a test can compare.
 */
#include "ViewTexts.h"

#include <commctrl.h>

namespace {

std::wstring ItemText(HWND view, int item, int column) {
  wchar_t text[256] = {};
  LVITEMW record{};
  record.iSubItem = column;
  record.pszText = text;
  record.cchTextMax = ARRAYSIZE(text);
  // The buffer starts zeroed, so a query that writes nothing yields an empty string.
  SendMessageW(view, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&record));
  return text;
}

std::wstring Outline(HWND tree, HTREEITEM item) {
  std::wstring outline;
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[256] = {};
    TVITEMW record{};
    record.mask = TVIF_HANDLE | TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = ARRAYSIZE(text);
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));
    // Siblings are joined by commas and children follow their parent in parentheses, one recursion
    // per level: root A with children B and C, then sibling D, gives "A(B,C),D".
    outline += (outline.empty() ? L"" : L",") + std::wstring(text);
    if (HTREEITEM child = TreeView_GetChild(tree, item)) outline += L"(" + Outline(tree, child) + L")";
  }
  return outline;
}

}  // namespace

std::vector<std::wstring> ListViewRows(HWND view, int columns) {
  std::vector<std::wstring> rows;
  const auto count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring row = ItemText(view, i, 0);
    for (int column = 1; column < columns; ++column) row += L"|" + ItemText(view, i, column);
    rows.push_back(row);
  }
  return rows;
}

std::wstring ListViewColumnText(HWND view, int column) {
  wchar_t text[256] = {};
  LVCOLUMNW record{};
  record.mask = LVCF_TEXT;
  record.pszText = text;
  record.cchTextMax = ARRAYSIZE(text);
  SendMessageW(view, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
  return text;
}

std::wstring TreeViewOutline(HWND tree) { return Outline(tree, TreeView_GetRoot(tree)); }
