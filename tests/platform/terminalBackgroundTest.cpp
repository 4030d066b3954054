// SPDX-License-Identifier: GPL-3.0-or-later
// The background colour question against a pseudo-terminal whose other end
// plays the terminal: answering at once, late or never, with either ending,
// or with something that is not a colour.
#include "platform/terminalBackground.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string question = "\033]11;?\033\\\033[c";
const std::string attributes = "\033[?62;22c"; // what every terminal answers last

// A pseudo-terminal: the program's end (`user`) starts as a new terminal
// does, echoing and gathering lines.
struct pseudoTerminal {
    int screen = -1; // the terminal's own end
    int user = -1;
    pseudoTerminal()
    {
        screen = posix_openpt(O_RDWR | O_NOCTTY);
        if (screen >= 0 && grantpt(screen) == 0 && unlockpt(screen) == 0)
            user = open(ptsname(screen), O_RDWR | O_NOCTTY);
    }
    ~pseudoTerminal()
    {
        close(user);
        close(screen);
    }
    pseudoTerminal(const pseudoTerminal&) = delete;
    pseudoTerminal& operator=(const pseudoTerminal&) = delete;
};

// Up to `count` bytes from `fd`, waiting at most `wait` for each.
std::string readUpTo(int fd, std::size_t count, std::chrono::milliseconds wait)
{
    std::string got;
    pollfd ready{fd, POLLIN, 0};
    while (got.size() < count && poll(&ready, 1, int(wait.count())) > 0) {
        char byte;
        if (read(fd, &byte, 1) != 1)
            break;
        got += byte;
    }
    return got;
}

// What is left on the program's end for the shell to read.
std::string leftForTheShell(int user)
{
    termios raw;
    tcgetattr(user, &raw);
    cfmakeraw(&raw);
    tcsetattr(user, TCSANOW, &raw);
    return readUpTo(user, 1024, 50ms);
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

} // namespace

TEST(terminalBackground, aTerminalAnswersOrNot)
{
    using shade = std::optional<backgroundShade>;
    struct row {
        const char* what;
        std::string answer;
        std::chrono::milliseconds after; // from the question
        shade expected;
        std::string left = ""; // for the shell
        bool late = false;     // the answer comes after the wait, and is swallowed at the end
    };
    const auto dark = backgroundShade::dark;
    const auto light = backgroundShade::light;
    const row cases[] = {
        {"dark, ended by ST", "\033]11;rgb:0000/0000/0000\033\\" + attributes, 0ms, dark},
        {"light, ended by BEL", "\033]11;rgb:ffff/ffff/ffff\a" + attributes, 0ms, light},
        {"two digits a channel", "\033]11;rgb:1e/1e/2e\a" + attributes, 0ms, dark},
        {"a little later", "\033]11;rgb:fdf6/e3e3/d0d0\033\\" + attributes, 30ms, light},
        {"no colour to tell", attributes, 0ms, std::nullopt},
        {"garbage for a colour", "\033]11;what?\a" + attributes, 0ms, std::nullopt},
        {"typed after the answers", "\033]11;rgb:0/0/0\a" + attributes + "ls", 0ms, dark, "ls"},
        {"late", "\033]11;rgb:0000/0000/0000\033\\" + attributes, 130ms, std::nullopt, "", true},
        {"late as over a slow line", "\033]11;rgb:0000/0000/0000\033\\" + attributes, 1500ms, std::nullopt, "", true},
        {"typed while it waits", "ls -l", 0ms, std::nullopt, "ls -l"},
        {"never", "", 0ms, std::nullopt},
    };
    for (const row& c : cases) {
        pseudoTerminal terminal;
        ASSERT_GE(terminal.user, 0) << c.what;
        termios before;
        ASSERT_EQ(tcgetattr(terminal.user, &before), 0);
        std::thread screen([&] {
            const std::string asked = readUpTo(terminal.screen, question.size(), 1000ms);
            EXPECT_EQ(asked, question) << c.what;
            std::this_thread::sleep_for(c.after);
            if (!c.answer.empty()) {
                EXPECT_EQ(write(terminal.screen, c.answer.data(), c.answer.size()), ssize_t(c.answer.size()));
            }
        });
        backgroundQuery query(terminal.user, terminal.user);
        const auto start = std::chrono::steady_clock::now();
        const shade got = query.ask();
        const auto took = std::chrono::steady_clock::now() - start;
        termios after;
        ASSERT_EQ(tcgetattr(terminal.user, &after), 0);
        // As the converter does once it is done, which may be before the
        // answers come.
        if (c.late)
            query.swallowLateAnswer();
        screen.join();
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_LT(took, 150ms) << c.what;
        EXPECT_TRUE(sameSettings(before, after)) << c.what;
        EXPECT_EQ(leftForTheShell(terminal.user), c.left) << c.what;
    }
}

