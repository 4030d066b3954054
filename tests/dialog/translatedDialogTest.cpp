// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog with a catalogue loaded: its texts change, what they select
// does not.
#include "app/translations.h"
#include "dialogFixture.h"

#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/translation.h>

namespace translatedDialog {

// Loads the German catalogue before each test, so the dialog builds its labels translated while
// its ids and values stay as in English.
class translatedDialogTest : public dialogTest {
protected:
    void SetUp() override
    {
        dialogTest::SetUp();
        // Catalogues are searched under this prefix, and AddCatalog below fails if the German one
        // is not found there.
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(TESSARINE_LOCALE_FOLDER);
        auto* translations = new wxTranslations;
        // wxTranslations::Set takes ownership of the object. TearDown's Set(nullptr) deletes it
        // and restores untranslated texts for later tests.
        wxTranslations::Set(translations);
        translations->SetLanguage("de");
        ASSERT_TRUE(translations->AddCatalog(catalogueName)) << "no German catalogue in " TESSARINE_LOCALE_FOLDER;
    }
    void TearDown() override
    {
        dialogTest::TearDown();
        wxTranslations::Set(nullptr);
    }
};

TEST_F(translatedDialogTest, everyFilterEntryStillSelectsItsCutoff)
{
    // Each entry gives a combo index, its expected German label, a slider value and the cutoffs
    // that value must set.
    const struct {
        int entry;
        const char* shown;
        int value;
        cutoffSet after;
    } entries[] = {
        {0, "Untere Intensitätsgrenze", 40, {40, 100, 256}},
        {1, "Mittlere Intensität", 150, {0, 150, 256}},
        {2, "Obere Intensitätsgrenze", 200, {0, 100, 200}},
    };
    openDialog();
    wxComboBox* filter = control<wxComboBox>(1042);
    wxSlider* slider = control<wxSlider>(1014);
    EXPECT_EQ(filter->GetValue().utf8_string(), "Mittlere Intensität");
    wxImage picture(8, 8);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.shown);
        loadPicture(picture); // the cutoffs back at 0, 100, 256
        EXPECT_EQ(filter->GetString(unsigned(e.entry)).utf8_string(), e.shown);
        // A user's pick: GTK raises one text event for it (realInputTest).
        filter->SetSelection(e.entry);
        // The text event carries the combo's current, translated value. The dialog must therefore
        // map that label back to its cutoff.
        wxCommandEvent picked(wxEVT_TEXT, 1042);
        picked.SetEventObject(filter);
        picked.SetString(filter->GetValue());
        filter->GetEventHandler()->ProcessEvent(picked);
        slider->SetValue(e.value);
        // Lets pending idle handling run, so the slider value has reached the cutoffs before they
        // are read.
        idle();
        const cutoffSet now = dialog->cutoffs();
        EXPECT_EQ(now.lower, e.after.lower);
        EXPECT_EQ(now.median, e.after.median);
        EXPECT_EQ(now.upper, e.after.upper);
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace translatedDialog
