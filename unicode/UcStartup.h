// The Unicode control library's unit start-up and shut-down, in order:
// platform flags, control helpers and atoms, actions, the Unicode
// application object with its message hook.
#pragma once

void StartUnicodeLibrary();
void StopUnicodeLibrary();
