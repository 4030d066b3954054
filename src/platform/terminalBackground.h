// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the terminal for its background colour (OSC 11), so that the art's
// dense characters can stand for what stands out on that background.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

enum class backgroundShade { dark, light };

// How the question reaches the terminal. Inside tmux, which answers no
// colour question itself (3.3), it goes wrapped for tmux's passthrough
// (DCS tmux; ...), which hands it to the terminal tmux runs in where tmux's
// allow-passthrough option lets it. tmux then keeps that terminal's answer
// to the attributes for itself, so only the colour's answer ends the wait.
enum class questionRoute { direct, tmuxPassthrough };

// The route for a program whose variable TMUX holds `tmuxVariable`.
questionRoute routeFor(const char* tmuxVariable);

// The question's bytes by that route.
std::string backgroundQuestion(questionRoute route);

// The shade that COLORFGBG names, as terminals of the rxvt family and
// Konsole set it: colour indexes "foreground;background" (or with a middle
// field, "15;default;0"), the background the last; 0 to 6 and 8 are dark,
// 7 and 9 to 15 light. Nothing for "default", an absent variable or any
// other text.
std::optional<backgroundShade> shadeOfColourVariable(const char* colorFgBg);

// Whether both descriptors are one and the same terminal: only then is the
// question asked, so that the answer comes back to the one who asked.
bool sameTerminal(int inputFd, int outputFd);

// The shade of the colour in an answer "ESC ] 11 ; rgb:R/G/B" ended by BEL or
// ESC \, each channel one to four hexadecimal digits; nothing for any other
// text.
std::optional<backgroundShade> shadeOfAnswer(std::string_view answer);

// One question to the terminal on `input` (read) and `output` (written),
// which must be the same terminal. The question for the colour is followed by
// one for the terminal's attributes (DA1), which every terminal answers, and
// answers after the colour: its answer ends the wait at once on a terminal
// that has no colour to tell (not through tmux; see questionRoute). While
// waiting, the terminal neither echoes nor gathers lines; its settings are
// restored afterwards, also when a signal ends the program meanwhile. Only the
// answers are read off the input: what the user typed before (the question is
// then not asked) or types after them stays for the shell. A process of a
// background job does not ask.
class backgroundQuery {
public:
    backgroundQuery(int inputFd, int outputFd, questionRoute way = questionRoute::direct)
        : input(inputFd), output(outputFd), route(way)
    {
    }

    // Asks and waits at most `wait` for the answer; nothing when none came,
    // or none that names a colour.
    std::optional<backgroundShade> ask(std::chrono::milliseconds wait = std::chrono::milliseconds(100));

    // Answers that did not come within the wait are waited for (up to
    // lateAnswerBound from the question) and read off the input, so that they
    // do not reach the shell as typed text.
    void swallowLateAnswer();

    static constexpr std::chrono::milliseconds lateAnswerBound{3000};

private:
    // Reads answers until the attributes' answer ends them, `deadline`
    // passes, or a byte shows that what comes is no answer.
    void readAnswers(std::chrono::steady_clock::time_point deadline);
    // One more byte of the answers; false when they are over.
    bool take(char byte);

    int input;
    int output;
    questionRoute route;
    bool waiting = false; // the answers are not all in yet
    std::chrono::steady_clock::time_point asked;
    std::string current;      // the answer being read
    std::string colourAnswer; // the colour's answer, once whole
};
