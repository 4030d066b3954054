// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's reading against real files in a scratch folder: small
// files are read whole or refused at once; and the identity of a name, links
// followed, that keeps an output from overwriting its own picture.

#include "app/fileAccess.h"

#include "app/pathsOnDisk.h"
#include "fileAccessFixture.h"

namespace {

// ----------------------------------------------------------------------------
// small files
// ----------------------------------------------------------------------------

struct readCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the path to read
    // Passed both to readSmallFile and to describeReadFailure, so a refusal message can quote the
    // limit that was applied, such as "64 bytes" or "1 MiB".
    std::size_t limit;
    readStatus status;
    int error; // the system's error number expected with the status
    // Expected contents after the call; every refused case expects an empty string, so a failed
    // read must clear what the caller passed in.
    std::string bytes;
    const char* fragment; // what the message must say
};

// Each row builds its file in a fresh scratch folder, reads it once and then checks the status,
// the error number, the bytes left behind and the message made from them.
TEST_F(fileAccessTest, smallFilesAreReadWholeOnlyWhenRegularAndSmall)
{
    // Exactly smallFileLimit bytes, so the limit itself is accepted and the case built from
    // fullSize + "x" (limit + 1) is refused as tooLarge.
    const std::string fullSize(smallFileLimit, 'x');
    // The /proc/self/maps row gives a limit of only 64: its label calls it a file that gives no
    // size, so refusing it as tooLarge means counting the bytes actually read rather than trusting
    // a reported size.
    const readCase cases[] = {
        {"regular file",
         [](scratchFolder& t) {
             t.makeFile("ramps.txt", "#RP&$\n*+~-. \n");
             return t.at("ramps.txt");
         },
         smallFileLimit, readStatus::ok, 0, "#RP&$\n*+~-. \n", ""},
        {"empty file",
         [](scratchFolder& t) {
             t.makeFile("empty", "");
             return t.at("empty");
         },
         smallFileLimit, readStatus::ok, 0, "", ""},
        {"file of exactly the limit",
         [&](scratchFolder& t) {
             t.makeFile("full", fullSize);
             return t.at("full");
         },
         smallFileLimit, readStatus::ok, 0, fullSize, ""},
        {"one byte over the limit",
         [&](scratchFolder& t) {
             t.makeFile("over", fullSize + "x");
             return t.at("over");
         },
         smallFileLimit, readStatus::tooLarge, 0, "", "1 MiB"},
        {"file that gives no size and holds more than the limit", [](scratchFolder&) { return "/proc/self/maps"; }, 64,
         readStatus::tooLarge, 0, "", "64 bytes"},
        {"pipe without a writer",
         [](scratchFolder& t) {
             // A FIFO with no writer; a blocking open for reading would wait for a writer, so this
             // row only ends if the pipe is refused before any such open.
             t.makeFifo("fifo");
             return t.at("fifo");
         },
         smallFileLimit, readStatus::pipe, 0, "", "is a pipe"},
        {"endless device", [](scratchFolder&) { return "/dev/zero"; }, smallFileLimit, readStatus::device, 0, "",
         "is a device"},
        {"link to an endless device",
         [](scratchFolder& t) {
             // The link leads to /dev/zero and is expected to report device, not a link, so the
             // type check looks at where the link leads.
             t.makeLink("zero", "/dev/zero");
             return t.at("zero");
         },
         smallFileLimit, readStatus::device, 0, "", "is a device"},
        {"folder",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             return t.at("sub");
         },
         smallFileLimit, readStatus::folder, 0, "", "is a folder"},
        {"socket",
         [](scratchFolder& t) {
             t.makeSocket("socket");
             return t.at("socket");
         },
         smallFileLimit, readStatus::socket, 0, "", "is a socket"},
        {"missing file", [](scratchFolder& t) { return t.at("config.ini"); }, smallFileLimit, readStatus::missing,
         ENOENT, "", "No such file or directory"},
        {"parent is a regular file",
         [](scratchFolder& t) {
             t.makeFile("plain", "x");
             // A path through a regular file fails with ENOTDIR and cannotOpen, kept apart from
             // missing, which is only for ENOENT.
             return t.at("plain/config.ini");
         },
         smallFileLimit, readStatus::cannotOpen, ENOTDIR, "", "Not a directory"},
    };
    for (const readCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder per row keeps names such as "full" or "sub" from one row out of the next.
        scratchFolder t;
        const std::string path = c.setUp(t);
        // Seeded with text so that an untouched string cannot pass as the expected result,
        // including the empty result of a refusal.
        std::string bytes = "left over from before";
        // Starts at -1 so the expected 0 proves the call wrote the error number even on success.
        int error = -1;
        EXPECT_EQ(readSmallFile(nameOf(path), bytes, c.limit, &error), c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(bytes == c.bytes) << "got " << bytes.size() << " bytes";

        // Built from the same status and error the read returned; for ok it must be empty,
        // otherwise it must quote the path and the row's fragment.
        const std::string message = asUtf8(describeReadFailure(c.status, error, nameOf(path), c.limit));
        if (c.status == readStatus::ok) {
            EXPECT_TRUE(message.empty()) << message;
        } else {
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
}

// ----------------------------------------------------------------------------
// where a name leads
// ----------------------------------------------------------------------------

struct chainCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the name to start from
    chainEnd how;
    // Relative to the scratch folder and joined with t.at before comparing, so end.path must come
    // back in that same absolute form.
    std::string endsAt; // in the scratch folder
    // Defaults to 0, so the rows that end at an existing entry leave it out.
    int error = 0;
};

TEST_F(fileAccessTest, linkChainsEndWhereWritingWouldArrive)
{
    const chainCase cases[] = {
        {"a file",
         [](scratchFolder& t) {
             t.makeFile("real", "x");
             return t.at("real");
         },
         chainEnd::entry, "real"},
        {"a relative link, from the folder that holds it",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("sub/real", "x");
             // The target "real" is resolved against sub, the folder that holds the link, so the
             // chain ends at sub/real.
             t.makeLink("sub/link", "real");
             return t.at("sub/link");
         },
         chainEnd::entry, "sub/real"},
        {"a chain through an absolute link",
         [](scratchFolder& t) {
             t.makeFile("real", "x");
             // An absolute link reached through the relative link "two": two hops before the file
             // is reached.
             t.makeLink("one", t.at("real"));
             t.makeLink("two", "one");
             return t.at("two");
         },
         chainEnd::entry, "real"},
        {"a dangling link",
         [](scratchFolder& t) {
             // The target does not exist, nor does its folder; the walk still ends with missing at
             // new/out.txt, the place a write through the link would go.
             t.makeLink("dangling", "new/out.txt");
             return t.at("dangling");
         },
         chainEnd::missing, "new/out.txt", ENOENT},
        {"a loop",
         [](scratchFolder& t) {
             // The walk gives up with ELOOP and reports the name it started from, not the link it
             // was on when it stopped.
             t.makeLink("a", "b");
             t.makeLink("b", "a");
             return t.at("a");
         },
         chainEnd::tooManyLinks, "a", ELOOP},
        {"a parent that is a regular file",
         [](scratchFolder& t) {
             t.makeFile("plain", "x");
             // ENOTDIR ends the walk as cannotLook with the name left as given.
             return t.at("plain/out.txt");
         },
         chainEnd::cannotLook, "plain/out.txt", ENOTDIR},
    };
    for (const chainCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const linkChainEnd end = walkLinks(c.setUp(t));
        EXPECT_EQ(end.how, c.how);
        EXPECT_EQ(end.path, t.at(c.endsAt));
        EXPECT_EQ(end.error, c.error);
    }
}

