// The formula transform: evaluation through the calculator, the formula
// array and its property-list form.
#include "colorimetry/LT/LTUPNTrafo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/PropertyLists/PropertyList.h"

// Each output is a text formula run on a stack calculator, with the input values bound as
// variables beforehand. The number of formula slots is the output dimension, so the dimension has
// to be set before formulas are stored, and setting it empties the slots. The calculator is a
// member, which lets variables set from outside take part in the formulas. Unset slots are left
// out of the property list and come back unset.
LTStatus LTUPNTrafo::Apply(LTVector& vector)
{
    // A longer vector is accepted: with three inputs and five values, x0 to x2 are bound and the
    // last two are not used.
    if (vector.GetCount() < srcDim_) return kLTTrafoDimMismatch;
    for (uint32_t i = 0; i < srcDim_; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "x%u", i);
        const StatusCode status = calculator_.SetVariable(name, vector.GetData()[i]);
        if (status != kStatusOk) return status;
    }
    std::vector<double> outputs(formulas_.size(), 0.0);
    LTStatus first = 0;
    for (size_t c = 0; c < formulas_.size() && first == 0; ++c) {
        // Values a previous formula left on the stack must not become operands of the next one.
        calculator_.ClearStack();
        // The calculator cuts the text into tokens in place: evaluate a copy.
        std::string text = formulas_[c].value_or(std::string());
        StatusCode status = calculator_.Evaluate(text.data());
        if (status == kStatusOk) status = calculator_.Pop(&outputs[c]);
        first = status;
    }
    // The vector is replaced even after a failure. If the second of three formulas does not
    // evaluate, the outputs are the first result followed by zeros, and the formula's status
    // outranks the one from Set.
    const LTStatus status = vector.Set(uint32_t(outputs.size()), outputs.data());
    return first != 0 ? first : status;
}

LTStatus LTUPNTrafo::SetSrcDim(uint32_t n)
{
    if (n > kMaxDimension) return kLTTrafoIllegalArgument;
    srcDim_ = n;
    return 0;
}

LTStatus LTUPNTrafo::SetDstDim(uint32_t n)
{
    if (n > kMaxDimension) return kLTTrafoIllegalArgument;
    formulas_.assign(n, std::nullopt);
    return 0;
}

LTStatus LTUPNTrafo::GetFormula(uint32_t i, char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0) return 0;
    // An index outside the outputs and an unset slot both give null here and end as the empty
    // text.
    const std::string* text = i < formulas_.size() && formulas_[i] ? &*formulas_[i] : nullptr;
    // One place is kept for the terminator: a size of 4 takes 3 characters of a longer formula, a
    // size of 1 takes none.
    const size_t kept = text ? std::min(text->size(), size - 1) : 0;
    if (kept > 0) std::memcpy(buffer, text->data(), kept);
    buffer[kept] = '\0';
    return 0;
}

LTStatus LTUPNTrafo::SetFormula(uint32_t i, const char* text)
{
    if (i >= formulas_.size()) return kStatusIllegalArgument;
    if (text == nullptr) {
        formulas_[i].reset();
        return 0;
    }
    // A text of exactly 255 characters is accepted, as it fills 256 bytes with its terminator. A
    // refused text leaves the stored formula in place.
    if (std::strlen(text) > kMaxFormulaLength) return kStatusIllegalArgument;
    formulas_[i] = std::string(text);
    return 0;
}

LTStatus LTUPNTrafo::SetVariable(const char* name, double value)
{
    return calculator_.SetVariable(name, value);
}

LTStatus LTUPNTrafo::Reset()
{
    return calculator_.Reset();
}

namespace {

void FormulaKey(uint32_t i, char* key, size_t size)
{
    // Keys count from one while slots count from zero: slot 0 is "Text1".
    std::snprintf(key, size, "Text%u", i + 1);
}

}  // namespace

LTStatus LTUPNTrafo::Write(PropertyList* tree) const
{
    StatusCode status = PListSetString(tree, "Type", "LTUPNTrafo");
    if (status == kStatusOk) status = PListSetInt(tree, "SrcDim", int32_t(srcDim_));
    if (status == kStatusOk) status = PListSetInt(tree, "DstDim", int32_t(formulas_.size()));
    for (uint32_t i = 0; i < formulas_.size() && status == kStatusOk; ++i) {
        // The numbering keeps its gaps: with slots 0 and 2 set, "Text1" and "Text3" are written,
        // and "DstDim" still says 3.
        if (!formulas_[i]) continue;
        char key[24];
        FormulaKey(i, key, sizeof key);
        status = PListSetString(tree, key, formulas_[i]->c_str());
    }
    return status;
}

LTStatus LTUPNTrafo::Read(const PropertyList* tree)
{
    // Dimensions out of range leave the current ones.
    const int32_t srcDim = PListGetInt(tree, "SrcDim", int32_t(srcDim_));
    const int32_t dstDim = PListGetInt(tree, "DstDim", int32_t(formulas_.size()));
    // The sign is tested before the conversion, which would turn -1 into a huge unsigned count.
    if (srcDim >= 0) SetSrcDim(uint32_t(srcDim));
    // Old formulas are dropped on either path, so none survives beside the ones read. A "DstDim"
    // of 150 is refused, for example, and the present number of slots is kept but emptied.
    if (dstDim < 0 || SetDstDim(uint32_t(dstDim)) != 0) formulas_.assign(formulas_.size(), std::nullopt);
    for (uint32_t i = 0; i < formulas_.size(); ++i) {
        char key[24];
        FormulaKey(i, key, sizeof key);
        // A missing key, like a refused formula, leaves the output unset.
        SetFormula(i, PListGetString(tree, key, nullptr));
    }
    return 0;
}
