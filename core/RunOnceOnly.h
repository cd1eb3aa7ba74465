// Velquin runs once per user session: a second start wakes the first
// instance and ends. A named 4-byte mapping holds the first instance's
// application window.
#pragma once

#include <windows.h>

extern const char* const InstanceMappingName;
extern HANDLE InstanceMapping;
extern volatile HWND* InstanceView;

// Opens the mapping, or creates it with the cell 0.
void OpenInstanceMapping();
// Stores the own application window and answers false, or wakes the
// first instance and answers true.
bool AlreadyRunning(HWND applicationWindow);
void CloseInstanceMapping();