TEST_F(fileAccessTest, aLinkChainStopsAtTheLinkItsCheckRefuses)
{
    scratchFolder t;
    t.makeFile("real", "x");
    t.makeLink("one", "two");
    t.makeLink("two", "real");
    std::vector<std::string> looked;
    // The check is called once for each link before it is followed, with the link's own info (its
    // mode must be a link); returning false stops the walk there. The first call returns true
    // since looked has 1 entry, the second false, so "two" is never followed.
    const linkChainEnd end = walkLinks(t.at("one"), [&](const std::string& link, const struct stat& info) {
        looked.push_back(link);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
        return looked.size() < 2;
    });
    EXPECT_EQ(end.how, chainEnd::stopped);
    EXPECT_EQ(end.path, t.at("two"));
    EXPECT_TRUE(S_ISLNK(end.info.st_mode));
    // "real" is not in the list because it is no link, so the check is never asked about it.
    EXPECT_EQ(looked, (std::vector<std::string>{t.at("one"), t.at("two")}));
}

// An output is refused when it is its own picture under another name.
TEST_F(fileAccessTest, namesOfOneFileHaveOneIdentity)
{
    struct identityCase {
        const char* label;
        std::string first;
        std::string second;
        bool same;
    };
    scratchFolder t;
    t.makeFolder("sub");
    t.makeFile("picture.png", "x");
    t.makeFile("other.png", "x");
    t.makeLink("link.png", "picture.png");
    // Dangling from sub to ../new.txt; the table expects it to match new.txt, so a name that does
    // not exist yet is identified by where a write would land.
    t.makeLink("sub/dangling.txt", "../new.txt");
    // A hard link, made with link(2); ASSERT stops the test here, since the hard-link row would be
    // meaningless without it.
    ASSERT_EQ(link(t.at("picture.png").c_str(), t.at("hard.png").c_str()), 0);
    const identityCase cases[] = {
        {"a link and its file", "link.png", "picture.png", true},
        {"a hard link and its file", "hard.png", "picture.png", true},
        {"a path through a folder and back", "sub/../picture.png", "picture.png", true},
        {"two files of the same bytes", "other.png", "picture.png", false},
        {"a dangling link and the file it would create", "sub/dangling.txt", "new.txt", true},
        {"a missing name and an existing one", "new.txt", "picture.png", false},
        {"two missing names", "new.txt", "sub/new.txt", false},
    };
    // Calls the one-argument identityOf on a name from the header, not the four-argument helper
    // defined below in this file.
    for (const identityCase& c : cases)
        EXPECT_EQ(isSameFile(identityOf(nameOf(t.at(c.first))), identityOf(nameOf(t.at(c.second)))), c.same) << c.label;
}

