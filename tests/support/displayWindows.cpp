// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Returning 0 drops an error reply, such as one for a window that vanished between being listed
// and being read, instead of letting Xlib's default handler end the process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool belongsTo(Display* display, Window window, Atom pidAtom, pid_t process)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for at most one CARDINAL item of the property without deleting it; a window without the
    // property, or with another type or size, fails the checks below and counts as not owned.
    const bool read = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                         &after, &data) == Success;
    // Xlib hands format-32 data back as an array of long, so the single item is read as unsigned
    // long, whatever the platform's long width.
    const bool owned =
        read && data && format == 32 && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == process;
    if (data)
        XFree(data);
    return owned;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::string titleOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name)
        text = name;
    if (name)
        XFree(name);
    return text;
}

// The arguments every level of the search shares; titleStart and found are references, so matches
// land in the caller's vector and both must outlive the search.
struct windowQuery {
    Display* display;
    Atom pidAtom;
    pid_t process;
    const std::string& titleStart;
    std::vector<unsigned long>& found;
};

// Top-level windows are the root's children, or a window manager's frames'.
void collect(const windowQuery& query, Window parent, int depth)
{
    Window root = 0, itsParent = 0, *children = nullptr;
    unsigned count = 0;
    // A window gone before it is queried fails here; children then stays null and nothing is
    // freed.
    if (!XQueryTree(query.display, parent, &root, &itsParent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const Window window = children[i];
        // rfind at position 0 is a prefix test, so an empty titleStart matches every title, an
        // empty one too; a matching window is not searched further.
        if (belongsTo(query.display, window, query.pidAtom, query.process) && isViewable(query.display, window) &&
            titleOf(query.display, window).rfind(query.titleStart, 0) == 0)
            query.found.push_back(window);
        else if (depth < 2)
            collect(query, window, depth + 1);
    }
    if (children)
        XFree(children);
}

} // namespace

std::vector<unsigned long> windowsOfProcess(pid_t process, const std::string& titleStart)
{
    std::vector<unsigned long> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    // The handler is the process's, shared with the toolkit's connection: set
    // only while this connection is in use, and every request answered
    // before it goes back.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    // Passing True yields None when no client has ever made the atom, in which case no window can
    // carry it and the search is skipped.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom != None)
        collect(windowQuery{display, pidAtom, process, titleStart, found}, DefaultRootWindow(display), 0);
    // Waits for the replies to every request the search sent, so that their errors reach
    // ignoreErrors and not the handler put back next.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}
