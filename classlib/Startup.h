// The class library's unit start-up and shut-down, in their fixed order:
// run-time and classes, graphics, controls, forms with the application
// object and its window, then the control units.
#pragma once

void StartClassLibrary();
void StopClassLibrary();
