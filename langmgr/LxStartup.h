// The language manager's unit start-up and shut-down. Its process-wide
// lists (managers, system locales) are made on first use, while the first
// form is read; the shut-down frees them after the forms are gone.
#pragma once

// Registers the trio every form carries for form reading.
void StartLanguageManager();
// Frees the managers still alive, then the locale list and the constant
// texts.
void StopLanguageManager();
