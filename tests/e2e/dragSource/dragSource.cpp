// SPDX-License-Identifier: GPL-3.0-or-later
// A second program for the whole-session test: a small window that drags the
// files named on its command line, as a file manager does, once the mouse is
// pressed on it and moved. It prints how the drag ended.
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>

namespace {

class dragSourceFrame : public wxFrame {
public:
    explicit dragSourceFrame(const wxArrayString& names)
        : wxFrame(nullptr, wxID_ANY, "tessarine drag source", wxPoint(1000, 100), wxSize(200, 150)), files(names)
    {
        area = new wxPanel(this);
        area->Bind(wxEVT_MOTION, &dragSourceFrame::moved, this);
    }

private:
    void moved(wxMouseEvent& event)
    {
        if (!event.LeftIsDown() || dragging)
            return;
        dragging = true;
        wxFileDataObject data;
        for (const wxString& file : files)
            data.AddFile(file);
        wxDropSource source(data, area);
        const wxDragResult result = source.DoDragDrop(wxDrag_CopyOnly);
        std::printf("drag ended: %s\n", result == wxDragCopy ? "copied" : "not taken");
        std::fflush(stdout);
        dragging = false;
    }

    wxArrayString files;
    wxPanel* area = nullptr;
    bool dragging = false;
};

class dragSourceApp : public wxApp {
public:
    bool OnInit() override
    {
        wxArrayString names;
        for (int i = 1; i < argc; ++i)
            names.Add(argv[i]);
        (new dragSourceFrame(names))->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(dragSourceApp);
