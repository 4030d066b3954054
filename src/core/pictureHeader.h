// TEMPORARY STUB
#pragma once
#include <cstdint>
#include <string>
enum class pictureFormat { png, jpeg, gif, bmp, ico, cur, ani, pnm, pcx, tiff, tga, iff, xpm, other };
class byteSource {
public:
    virtual ~byteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) = 0;
};
// verdict starts as unknownSize, so a default-built headerVerdict never reads as fine and carries
// zero width, height and pixel count.
struct headerVerdict {
    enum class kind { fine, tooLarge, malformed, unknownSize };
    kind verdict = kind::unknownSize;
    std::uint64_t width = 0, height = 0;
    std::uint64_t pixels = 0;
    std::string reason;
};
// Reads no bytes: whatever its arguments, it returns the default verdict, unknownSize with zero
// sizes and an empty reason.
inline headerVerdict checkPictureHeader(pictureFormat, byteSource&, std::uint64_t) { return {}; }
