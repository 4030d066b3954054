// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts in the user's language: the gettext catalogues built
// from po/, looked up beside the running program and in the build tree.
#pragma once

// The catalogue's name: tessarine.mo in <prefix>/share/locale/<language>/LC_MESSAGES.
extern const char* const catalogueName;

// Loads the catalogue of the language the environment asks for (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG), when there is one. Only the texts change: the
// C library's locale, and with it every number the programs write, is left
// as it is.
void loadTranslations();
