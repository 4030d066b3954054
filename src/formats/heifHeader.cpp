// SPDX-License-Identifier: GPL-3.0-or-later
// AVIF and HEIC, both HEIF files. libavif and libheif size each image item
// by its ispe property, which sits in meta > iprp > ipco. The largest one
// bounds what the decoder holds: the colour image and its alpha share a size,
// and tiles and thumbnails are no larger than the image they belong to. The
// size told is the primary item's (pitm) as shown: its properties, in the
// order its associations (ipma) list them, size it (ispe) and may turn it a
// quarter (irot), as libheif reads them. (libheif writes a turned picture's
// ispe after its irot, holding the turned size.)
// A file without item properties but with a track (a sequence with no still
// image) is left to the library's own size limit. An AVIF's coded images (a
// grid's tiles) each cost libavif a decoder, so they are counted too. The
// walk visits a bounded
// number of boxes, each inside its container.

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
            std::string problem = read(at, parent.end, found);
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
};

// What the meta box says of the pictures in the file.
struct heifPictures {
    imageSize largest;           // the largest ispe of all
    imageSize primary;           // the primary item's size as shown
    std::uint64_t av1Images = 0; // av01 items: an AVIF grid's tiles, or its one image, and their alpha
};

// The av01 items in the item information (iinf) of a meta box: libavif
// decodes each with a decoder of its own.
std::string countAv1Images(byteSource& source, isoBoxWalk& walk, const isoBox& meta, heifPictures& pictures)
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
        byte fields[4]; // version; then, past the item ID and protection index, the type
        const std::uint64_t size = entry.end - entry.data;
        if (!isChunk(entry.type, "infe") || size < 4 || !readExact(source, entry.data, fields, 1))
            continue;
        const std::uint64_t typeAt = fields[0] == 2 ? 8 : fields[0] == 3 ? 10 : 0;
        if (typeAt == 0 || size < typeAt + 4 || !readExact(source, entry.data + typeAt, fields, 4))
            continue;
        if (isChunk(fields, "av01"))
            ++pictures.av1Images;
    }
    return {};
}

// Refused when an AVIF has more tiles than its memory holds (maxAvifTiles).
headerVerdict withinTileMemory(headerVerdict verdict, const heifPictures& pictures, std::uint64_t maxPixels)
{
    const std::uint64_t allowed = maxAvifTiles(maxPixels, verdict.pixels);
    if (verdict.verdict != headerVerdict::kind::fine || pictures.av1Images <= allowed)
        return verdict;
    verdict.verdict = headerVerdict::kind::tooManyTiles;
    verdict.tiles = pictures.av1Images;
    verdict.maxTiles = allowed;
    verdict.reason =
        "an AVIF of " + number(pictures.av1Images) + " tiles, more than the " + number(allowed) + " its memory allows";
    return verdict;
}

// A property of the primary item that sizes or turns it.
struct shapingProperty {
    std::uint32_t index = 0;
    imageSize size;           // of an ispe
    bool quarterTurn = false; // an irot of one or three quarters
};

// Properties are numbered from 1 in ipco; an association names at most 255 of
// them for one item, so what is kept of them is bounded.
struct itemProperties {
    std::vector<std::uint32_t> indices; // in the order the associations give
};

std::string primaryItemOf(byteSource& source, isoBoxWalk& walk, const isoBox& meta, std::uint32_t& item, bool& present)
{
    isoBox pitm;
    std::string problem = walk.child(meta, meta.data + 4, "pitm", pitm, present); // meta is a full box
    if (!problem.empty() || !present)
        return problem;
    byte fields[8];
    if (pitm.end - pitm.data < 6 || !readExact(source, pitm.data, fields, 6))
        return "the primary item (pitm) is cut short";
    if (fields[0] == 0) {
        item = be16(fields + 4);
        return {};
    }
    if (pitm.end - pitm.data < 8 || !readExact(source, pitm.data, fields, 8))
        return "the primary item (pitm) is cut short";
    item = be32(fields + 4);
    return {};
}

// The property numbers associated with `item` in an ipma box.
std::string associationsOf(byteSource& source, const isoBox& ipma, std::uint32_t item, itemProperties& found)
{
    byte head[8];
    if (ipma.end - ipma.data < 8 || !readExact(source, ipma.data, head, 8))
        return "the property associations (ipma) are cut short";
    const bool wideItems = head[0] >= 1, wideIndices = (head[3] & 1) != 0;
    std::uint64_t entries = be32(head + 4);
    std::uint64_t next = ipma.data + 8;
    for (; entries > 0; --entries) {
        byte entry[5];
        const std::size_t idSize = wideItems ? 4 : 2;
        if (ipma.end - next < idSize + 1 || !readExact(source, next, entry, idSize + 1))
            return "the property associations (ipma) are cut short";
        const std::uint32_t id = wideItems ? be32(entry) : be16(entry);
        const unsigned count = entry[idSize];
        next += idSize + 1;
        const std::size_t indexSize = wideIndices ? 2 : 1;
        if (ipma.end - next < std::uint64_t(count) * indexSize)
            return "the property associations (ipma) are cut short";
        if (id == item) {
            byte index[2];
            for (unsigned i = 0; i < count; ++i, next += indexSize) {
                if (!readExact(source, next, index, indexSize))
                    return "the property associations (ipma) are cut short";
                found.indices.push_back(wideIndices ? be16(index) & 0x7FFFu : index[0] & 0x7Fu);
            }
            return {};
        }
        next += std::uint64_t(count) * indexSize;
    }
    return {};
}

