// Fuzz target for calculator formulas typed by users or stored in filter and
// transform files: evaluates the text with a few variables set, then formats
// whatever is left on the stack in several bases into small buffers.
#include "foundation/Numerics/Calculator/UPNCalculator.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string formula(reinterpret_cast<const char*>(data), size);
    TUPNCalculator calculator;
    calculator.SetVariable("x", 0.25);
    calculator.SetVariable("x0", -3.0);
    calculator.SetVariable("L", 50.0);
    calculator.SetVariable("a", 1e300);
    calculator.Evaluate(formula.data());

    double value = 0.0;
    char text[48];
    while (calculator.Pop(&value) == 0) {
        for (int base : {2, 8, 10, 16}) UPNFormatNumber(base, value, 4, text, sizeof text);
        UPNFormatNumber(10, value, 0, text, 8);
    }
    return 0;
}
