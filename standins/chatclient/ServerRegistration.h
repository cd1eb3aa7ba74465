// Registration of the automation DLL as the in-process server of the
// chat client's automation object, under HKLM\Software\Classes (Wine
// reads no per-user classes).
#pragma once

#include <windows.h>

#include <string>

// The DLL's file name beside the programs.
inline constexpr wchar_t kAutomationDllName[] = L"ChatClientAutomation.dll";

// The Win32 error of the first registry write that failed, or 0.
LONG RegisterChatClientServer(const std::wstring& dllPath);
LONG UnregisterChatClientServer();
