// Numbers that strtod, scanf and std::from_chars take as a NaN or an
// infinity, that lie beyond a double's range, or that a Windows C library
// writes for a NaN or an infinity (which those read as 1): every reader of numbers from
// files and instrument answers must find each of them unreadable, wherever it
// stands in the text.
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string>& NonFiniteNumberTokens()
{
    static const std::vector<std::string> tokens = {
        "nan", "NaN", "-nan", "+NAN", "nan(1234)", "NAN()", "inf", "-inf", "+Inf", "INF", "infinity",
        "-Infinity", "+INFINITY", "1e999", "-1E999", "1.8e308", "-2e308",
        // Without an exponent, for readers of fixed notation.
        std::string(310, '9'), "-" + std::string(309, '9') + ".5",
        // As a Windows C library writes them, with the digits of a precision.
        "1.#INF", "-1.#INF", "1.#IND", "-1.#IND", "1.#QNAN", "1.#SNAN", "1.#INF00", "-1.#IND00", "1.#QNAN0",
    };
    return tokens;
}
