/*
 * Registers the language manager's classes for form reading, and at shut-down frees its managers,
 * locale list and constant texts, in that order.
 */
#include "LxStartup.h"

#include "LxConsts.h"
#include "LxLangManager.h"

void StartLanguageManager() {
  RegisterClasses({TLxHashLangFileStorage::StaticClass(), TLxLangManager::StaticClass(),
                   TLxLangTranslator::StaticClass()});
}

void StopLanguageManager() {
  FreeLanguageManagers();
  FreeGlobalLanguages();
  FreeLxConstTexts();
}
