// A transform of vectors by reverse-Polish formulas: one formula per output,
// evaluated by its own calculator with the inputs bound to "x0", "x1", ...
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "colorimetry/LT/LTTrafo.h"
#include "foundation/Numerics/Calculator/UPNCalculator.h"

class LTUPNTrafo : public LTTrafo, public LTSerializeInterface {
public:
    // A formula is evaluated from a buffer of 256 bytes.
    static constexpr size_t kMaxFormulaLength = 255;
    // The calculator binds at most 100 variables, so no more inputs can be
    // bound; outputs are held to the same bound.
    static constexpr uint32_t kMaxDimension = 100;

    uint32_t GetSrcDim() const override { return srcDim_; }
    uint32_t GetDstDim() const override { return uint32_t(formulas_.size()); }
    // Binds the inputs, evaluates each output's formula, and makes the
    // vector the outputs. The first failure is returned (20003 for an output
    // without formula, the calculator's status otherwise, 20107 of the
    // transform module for a vector shorter than the input dimension).
    LTStatus Apply(LTVector& vector) override;
    LTStatus IsReady() const override { return 0; }

    // 20003 of the transform module above kMaxDimension.
    virtual LTStatus SetSrcDim(uint32_t n);
    // Replaces the formulas by n unset ones; 20003 of the transform module
    // above kMaxDimension.
    virtual LTStatus SetDstDim(uint32_t n);
    // Formula i cut to size - 1 characters and terminated; the empty text for
    // an unset formula or an index outside the outputs.
    virtual LTStatus GetFormula(uint32_t i, char* buffer, size_t size) const;
    // Stores a copy (null unsets). 20003 for an index outside the outputs or
    // a text above kMaxFormulaLength characters.
    virtual LTStatus SetFormula(uint32_t i, const char* text);
    // Variables stay defined across calls until Reset.
    virtual LTStatus SetVariable(const char* name, double value);
    virtual LTStatus Reset();

    LTStatus Write(PropertyList* tree) const override;
    LTStatus Read(const PropertyList* tree) override;

private:
    std::vector<std::optional<std::string>> formulas_;
    uint32_t srcDim_ = 0;
    TUPNCalculator calculator_;
};