std::string readSpatialExtent(byteSource& source, const isoBox& property, imageSize& size)
{
    byte fields[12];
    if (property.end - property.data < sizeof fields || !readExact(source, property.data, fields, sizeof fields))
        return "an image size (ispe) property is cut short";
    size = {be32(fields + 4), be32(fields + 8), true};
    return emptySide(size.width, size.height);
}

// The primary item's size after its sizing and turning properties, taken
// in the order of its associations.
imageSize shownSize(const itemProperties& primary, const std::vector<shapingProperty>& shaping)
{
    imageSize size;
    for (const std::uint32_t index : primary.indices)
        for (const shapingProperty& property : shaping) {
            if (property.index != index)
                continue;
            if (property.size.known && !size.known)
                size = property.size;
            else if (property.quarterTurn)
                std::swap(size.width, size.height);
        }
    return size;
}

bool isPrimaryProperty(const itemProperties& primary, std::uint32_t index)
{
    return std::find(primary.indices.begin(), primary.indices.end(), index) != primary.indices.end();
}

// The ispe sizes in the item properties of a meta box, and the primary
// item's rotation and mirror.
std::string picturesOf(byteSource& source, isoBoxWalk& walk, const isoBox& meta, heifPictures& pictures)
{
    isoBox properties, container, ipma;
    bool present = false;
    std::uint32_t primaryItem = 0;
    bool hasPrimary = false;
    std::string problem = primaryItemOf(source, walk, meta, primaryItem, hasPrimary);
    if (!problem.empty())
        return problem;
    problem = walk.child(meta, meta.data + 4, "iprp", properties, present);
    if (!problem.empty() || !present)
        return problem;
    problem = walk.child(properties, properties.data, "ipco", container, present);
    if (!problem.empty() || !present)
        return problem;
    itemProperties primary;
    problem = walk.child(properties, properties.data, "ipma", ipma, present);
    if (problem.empty() && present && hasPrimary)
        problem = associationsOf(source, ipma, primaryItem, primary);
    if (!problem.empty())
        return problem;
    std::vector<shapingProperty> shaping; // at most one per association of the primary item
    isoBox property;
    std::uint32_t index = 0;
    for (std::uint64_t at = container.data; at < container.end; at = property.end) {
        problem = walk.read(at, container.end, property);
        if (!problem.empty())
            return problem;
        const bool ofPrimary = isPrimaryProperty(primary, ++index);
        if (isChunk(property.type, "ispe")) {
            imageSize size;
            problem = readSpatialExtent(source, property, size);
            if (!problem.empty())
                return problem;
            if (!pictures.largest.known || saturatingProduct(size.width, size.height) >
                                               saturatingProduct(pictures.largest.width, pictures.largest.height))
                pictures.largest = size;
            if (ofPrimary)
                shaping.push_back({index, size, false});
        } else if (ofPrimary && isChunk(property.type, "irot")) {
            byte setting = 0;
            if (property.end == property.data || !readExact(source, property.data, &setting, 1))
                return "a rotation property (irot) is cut short";
            shaping.push_back({index, {}, (setting & 1u) != 0});
        }
    }
    pictures.primary = shownSize(primary, shaping);
    return {};
}

// The size told is the primary item's as shown; the limit holds for it and
// for the largest picture of the file (a tile of a grid may be larger than
// the cropped picture it makes up).
headerVerdict sizedVerdict(const heifPictures& pictures, std::uint64_t maxPixels)
{
    const imageSize& primary = pictures.primary;
    const imageSize& largest = pictures.largest;
    if (!primary.known)
        return singlePicture(largest.width, largest.height, maxPixels);
    headerVerdict shown = singlePicture(primary.width, primary.height, maxPixels);
    const headerVerdict all = singlePicture(largest.width, largest.height, maxPixels);
    if (shown.verdict == headerVerdict::kind::fine && all.verdict != headerVerdict::kind::fine) {
        shown.verdict = all.verdict;
        shown.reason = all.reason;
    }
    shown.pixels = std::max(shown.pixels, all.pixels);
    return shown;
}

} // namespace

headerVerdict checkHeif(byteSource& source, std::uint64_t maxPixels)
{
    isoBoxWalk walk(source);
    const std::uint64_t end = source.size();
    heifPictures pictures;
    bool track = false;
    isoBox box;
    for (std::uint64_t at = 0; at < end && !pictures.largest.known; at = box.end) {
        std::string problem = walk.read(at, end, box);
        if (problem.empty() && isChunk(box.type, "meta"))
            problem = picturesOf(source, walk, box, pictures);
        if (problem.empty() && isChunk(box.type, "meta"))
            problem = countAv1Images(source, walk, box, pictures);
        if (!problem.empty())
            return malformed(problem);
        track = track || isChunk(box.type, "moov");
    }
    if (pictures.largest.known)
        return withinTileMemory(sizedVerdict(pictures, maxPixels), pictures, maxPixels);
    if (track)
        return {};
    return malformed("the file has no image size (ispe) property");
}

} // namespace headerChecks