// An identity of a file by its device, inode and name alone, with no
// entry or folder to ask about case.
fileIdentity identityOf(bool exists, dev_t device, ino_t inode, const std::string& path)
{
    // Fills only these four fields; every other field of fileIdentity keeps its default.
    fileIdentity identity;
    identity.exists = exists;
    identity.device = device;
    identity.inode = inode;
    identity.path = path;
    return identity;
}

// What makes two identities one file, beyond what one machine's folders can
// show: files on two devices may share an inode number.
TEST(fileIdentity, oneFileIsOneDeviceAndInode)
{
    // An existing file on device 8 with inode 1234; the rows vary one field at a time.
    const fileIdentity file = identityOf(true, 8, 1234, "");
    const struct {
        const char* label;
        fileIdentity other;
        bool same;
    } cases[] = {
        {"the same device and inode", identityOf(true, 8, 1234, ""), true},
        {"the same inode on another device", identityOf(true, 9, 1234, ""), false},
        {"another inode on the same device", identityOf(true, 8, 1235, ""), false},
        {"a missing name", identityOf(false, 8, 1234, "/tmp/new.txt"), false},
    };
    // Each row is checked in both orders, so isSameFile must give the same answer whichever side
    // is missing or differs.
    for (const auto& c : cases) {
        EXPECT_EQ(isSameFile(file, c.other), c.same) << c.label;
        EXPECT_EQ(isSameFile(c.other, file), c.same) << c.label;
    }
    // Two missing names with equal paths match even though device and inode differ, so for missing
    // names the path alone decides; the "a missing name" row shows a missing name never matches an
    // existing file, even with the same device and inode.
    EXPECT_TRUE(isSameFile(identityOf(false, 0, 0, "/tmp/new.txt"), identityOf(false, 1, 2, "/tmp/new.txt")));
}

} // namespace
