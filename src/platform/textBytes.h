// SPDX-License-Identifier: GPL-3.0-or-later
// Toolkit strings and the UTF-8 bytes the core works with.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

inline std::string utf8Of(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

inline wxString textOfUtf8(std::string_view utf8)
{
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// File names are bytes. From this call on, the toolkit converts names with
// UTF-8 and maps every byte that is not UTF-8 to a private character and back,
// so a name in any encoding opens exactly that file, whatever the locale.
void useByteExactFileNames();

// The name's bytes as the operating system sees them.
std::string fileNameBytes(const wxString& name);

// A command-line argument's bytes as text, by the same rule as file names.
wxString argumentText(const char* bytes);

// A file name fit to show, on a terminal too: its bytes read as UTF-8, or as
// Latin-1 when they are not UTF-8, and its control characters shown as
// `cat -v` shows them ("^[" for ESC), never sent as they are.
wxString readableName(const wxString& name);

// The same for a name the system gave as bytes.
wxString readableBytes(const std::string& bytes);
