// SPDX-License-Identifier: GPL-3.0-or-later
// What the Open Image tests share: the dialog with a picture opened through
// the real button, its whole state as one comparable text, and files dropped
// onto it, which take the same way.
#pragma once

#include "dialogFixture.h"

#include "core/rule/intensity.h"
#include "platform/textBytes.h"

#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/quantize.h>
#include <wx/slider.h>
#include <wx/statbmp.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class openImageTest : public dialogTest {
protected:
    static constexpr const char* lowerText = "Lower Intensity Cutoff";
    static constexpr const char* medianText = "Median Intensity";
    static constexpr const char* upperText = "Upper Intensity Cutoff";

    // A picture with detail everywhere, so that a cut file misses real data.
    static wxImage pattern(int width, int height)
    {
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.SetRGB(x, y, x & 255, y & 255, (x * y) & 255);
        return image;
    }

    // The bytes' hash, to compare pictures in one line of text.
    static std::uint64_t fingerprint(const unsigned char* bytes, std::size_t size)
    {
        std::uint64_t hash = 1469598103934665603ull;
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        return hash;
    }

    wxImage thumbnail() const { return control<wxStaticBitmap>(1012)->GetBitmap().ConvertToImage(); }
    wxSlider* slider() const { return control<wxSlider>(1014); }

    // Chooses a filter entry as the user does.
    void chooseFilter(const char* entry)
    {
        wxComboBox* filter = control<wxComboBox>(1042);
        ASSERT_TRUE(filter->SetStringSelection(entry));
        wxCommandEvent changed(wxEVT_TEXT, 1042);
        changed.SetEventObject(filter);
        changed.SetString(entry);
        filter->GetEventHandler()->ProcessEvent(changed);
    }

    // Moves the slider to `value` for the named cutoff and lets the idle pass
    // take it.
    void setCutoff(const char* entry, int value)
    {
        chooseFilter(entry);
        slider()->SetValue(value);
        idle();
    }

    // Cutoffs and sizes the user set after a load.
    void changeEverything()
    {
        setCutoff(lowerText, 20);
        setCutoff(upperText, 200);
        setCutoff(medianText, 150);
        field(1056)->SetValue("33");
        field(1059)->SetValue("12.5");
        const cutoffSet now = dialog->cutoffs();
        ASSERT_EQ(now.lower, 20);
        ASSERT_EQ(now.median, 150);
        ASSERT_EQ(now.upper, 200);
    }

    // Everything a load may change, as one comparable text.
    std::string state() const
    {
        std::ostringstream out;
        const wxImage& picture = dialog->picture();
        if (picture.IsOk())
            out << "picture " << picture.GetWidth() << "x" << picture.GetHeight() << " #"
                << fingerprint(picture.GetData(), std::size_t(picture.GetWidth()) * picture.GetHeight() * 3) << "\n";
        else
            out << "no picture\n";
        const wxImage thumb = thumbnail();
        out << "thumbnail " << thumb.GetWidth() << "x" << thumb.GetHeight() << " #"
            << fingerprint(thumb.GetData(), std::size_t(thumb.GetWidth()) * thumb.GetHeight() * 3) << "\n";
        const cutoffSet c = dialog->cutoffs();
        out << "cutoffs " << c.lower << " " << c.median << " " << c.upper << ", slider " << slider()->GetValue()
            << ", guard " << dialog->sizeGuard() << "\n";
        for (int id : {1056, 1057, 1058, 1059, 1044})
            out << "field " << id << " '" << text(id) << "'\n";
        return out.str();
    }

    std::string writePicture(const wxImage& image, const std::string& name, wxBitmapType type)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), type)) << name;
        return path;
    }

    void cancelOpenImage(const std::string& path)
    {
        wxTEST_DIALOG(click(1010), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path), wxID_CANCEL));
    }
};

class dropTest : public openImageTest {
protected:
    // Drops `paths` through the dialog's own drop target, as GTK hands over a
    // drop, and lets the deferred handling run.
    void drop(const std::vector<std::string>& paths)
    {
        auto* target = dynamic_cast<wxFileDropTarget*>(dialog->GetDropTarget());
        ASSERT_NE(target, nullptr) << "the dialog takes no dropped files";
        wxArrayString files;
        for (const std::string& path : paths)
            files.Add(argumentText(path.c_str()));
        EXPECT_TRUE(target->OnDropFiles(10, 10, files));
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(waitForLoad());
        idle();
    }
    std::string ramps() const { return text(1041) + " | " + text(1040); }
};
