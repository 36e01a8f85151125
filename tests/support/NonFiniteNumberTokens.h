// Numbers that strtod, scanf and std::from_chars take as a NaN or an
// infinity, or that lie beyond a double's range: every reader of numbers from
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
    };
    return tokens;
}
