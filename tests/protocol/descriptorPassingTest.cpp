// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors received from a decoder: the ones asked for arrive
// close-on-exec, so that no program the loader's process starts later holds
// them; every other one is closed and counted, however many a reply carries.

#include "testProcessGuard.h"
#include "ownProcesses.h"
#include "protocol/descriptorPassing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(descriptorPassing, wantedDescriptorsAreCloseOnExecAndTheRestClosedAndCounted)
{
    for (const int sent : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(sent) + " sent");
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        int pipeEnds[2];
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        const int fds[8] = {pipeEnds[0], pipeEnds[0], pipeEnds[0], pipeEnds[0],
                            pipeEnds[0], pipeEnds[0], pipeEnds[0], pipeEnds[0]};
        ASSERT_TRUE(sendWithDescriptors(ends[0], "x", 1, fds, sent));
        const int before = openDescriptorCount();
        char byte = 0;
        int passed[1] = {-1};
        int unexpected = 0;
        ASSERT_EQ(receivePart(ends[1], &byte, 1, passed, 1, unexpected), 1);
        ASSERT_GE(passed[0], 0);
        EXPECT_EQ(fcntl(passed[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        EXPECT_EQ(unexpected, sent - 1);
        EXPECT_EQ(openDescriptorCount(), before + 1) << "an extra descriptor stayed open";
        for (const int fd : {passed[0], pipeEnds[0], pipeEnds[1], ends[0], ends[1]})
            close(fd);
    }
}

} // namespace
