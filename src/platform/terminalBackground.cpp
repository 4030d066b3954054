// SPDX-License-Identifier: GPL-3.0-or-later
// The background colour question (OSC 11) and its answer, read with the
// terminal quiet for at most the wait; see terminalBackground.h.
#include "platform/terminalBackground.h"

#include "platform/descriptorIo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The colour question, then the attributes question that ends the answers.
constexpr std::string_view colourQuestion = "\033]11;?\033\\";
constexpr std::string_view attributesQuestion = "\033[c";
constexpr std::string_view colourAnswerStart = "\033]11;";
// Longer than any answer a terminal gives: past it, the bytes are something else.
constexpr std::size_t longestAnswer = 128;

// A channel of one to four hexadecimal digits, as a fraction of its largest value.
std::optional<double> channelOf(std::string_view digits)
{
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (const char digit : digits) {
        const char lowered = char(digit | 0x20);
        if (digit >= '0' && digit <= '9')
            value = value * 16 + unsigned(digit - '0');
        else if (lowered >= 'a' && lowered <= 'f')
            value = value * 16 + unsigned(lowered - 'a' + 10);
        else
            return std::nullopt;
    }
    return double(value) / double((1u << (4 * digits.size())) - 1);
}

// The answer's text between its start and its end.
std::optional<std::string_view> colourText(std::string_view answer)
{
    if (answer.substr(0, colourAnswerStart.size()) != colourAnswerStart)
        return std::nullopt;
    answer.remove_prefix(colourAnswerStart.size());
    if (!answer.empty() && answer.back() == '\a')
        answer.remove_suffix(1);
    else if (answer.size() >= 2 && answer.substr(answer.size() - 2) == "\033\\")
        answer.remove_suffix(2);
    else
        return std::nullopt;
    return answer;
}

// Whether the quiet terminal's input has a byte to read within `wait`.
bool readable(int fd, std::chrono::milliseconds wait)
{
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const int found = poll(&ready, 1, int(std::max<long long>(0, wait.count())));
        if (found < 0 && errno == EINTR)
            continue;
        return found > 0 && (ready.revents & POLLIN);
    }
}

// The signals that end the program from the terminal or the system while it
// waits; each puts the terminal's settings back before it takes effect.
constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int endingSignalCount = int(sizeof endingSignals / sizeof endingSignals[0]);

// What a signal's handler needs while the terminal is quiet: plain data, as
// a handler may touch nothing else.
int quietDescriptor = -1;
termios settingsBeforeQuiet{};
struct sigaction actionsBefore[endingSignalCount];

extern "C" void restoreTerminalAndGoOn(int signal)
{
    tcsetattr(quietDescriptor, TCSANOW, &settingsBeforeQuiet);
    for (int i = 0; i < endingSignalCount; ++i)
        if (endingSignals[i] == signal)
            sigaction(signal, &actionsBefore[i], nullptr);
    raise(signal); // delivered to what was there before, once this returns
}

// The terminal's settings while it answers: no echo of the answer on the
// screen, and each byte delivered as it comes rather than by lines. A signal
// that ends the program meanwhile restores them first.
class quietTerminal {
public:
    explicit quietTerminal(int fd) : terminal(fd)
    {
        if (tcgetattr(terminal, &saved) != 0)
            return;
        quietDescriptor = terminal;
        settingsBeforeQuiet = saved;
        struct sigaction restoring {};
        restoring.sa_handler = restoreTerminalAndGoOn;
        sigemptyset(&restoring.sa_mask);
        for (int i = 0; i < endingSignalCount; ++i)
            sigaction(endingSignals[i], &restoring, &actionsBefore[i]);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ICANON | ECHO);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        ok = tcsetattr(terminal, TCSANOW, &quiet) == 0;
        if (!ok)
            restoreActions();
    }
    ~quietTerminal()
    {
        if (!ok)
            return;
        tcsetattr(terminal, TCSANOW, &saved); // what came stays queued
        restoreActions();
    }
    quietTerminal(const quietTerminal&) = delete;
    quietTerminal& operator=(const quietTerminal&) = delete;
    bool isQuiet() const { return ok; }

private:
    static void restoreActions()
    {
        for (int i = 0; i < endingSignalCount; ++i)
            sigaction(endingSignals[i], &actionsBefore[i], nullptr);
    }

    int terminal;
    termios saved{};
    bool ok = false;
};

// A colour index of COLORFGBG: a whole number of the 16 colours.
std::optional<int> colourIndexOf(std::string_view text)
{
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int index = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        index = index * 10 + (digit - '0');
    }
    return index <= 15 ? std::optional<int>(index) : std::nullopt;
}

// A process of a background job would be stopped (SIGTTOU) for changing the
// terminal's settings, and its question would go to someone else's screen.
// A terminal that is not the process's own has no jobs to mind.
bool inForeground(int fd)
{
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}

// A byte that turned out to be no answer (typed while the question waited),
// put back for the shell where the system still allows it (TIOCSTI), with
// what was typed after it, in order: the system puts bytes back at the end.
void giveBack(int fd, char byte)
{
    std::string typed(1, byte);
    char more[256];
    while (readable(fd, std::chrono::milliseconds(0))) {
        const ssize_t got = read(fd, more, sizeof more);
        if (got <= 0)
            break;
        typed.append(more, std::size_t(got));
    }
    for (const char c : typed)
        (void)ioctl(fd, TIOCSTI, &c);
}

} // namespace

