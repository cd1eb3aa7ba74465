// Velquin's unit start-up and shut-down, in their fixed order.
#pragma once

void StartVelquinUnits();
// The forms go first, newest first; then the units in reverse order.
void StopVelquinUnits();

// The units above the class library, for a host that runs the class
// library itself (the tests).
void StartApplicationUnits();
void StopApplicationUnits();
