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
