// AVIF. libavif sizes each image item by its ispe property, which sits in
// meta > iprp > ipco. The largest one bounds what the decoder holds: the
// colour image and its alpha share a size, and tiles and thumbnails are no
// larger than the image they belong to. A file without item properties but
// with a track (a sequence with no still image) is left to libavif's own
// size limit. Each coded image (a grid's tile) costs the decoder memory of
// its own, so they are counted too. The walk visits a bounded number of boxes, each inside its
// container.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

struct isoBox {
    byte type[4] = {};
    std::uint64_t data = 0; // where the contents start
    std::uint64_t end = 0;  // just past the box
};

class isoBoxWalk {
public:
    explicit isoBoxWalk(byteSource& file) : source(file) {}

    // The box at `at`, which must end by `limit`.
    std::string read(std::uint64_t at, std::uint64_t limit, isoBox& box)
    {
        if (++visited > maxBoxes)
            return "the file has more than " + number(maxBoxes) + " boxes";
        byte head[16];
        if (limit < at || limit - at < 8 || !readExact(source, at, head, 8))
            return "the file ends inside a box header";
        std::memcpy(box.type, head + 4, 4);
        std::uint64_t size = be32(head), headerSize = 8;
        if (size == 1) {
            if (limit - at < 16 || !readExact(source, at + 8, head + 8, 8))
                return "the file ends inside a box header";
            size = be64(head + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = limit - at; // runs to the end of its container
        }
        if (size < headerSize)
            return "a box is shorter than its header";
        if (size > limit - at)
            return "a box runs past the end of the file or of its container";
        box.data = at + headerSize;
        box.end = at + size;
        return {};
    }

    // The first child of `parent` (from `first` on) of that type.
    std::string child(const isoBox& parent, std::uint64_t first, const char* type, isoBox& found, bool& present)
    {
        present = false;
        for (std::uint64_t at = first; at < parent.end; at = found.end) {
            const std::string problem = read(at, parent.end, found);
            if (!problem.empty())
                return problem;
            if (isChunk(found.type, type)) {
                present = true;
                return {};
            }
        }
        return {};
    }

private:
    static constexpr std::uint64_t maxBoxes = 100000;
    byteSource& source;
    std::uint64_t visited = 0;
};

struct imageSize {
    std::uint64_t width = 0, height = 0;
    bool known = false;
    std::uint64_t codedImages = 0; // av01 items: the tiles of a grid, or the one image, and their alpha
};

// The av01 items in the item information (iinf) of a meta box: each is
// decoded by a decoder of its own.
std::string countCodedImages(byteSource& source, isoBoxWalk& walk, const isoBox& meta, imageSize& found)
{
    isoBox information;
    bool present = false;
    std::string problem = walk.child(meta, meta.data + 4, "iinf", information, present); // meta is a full box
    if (!problem.empty() || !present)
        return problem;
    byte version = 0;
    if (!readExact(source, information.data, &version, 1))
        return "the item information (iinf) is cut short";
    isoBox entry;
    for (std::uint64_t at = information.data + 4 + (version == 0 ? 2 : 4); at < information.end; at = entry.end) {
        problem = walk.read(at, information.end, entry);
        if (!problem.empty())
            return problem;
        byte fields[12]; // version, flags, item ID, protection index, type (version 2; a wider ID in 3)
        const std::uint64_t size = entry.end - entry.data;
        if (!isChunk(entry.type, "infe") || size < 4 || !readExact(source, entry.data, fields, 1))
            continue;
        const std::uint64_t typeAt = fields[0] == 2 ? 8 : fields[0] == 3 ? 10 : 0;
        if (typeAt == 0 || size < typeAt + 4 || !readExact(source, entry.data + typeAt, fields, 4))
            continue;
        if (isChunk(fields, "av01"))
            ++found.codedImages;
    }
    return {};
}

// The largest ispe in the item properties of a meta box.
std::string largestSpatialExtent(byteSource& source, isoBoxWalk& walk, const isoBox& meta, imageSize& largest)
{
    isoBox properties, container;
    bool present = false;
    std::string problem = walk.child(meta, meta.data + 4, "iprp", properties, present); // meta is a full box
    if (!problem.empty() || !present)
        return problem;
    problem = walk.child(properties, properties.data, "ipco", container, present);
    if (!problem.empty() || !present)
        return problem;
    isoBox property;
    for (std::uint64_t at = container.data; at < container.end; at = property.end) {
        problem = walk.read(at, container.end, property);
        if (!problem.empty())
            return problem;
        if (!isChunk(property.type, "ispe"))
            continue;
        byte fields[12];
        if (property.end - property.data < sizeof fields || !readExact(source, property.data, fields, sizeof fields))
            return "an image size (ispe) property is cut short";
        const std::uint64_t width = be32(fields + 4), height = be32(fields + 8);
        const std::string empty = emptySide(width, height);
        if (!empty.empty())
            return empty;
        if (!largest.known || saturatingProduct(width, height) > saturatingProduct(largest.width, largest.height))
            largest = {width, height, true};
    }
    return {};
}

} // namespace

headerVerdict checkAvif(byteSource& source, std::uint64_t maxPixels)
{
    isoBoxWalk walk(source);
    const std::uint64_t end = source.size();
    imageSize largest;
    bool track = false;
    isoBox box;
    for (std::uint64_t at = 0; at < end && !largest.known; at = box.end) {
        std::string problem = walk.read(at, end, box);
        if (problem.empty() && isChunk(box.type, "meta"))
            problem = largestSpatialExtent(source, walk, box, largest);
        if (problem.empty() && isChunk(box.type, "meta"))
            problem = countCodedImages(source, walk, box, largest);
        if (!problem.empty())
            return malformed(problem);
        track = track || isChunk(box.type, "moov");
    }
    if (largest.known) {
        headerVerdict verdict = singlePicture(largest.width, largest.height, maxPixels);
        const std::uint64_t allowed = maxAvifTiles(maxPixels, verdict.pixels);
        if (verdict.verdict == headerVerdict::kind::fine && largest.codedImages > allowed) {
            verdict.verdict = headerVerdict::kind::tooManyTiles;
            verdict.tiles = largest.codedImages;
            verdict.maxTiles = allowed;
            verdict.reason = "an AVIF of " + number(largest.codedImages) + " tiles, more than the " + number(allowed)
                + " its memory allows";
        }
        return verdict;
    }
    if (track)
        return {};
    return malformed("the file has no image size (ispe) property");
}

} // namespace headerChecks
