// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textBytes.h"

#include "core/text/utf8Text.h"

#include <wx/strconv.h>

namespace {

wxMBConv& byteExactConversion()
{
    // One static converter lives for the whole program, so the global pointer set below never
    // dangles; bytes that are not UTF-8 map to private-use characters and back.
    static wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

} // namespace

void useByteExactFileNames()
{
    wxConvFileName = &byteExactConversion();
}

std::string fileNameBytes(const wxString& name)
{
    const wxScopedCharBuffer bytes = name.mb_str(byteExactConversion());
    return std::string(bytes.data(), bytes.length());
}

wxString argumentText(const char* bytes)
{
    return wxString(bytes, byteExactConversion());
}

wxString readableName(const wxString& name)
{
    return readableBytes(fileNameBytes(name));
}

wxString readableBytes(const std::string& bytes)
{
    // Invalid UTF-8 is read as Latin-1, where every byte is a character, so no byte is lost before
    // escaping.
    const std::string utf8 = isValidUtf8(bytes) ? bytes : latin1ToUtf8(bytes);
    return textOfUtf8(escapeControlCharacters(utf8));
}
