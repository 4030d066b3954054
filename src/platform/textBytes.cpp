#include "platform/textBytes.h"

#include <wx/strconv.h>

namespace {

wxMBConv& byteExactConversion()
{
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
    const std::string bytes = fileNameBytes(name);
    const wxString utf8 = textOfUtf8(bytes); // empty when the bytes are not UTF-8
    if (!utf8.empty() || bytes.empty())
        return utf8;
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}