// Typed before the question: it is not asked, and every byte stays.
TEST(terminalBackground, typedAheadInputIsLeftAndNoQuestionAsked)
{
    pseudoTerminal terminal;
    ASSERT_GE(terminal.user, 0);
    termios before;
    ASSERT_EQ(tcgetattr(terminal.user, &before), 0);
    ASSERT_EQ(write(terminal.screen, "cd /tmp", 7), 7); // no line end yet
    backgroundQuery query(terminal.user, terminal.user);
    EXPECT_EQ(query.ask(), std::nullopt);
    query.swallowLateAnswer();
    EXPECT_EQ(readUpTo(terminal.screen, 64, 50ms).find("\033]"), std::string::npos) << "a question was written";
    termios after;
    ASSERT_EQ(tcgetattr(terminal.user, &after), 0);
    EXPECT_TRUE(sameSettings(before, after));
    EXPECT_EQ(leftForTheShell(terminal.user), "cd /tmp");
}

// The question asked by a process of a session of its own, whose
// controlling terminal is the pseudo-terminal; `inBackground`: by a process
// of another process group than the terminal's foreground one, as a shell
// starts a job with &. The wait status of the session's first process (with
// a job: 0 when it ended on its own, else what stopped or ended it).
int askInSession(pseudoTerminal& terminal, bool inBackground, const std::function<void(pid_t)>& whileAsking)
{
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int own = open(ptsname(terminal.screen), O_RDWR); // becomes the controlling terminal
        if (own < 0)
            _exit(90);
        const pid_t job = inBackground ? fork() : 0;
        if (job == 0) {
            if (inBackground && setpgid(0, 0) != 0)
                _exit(91);
            backgroundQuery query(own, own);
            (void)query.ask(std::chrono::milliseconds(2000));
            _exit(0);
        }
        int status = 0;
        waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status))
            kill(job, SIGKILL);
        _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 92);
    }
    whileAsking(child);
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

