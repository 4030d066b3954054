// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and loading the message catalogues for the toolkit's lookup.
#include "app/translations.h"

#include "app/fileAccess.h"
#include "platform/programFolder.h"

#include <wx/translation.h>

const char* const catalogueName = "tessarine";

void loadTranslations()
{
    // ../share/locale from the program's folder: where the package installs
    // the catalogues, and where the build puts them beside its programs.
    const std::string folder = runningProgramFolder();
    if (!folder.empty())
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder + "/../share/locale"));
    wxTranslations* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->AddStdCatalog();
    translations->AddCatalog(catalogueName);
}