questionRoute routeFor(const char* tmuxVariable)
{
    return tmuxVariable && *tmuxVariable ? questionRoute::tmuxPassthrough : questionRoute::direct;
}

std::string backgroundQuestion(questionRoute route)
{
    if (route == questionRoute::direct)
        return std::string(colourQuestion) + std::string(attributesQuestion);
    // Inside the passthrough every ESC is doubled.
    std::string wrapped = "\033Ptmux;";
    for (const char byte : colourQuestion)
        wrapped += byte == '\033' ? std::string("\033\033") : std::string(1, byte);
    return wrapped + "\033\\";
}

std::optional<backgroundShade> shadeOfColourVariable(const char* colorFgBg)
{
    if (!colorFgBg)
        return std::nullopt;
    const std::string_view fields = colorFgBg;
    const std::size_t semicolon = fields.rfind(';');
    if (semicolon == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> background = colourIndexOf(fields.substr(semicolon + 1));
    if (!background)
        return std::nullopt;
    return *background <= 6 || *background == 8 ? backgroundShade::dark : backgroundShade::light;
}

bool sameTerminal(int inputFd, int outputFd)
{
    struct stat in, out;
    return isatty(inputFd) && isatty(outputFd) && fstat(inputFd, &in) == 0 && fstat(outputFd, &out) == 0 &&
           in.st_rdev == out.st_rdev;
}

std::optional<backgroundShade> shadeOfAnswer(std::string_view answer)
{
    std::optional<std::string_view> text = colourText(answer);
    if (!text)
        return std::nullopt;
    // rgb:R/G/B, or rgba:R/G/B/A from a terminal with a translucent background.
    std::size_t channelCount = 3;
    if (text->substr(0, 5) == "rgba:") {
        text->remove_prefix(5);
        channelCount = 4;
    } else if (text->substr(0, 4) == "rgb:") {
        text->remove_prefix(4);
    } else {
        return std::nullopt;
    }
    double channels[4];
    for (std::size_t i = 0; i < channelCount; ++i) {
        const std::size_t slash = text->find('/');
        const bool last = i + 1 == channelCount;
        const std::optional<double> channel = channelOf(text->substr(0, slash));
        if (!channel || last != (slash == std::string_view::npos))
            return std::nullopt;
        channels[i] = *channel;
        text->remove_prefix(last ? text->size() : slash + 1);
    }
    // Relative luminance (ITU-R BT.709 weights) against the middle of its range.
    const double luminance = 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
    return luminance < 0.5 ? backgroundShade::dark : backgroundShade::light;
}

std::optional<backgroundShade> backgroundQuery::ask(std::chrono::milliseconds wait)
{
    if (!inForeground(input))
        return std::nullopt;
    asked = std::chrono::steady_clock::now();
    {
        const quietTerminal quiet(input);
        // Typed ahead (a line without its end shows only once lines are no
        // longer gathered): the question is not asked, and the bytes stay.
        const std::string question = backgroundQuestion(route);
        if (!quiet.isQuiet() || readable(input, std::chrono::milliseconds(0)) ||
            !writeAll(output, question.data(), question.size()))
            return std::nullopt;
        waiting = true;
        readAnswers(asked + wait);
    }
    return shadeOfAnswer(colourAnswer);
}

void backgroundQuery::swallowLateAnswer()
{
    // Through tmux no attributes' answer comes to wait for: a passthrough
    // that is not allowed would hold every run up by the bound.
    if (!waiting || route != questionRoute::direct)
        return;
    // Every terminal answers the attributes' question; a slow line (a remote
    // session) may bring the answers late, but within this.
    const quietTerminal quiet(input);
    if (quiet.isQuiet())
        readAnswers(asked + lateAnswerBound);
}

void backgroundQuery::readAnswers(std::chrono::steady_clock::time_point deadline)
{
    using std::chrono::milliseconds;
    while (waiting) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(input, left))
            return;
        char byte;
        const ssize_t got = read(input, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        waiting = got == 1 && take(byte);
        if (got == 1 && !waiting && byte != '\033' && current.size() == 1)
            giveBack(input, byte);
    }
}

// An answer is ESC ] ... ended by BEL or ESC \ (the colour's), or ESC [ ...
// ended by a letter (the attributes', which comes last and ends them all).
bool backgroundQuery::take(char byte)
{
    current += byte;
    const std::string_view read = current;
    if (read[0] != '\033' || read.size() > longestAnswer)
        return false;
    if (read.size() < 2)
        return true;
    if (read[1] == ']') {
        const bool ended = read.back() == '\a' || (read.size() > 2 && read.substr(read.size() - 2) == "\033\\");
        if (ended) {
            colourAnswer = current;
            current.clear();
            return route == questionRoute::direct; // through tmux no attributes' answer follows
        }
        return true;
    }
    if (read[1] == '[') {
        const unsigned char last = static_cast<unsigned char>(read.back());
        return read.size() == 2 || !(last >= 0x40 && last <= 0x7E);
    }
    return false;
}
