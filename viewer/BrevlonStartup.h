// Brevlon's unit start-up and shut-down, in their fixed order.
#pragma once

void StartBrevlonUnits();
// The forms go first, newest first; then the units in reverse order.
void StopBrevlonUnits();