// Ctrl+C (or any signal that ends the program) during the wait leaves the
// terminal as it was; a background job neither asks nor is stopped.
TEST(terminalBackground, aSignalOrABackgroundJobLeavesTheTerminalAsItWas)
{
    {
        pseudoTerminal terminal;
        ASSERT_GE(terminal.user, 0);
        termios before;
        ASSERT_EQ(tcgetattr(terminal.user, &before), 0);
        const int status = askInSession(terminal, false, [&](pid_t asking) {
            EXPECT_EQ(readUpTo(terminal.screen, question.size(), 1000ms), question);
            kill(asking, SIGINT);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        termios after;
        ASSERT_EQ(tcgetattr(terminal.user, &after), 0);
        EXPECT_TRUE(sameSettings(before, after)) << "echo and lines are back";
    }
    {
        pseudoTerminal terminal;
        ASSERT_GE(terminal.user, 0);
        const int status = askInSession(terminal, true, [&](pid_t) {});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped or failed: " << status;
        EXPECT_EQ(readUpTo(terminal.screen, 64, 50ms), "") << "a background job asked";
    }
}

// Not a terminal: nothing is asked, nothing waited for.
TEST(terminalBackground, noQuestionWithoutATerminal)
{
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    backgroundQuery query(in[0], out[1]);
    EXPECT_EQ(query.ask(), std::nullopt);
    close(out[1]);
    EXPECT_EQ(readUpTo(out[0], 64, 0ms), "");
    EXPECT_FALSE(sameTerminal(in[0], out[1]));
    for (const int fd : {in[0], in[1], out[0]})
        close(fd);
    pseudoTerminal one, other;
    EXPECT_TRUE(sameTerminal(one.user, one.user));
    EXPECT_FALSE(sameTerminal(one.user, other.user));
}

// The colour's answer in the forms terminals give, and what is not one.
TEST(terminalBackground, shadeOfAnAnswer)
{
    struct row {
        std::string answer;
        std::optional<backgroundShade> shade;
    };
    const auto dark = backgroundShade::dark;
    const auto light = backgroundShade::light;
    const row cases[] = {
        {"\033]11;rgb:0000/0000/0000\033\\", dark},
        {"\033]11;rgb:FFFF/FFFF/FFFF\a", light},
        {"\033]11;rgb:f/f/f\a", light},
        {"\033]11;rgb:fff/fff/fff\a", light},
        {"\033]11;rgba:ffff/ffff/ffff/0000\a", light}, // the alpha does not count
        {"\033]11;rgba:ffff/ffff/ffff\a", std::nullopt},
        {"\033]11;rgb:ffff/ffff/ffff/ffff\a", std::nullopt},
        {"\033]11;rgb:0000/bbbb/0000\a", light}, // green weighs most
        {"\033]11;rgb:ffff/0000/ffff\a", dark},
        {"\033]11;rgb:7f7f/7f7f/7f7f\a", dark},
        {"\033]11;rgb:8080/8080/8080\a", light},
        {"\033]11;rgb:ffff/ffff\a", std::nullopt},
        {"\033]11;rgb:fffff/ffff/ffff\a", std::nullopt},
        {"\033]11;rgb:gg/gg/gg\a", std::nullopt},
        {"\033]11;rgb://\a", std::nullopt},
        {"\033]11;rgb:0/0/0", std::nullopt},   // not ended
        {"\033]10;rgb:0/0/0\a", std::nullopt}, // the foreground's
        {"", std::nullopt},
    };
    for (const row& c : cases)
        EXPECT_EQ(shadeOfAnswer(c.answer), c.shade) << c.answer.substr(1);
}

// Inside tmux the question goes through its passthrough, every ESC doubled,
// with no question for the attributes, whose answer tmux keeps; the colour's
// answer ends the wait, so what is typed after it stays for the shell.
TEST(terminalBackground, throughTmuxThePassthroughCarriesTheQuestion)
{
    EXPECT_EQ(routeFor(nullptr), questionRoute::direct);
    EXPECT_EQ(routeFor(""), questionRoute::direct);
    EXPECT_EQ(routeFor("/tmp/tmux-1000/default,4711,0"), questionRoute::tmuxPassthrough);
    EXPECT_EQ(backgroundQuestion(questionRoute::direct), question);
    const std::string passedThrough = "\033Ptmux;\033\033]11;?\033\033\\\033\\";
    EXPECT_EQ(backgroundQuestion(questionRoute::tmuxPassthrough), passedThrough);

    pseudoTerminal terminal;
    ASSERT_GE(terminal.user, 0);
    std::thread screen([&] {
        EXPECT_EQ(readUpTo(terminal.screen, passedThrough.size(), 1000ms), passedThrough);
        const std::string answer = "\033]11;rgb:0000/0000/0000\033\\ls";
        EXPECT_EQ(write(terminal.screen, answer.data(), answer.size()), ssize_t(answer.size()));
    });
    backgroundQuery query(terminal.user, terminal.user, questionRoute::tmuxPassthrough);
    EXPECT_EQ(query.ask(), backgroundShade::dark);
    screen.join();
    query.swallowLateAnswer();
    EXPECT_EQ(leftForTheShell(terminal.user), "ls");
}

// COLORFGBG, read when the terminal tells nothing: its last field is the
// background's index of the 16 colours.
TEST(terminalBackground, shadeOfColourVariable)
{
    struct row {
        const char* value;
        std::optional<backgroundShade> shade;
    };
    const auto dark = backgroundShade::dark;
    const auto light = backgroundShade::light;
    const row cases[] = {
        {"15;0", dark},          {"0;15", light},         {"0;7", light},
        {"15;8", dark},          {"7;6", dark},           {"0;9", light},
        {"15;default;0", dark},  {"0;default;15", light}, {"0;default", std::nullopt},
        {"15;16", std::nullopt}, {"15;", std::nullopt},   {"0", std::nullopt},
        {"15;0x", std::nullopt}, {"15;-1", std::nullopt}, {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const row& c : cases)
        EXPECT_EQ(shadeOfColourVariable(c.value), c.shade) << (c.value ? c.value : "(not set)");
}
