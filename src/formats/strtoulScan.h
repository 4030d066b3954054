// SPDX-License-Identifier: GPL-3.0-or-later
// A number read the way the C library's strtoul reads it, a character at a
// time: the PNM and XPM decoders read their headers' numbers with it.
#pragma once

#include <cstdint>

namespace headerChecks {

// What strtoul makes of a word.
struct textNumber {
    bool digits = false, negative = false, overflow = false;
    std::uint64_t magnitude = 0;

    std::uint64_t value() const
    {
        if (!digits)
            return 0;
        if (overflow)
            return UINT64_MAX;
        return negative ? 0 - magnitude : magnitude;
    }

    void addDigit(int c)
    {
        const unsigned digit = unsigned(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
        digits = true;
    }
};

inline bool isCSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// strtoul's grammar fed a character at a time: space, a sign, digits.
class strtoulScan {
public:
    void feed(int c)
    {
        if (stage == stopped)
            return;
        if (stage == leading) {
            if (isCSpace(c))
                return;
            if (c == '+' || c == '-') {
                result.negative = c == '-';
                stage = signSeen;
                return;
            }
        }
        if (isDigit(c)) {
            result.addDigit(c);
            stage = inDigits;
        } else {
            stage = stopped;
        }
    }

    textNumber result;

private:
    enum { leading, signSeen, inDigits, stopped } stage = leading;
};

} // namespace headerChecks
