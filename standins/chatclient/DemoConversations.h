// The chat client as a person trying Velquin out meets it: two dialogs and
// a group chat, each window showing its chat, laid side by side on the
// screen. For a simulator of this process (its windows are moved here).
#pragma once

#include "ChatClientControl.h"

// Version: the client's version text; a first digit of 3 or lower shows
// the older window layout, otherwise the newer one with the first
// conversation docked in the main window.
void ShowDemoConversations(ChatClientControl& control, const std::wstring& version);

// The version that the program's first argument gives, else a newer one.
std::wstring DemoVersionArgument();
// Registers the automation library beside this program as the client's.
LONG RegisterServerBesideProgram();
