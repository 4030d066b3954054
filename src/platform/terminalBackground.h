// Asking the terminal for its background colour (OSC 11), so that the art's
// dense characters can stand for what stands out on that background.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

enum class backgroundShade { dark, light };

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
// that has no colour to tell. While waiting, the terminal neither echoes nor
// gathers lines; its settings are restored afterwards, also when a signal
// ends the program meanwhile. Only the answers are read off the input: what
// the user typed before (the question is then not asked) or types after them
// stays for the shell. A process of a background job does not ask.
class backgroundQuery {
public:
    backgroundQuery(int inputFd, int outputFd) : input(inputFd), output(outputFd) {}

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
    bool waiting = false;      // the answers are not all in yet
    std::chrono::steady_clock::time_point asked;
    std::string current;       // the answer being read
    std::string colourAnswer;  // the colour's answer, once whole
};
