// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder socket pinned end to end: the decoder's greeting; what the
// loader sends (the request and the picture's open file) arrives at the
// decoder as sent, and the decoder's reply (its fields, its reason and the
// memfd beside it) arrives at the loader, for a whole picture and for a grid.
// Both ends run here over a socket pair, as the programs use it.
#include "platform/descriptorIo.h"
#include "protocol/decoderFraming.h"
#include "protocol/decoderProtocol.h"
#include "protocol/descriptorPassing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using decoderFraming::received;

// Both ends close on destruction; if socketpair fails, they stay -1 and are skipped. The pair is a
// stream, so the framing must mark where each message ends.
struct socketPair {
    socketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~socketPair()
    {
        for (int end : ends)
            if (end >= 0)
                close(end);
    }
    int loader() const { return ends[0]; }
    int decoder() const { return ends[1]; }

private:
    int ends[2] = {-1, -1};
};

// The deadline is five seconds ahead, long enough that only a real hang makes a receive give up.
decoderFraming::steadyClock::time_point soon() { return decoderFraming::steadyClock::now() + std::chrono::seconds(5); }

// Returns -1 if the memfd cannot be made or filled. After the write, the file offset sits at the
// end, which is why contentsOf reads from offset 0.
int memfdHolding(const std::string& bytes)
{
    const int fd = memfd_create("framing-test", MFD_CLOEXEC);
    if (fd >= 0 && !writeAll(fd, bytes.data(), bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// A short read gives an empty string, so the comparison fails instead of matching zero bytes that
// were never read.
std::string contentsOf(int fd, std::size_t size)
{
    std::string bytes(size, '\0');
    return readAllAt(fd, bytes.data(), size, 0) ? bytes : std::string();
}

// A request as the loader fills it in, with a picture's open file, and what
// the decoder reads of it.
struct requestTrip {
    decoderProtocol::request arrived{};
    ownedDescriptor picture;
    bool read = false;
};

const std::string pictureBytes = "a picture's bytes";

// The pair and the sender's memfd close when this returns. The file that arrives is held by
// trip.picture, so the caller can still read the picture's bytes from it.
void sendThrough(decoderProtocol::request asked, requestTrip& trip)
{
    socketPair ends;
    const ownedDescriptor picture(memfdHolding(pictureBytes));
    EXPECT_TRUE(decoderFraming::sendRequest(ends.loader(), asked, picture.get()));
    trip.read = decoderFraming::receiveRequest(ends.decoder(), trip.arrived, *trip.picture.address());
}

TEST(decoderFraming, aWholePictureRequestArrivesAsSent)
{
    decoderProtocol::request asked{};
    // This limit is 16384 × 16384 pixels, a value large enough that a field cut to fewer bits
    // would show.
    asked.maxPixels = 268435456;
    asked.kind = decoderProtocol::requestKind::picture;
    requestTrip trip;
    sendThrough(asked, trip);
    ASSERT_TRUE(trip.read);
    EXPECT_EQ(contentsOf(trip.picture.get(), pictureBytes.size()), pictureBytes) << "the file comes along";
    EXPECT_EQ(trip.arrived.magic, decoderProtocol::magic);
    EXPECT_EQ(trip.arrived.pathBytes, 0u) << "no path crosses";
    EXPECT_EQ(trip.arrived.maxPixels, 268435456u);
    EXPECT_EQ(trip.arrived.kind, decoderProtocol::requestKind::picture);
    // A whole-picture request carries no grid, so decoding the grid from what arrived must ask for
    // none.
    EXPECT_FALSE(decoderProtocol::asksForGrid(decoderProtocol::gridRequestOf(trip.arrived)));
}

// Covers the grid forms: a fixed grid, a fixed width with 0 rows left to the picture, and sizes
// taken from the picture with and without a terminal area.
TEST(decoderFraming, gridRequestsArriveAsAsked)
{
    sizeRequest onTerminal;
    onTerminal.height = 20;
    onTerminal.terminal = terminalArea{132, 43};
    sizeRequest wideOnly;
    wideOnly.width = 100;
    const struct {
        const char* name;
        gridRequest wanted;
    } cases[] = {
        {"fixed grid", gridRequest(120, 45)},
        {"fixed width, rows from the picture", gridRequest(37, 0)},
        {"sized from the picture on a terminal", gridRequest(onTerminal)},
        {"sized from the picture, width only", gridRequest(wideOnly)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        decoderProtocol::request asked{};
        asked.maxPixels = 1000;
        decoderProtocol::putGrid(asked, c.wanted);
        requestTrip trip;
        sendThrough(asked, trip);
        ASSERT_TRUE(trip.read);
        const gridRequest got = decoderProtocol::gridRequestOf(trip.arrived);
        EXPECT_EQ(got.columns, c.wanted.columns);
        EXPECT_EQ(got.rows, c.wanted.rows);
        // These are asserted before the optionals are dereferenced, so a lost field fails the case
        // instead of crashing.
        ASSERT_EQ(got.sized.has_value(), c.wanted.sized.has_value());
        if (got.sized) {
            EXPECT_EQ(got.sized->width, c.wanted.sized->width);
            EXPECT_EQ(got.sized->height, c.wanted.sized->height);
            ASSERT_EQ(got.sized->terminal.has_value(), c.wanted.sized->terminal.has_value());
            if (got.sized->terminal) {
                EXPECT_EQ(got.sized->terminal->columns, c.wanted.sized->terminal->columns);
                EXPECT_EQ(got.sized->terminal->lines, c.wanted.sized->terminal->lines);
            }
        }
    }
}

// Each case breaks one rule. Shutting the loader's writes lets the decoder see the stream end
// rather than wait, for example for the one byte missing from the request cut short.
TEST(decoderFraming, theDecoderRefusesARequestThatBreaksTheProtocol)
{
    const struct {
        const char* name;
        std::uint32_t magic;
        std::uint32_t pathBytes;
        bool withPicture;
        std::size_t bytesSent;
    } cases[] = {
        {"wrong magic", 0x12345678, 0, true, sizeof(decoderProtocol::request)},
        {"a path instead of a file", decoderProtocol::magic, 5, true, sizeof(decoderProtocol::request)},
        {"no file along", decoderProtocol::magic, 0, false, sizeof(decoderProtocol::request)},
        {"request cut short", decoderProtocol::magic, 0, true, sizeof(decoderProtocol::request) - 1},
    };
    // One memfd serves every case; it is passed again on each send.
    const ownedDescriptor picture(memfdHolding(pictureBytes));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        socketPair ends;
        decoderProtocol::request asked{};
        asked.magic = c.magic;
        asked.pathBytes = c.pathBytes;
        // A descriptor of -1 sends the bytes with no file beside them.
        ASSERT_TRUE(sendWithDescriptor(ends.loader(), &asked, c.bytesSent, c.withPicture ? picture.get() : -1));
        shutdown(ends.loader(), SHUT_WR);
        decoderProtocol::request arrived{};
        ownedDescriptor passed;
        EXPECT_FALSE(decoderFraming::receiveRequest(ends.decoder(), arrived, *passed.address()));
    }
}

// A proper greeting gives complete, other magic gives broken, and an end with nothing written
// gives closed.
TEST(decoderFraming, theLoaderWaitsForTheGreetingFirst)
{
    const struct {
        const char* name;
        std::uint32_t magic;
        bool sent;
        received expected;
    } cases[] = {
        {"greeting", decoderGreeting::magic, true, received::complete},
        {"other words", 0x12345678, true, received::broken},
        {"decoder gone first", 0, false, received::closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        socketPair ends;
        if (c.sent) {
            const decoderGreeting::greeting said{c.magic, decoderGreeting::seccomp | decoderGreeting::landlock};
            ASSERT_TRUE(writeAll(ends.decoder(), &said, sizeof said));
        }
        // Without this shutdown, the case with nothing sent would wait until the deadline instead
        // of seeing the stream close.
        shutdown(ends.decoder(), SHUT_WR);
        decoderGreeting::greeting hello{};
        EXPECT_EQ(decoderFraming::receiveGreeting(ends.loader(), soon(), hello), c.expected);
    }
    // A round trip through sendGreeting checks that the layers field arrives as the decoder gave
    // it.
    socketPair ends;
    ASSERT_TRUE(decoderFraming::sendGreeting(ends.decoder(), decoderGreeting::landlock));
    decoderGreeting::greeting hello{};
    ASSERT_EQ(decoderFraming::receiveGreeting(ends.loader(), soon(), hello), received::complete);
    EXPECT_EQ(hello.layers, std::uint32_t(decoderGreeting::landlock)) << "the layers arrive as the decoder said";
}

TEST(decoderFraming, aReplyArrivesWithItsReasonAndItsPixels)
{
    socketPair ends;
    decoderProtocol::reply answer{};
    answer.outcome = decoderProtocol::status::decoded;
    answer.width = 4000;
    answer.height = 3000;
    answer.hasAlpha = 1;
    answer.hasMask = 1;
    answer.mask[0] = 1;
    answer.mask[1] = 2;
    answer.mask[2] = 3;
    answer.scaledToGrid = 1;
    answer.gridColumns = 2;
    answer.gridRows = 1;
    const std::string pixels = "rgbRGBaA";
    const ownedDescriptor sent(memfdHolding(pixels));
    ASSERT_GE(sent.get(), 0);
    ASSERT_TRUE(decoderFraming::sendReply(ends.decoder(), answer, "fine", sent.get()));

    decoderProtocol::reply got{};
    std::string reason;
    ownedDescriptor passed;
    ASSERT_EQ(decoderFraming::receiveReply(ends.loader(), soon(), got, reason, passed.address()), received::complete);
    // Comparing the whole struct byte for byte catches any field the framing drops or moves.
    EXPECT_EQ(std::memcmp(&got, &answer, sizeof got), 0) << "every field arrives as sent";
    EXPECT_EQ(reason, "fine");
    ASSERT_GE(passed.get(), 0);
    EXPECT_EQ(contentsOf(passed.get(), pixels.size()), pixels);
}

TEST(decoderFraming, aFailureArrivesWithoutPixelsAndItsReasonCutAtTheLimit)
{
    socketPair ends;
    decoderProtocol::reply answer{};
    answer.outcome = decoderProtocol::status::damaged;
    const std::string longReason(decoderProtocol::maxReasonBytes + 100, 'r');
    // The reason is 100 bytes over the limit, and -1 sends no pixels, so the receiver's descriptor
    // must stay -1.
    ASSERT_TRUE(decoderFraming::sendReply(ends.decoder(), answer, longReason, -1));

    decoderProtocol::reply got{};
    std::string reason;
    ownedDescriptor passed;
    ASSERT_EQ(decoderFraming::receiveReply(ends.loader(), soon(), got, reason, passed.address()), received::complete);
    EXPECT_EQ(got.outcome, decoderProtocol::status::damaged);
    EXPECT_EQ(reason, longReason.substr(0, decoderProtocol::maxReasonBytes));
    EXPECT_EQ(passed.get(), -1);
}

// Only the fixed header is written, with no reason bytes after it. Wrong magic and a reason length
// over the limit end as closed, unlike the greeting's broken. With 10 reason bytes owed, a shut
// stream gives closed, and an open, silent one gives timedOut.
TEST(decoderFraming, theLoaderTellsABrokenReplyFromASlowOne)
{
    const auto answerWith = [](std::uint32_t magic, std::uint32_t reasonBytes) {
        decoderProtocol::reply answer{};
        answer.magic = magic;
        answer.reasonBytes = reasonBytes;
        return answer;
    };
    const struct {
        const char* name;
        decoderProtocol::reply written;
        bool closeAfter;
        received expected;
    } cases[] = {
        {"wrong magic", answerWith(0x12345678, 0), false, received::closed},
        {"reason over the limit", answerWith(decoderProtocol::magic, decoderProtocol::maxReasonBytes + 1), false,
         received::closed},
        {"decoder gone before the reason", answerWith(decoderProtocol::magic, 10), true, received::closed},
        {"reason never comes", answerWith(decoderProtocol::magic, 10), false, received::timedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        socketPair ends;
        ASSERT_TRUE(writeAll(ends.decoder(), &c.written, sizeof c.written));
        if (c.closeAfter)
            shutdown(ends.decoder(), SHUT_WR);
        decoderProtocol::reply got{};
        std::string reason;
        // A 50 ms deadline keeps the case where the reason never comes from holding the run up.
        const auto deadline = decoderFraming::steadyClock::now() + std::chrono::milliseconds(50);
        // A null descriptor pointer is passed here, since none of these replies brings pixels.
        EXPECT_EQ(decoderFraming::receiveReply(ends.loader(), deadline, got, reason, nullptr), c.expected);
    }
}

} // namespace
