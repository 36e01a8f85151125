// The numeric fields of each tag type, by offset from the start of the tag.
// Text, names and byte tables are never converted. Every count and offset read
// here only steers the plan; the plan refuses anything outside the tag.
#include "icc/Profile/IccTagLayouts.h"

#include "icc/Profile/IccProfile.h"

#include <algorithm>

namespace {

uint64_t RoundUp4(uint64_t n)
{
    return IccSaturatingAdd(n, 3) & ~uint64_t(3);
}

// Parameters of a parametric curve by function type; types above 4 have none
// defined and keep only their signature and function type converted.
uint32_t ParametricCount(uint16_t functionType)
{
    static constexpr uint32_t kCounts[] = {1, 3, 4, 5, 7};
    return functionType < 5 ? kCounts[functionType] : 0;
}

uint64_t PlanCurveBody(IccSwapPlan& plan, uint64_t at, IccSignature type)
{
    if (type == IccSig("curv")) {
        const uint32_t count = plan.Word32(at + 8);
        plan.Words(at + 12, count, 2);
        return RoundUp4(12 + 2 * uint64_t(count));
    }
    if (type == IccSig("para")) {
        const uint32_t count = ParametricCount(plan.Word16(at + 8));
        plan.Words(at + 12, count, 4);
        return 12 + 4 * uint64_t(count);
    }
    return 8;
}

void PlanCurveSet(IccSwapPlan& plan, uint64_t at, uint32_t curves)
{
    for (uint32_t i = 0; i < curves && plan.Ok(); ++i) at = IccSaturatingAdd(at, IccPlanCurve(plan, at));
}

// A 'desc' tag: a field that does not lie inside the tag is left alone.
void PlanDescription(IccSwapPlan& plan)
{
    if (!plan.Inside(8, 4)) return;
    const uint64_t ascii = plan.Word32(8);
    if (!plan.Inside(12 + ascii, 4)) return;
    plan.Word32(12 + ascii);
    if (!plan.Inside(16 + ascii, 4)) return;
    const uint64_t unicode = plan.Word32(16 + ascii);
    const uint64_t scriptCode = 20 + ascii + 2 * unicode;
    if (plan.Inside(scriptCode, 2)) plan.Word16(scriptCode);
}

// A 'desc' structure embedded in a profile sequence: it must lie wholly inside
// the tag, since the next structure starts after it. Answers its length.
uint64_t PlanEmbeddedDescription(IccSwapPlan& plan, uint64_t at)
{
    const uint64_t ascii = plan.Word32(at + 8);
    plan.Word32(at + 12 + ascii);
    const uint64_t unicode = plan.Word32(at + 16 + ascii);
    const uint64_t length = 90 + ascii + 2 * unicode;
    if (!plan.Inside(at, length)) plan.Fail();
    plan.Word16(at + 20 + ascii + 2 * unicode);
    return length;
}

// The records of an 'mluc' structure at at: language, country, length, offset.
void PlanLocalizedRecords(IccSwapPlan& plan, uint64_t at, uint32_t records)
{
    if (!plan.Inside(at + 16, IccSaturatingMultiply(records, 12))) plan.Fail();
    for (uint64_t i = 0; i < records && plan.Ok(); ++i) {
        plan.Words(at + 16 + 12 * i, 2, 2);
        plan.Words(at + 20 + 12 * i, 2, 4);
    }
}

// An 'mluc' tag: the records, then every UTF-16 word after them to the end.
void PlanLocalizedUnicode(IccSwapPlan& plan)
{
    const uint32_t records = plan.Word32(8);
    const uint32_t recordSize = plan.Word32(12);
    PlanLocalizedRecords(plan, 0, records);
    const uint64_t declared = IccSaturatingAdd(16, IccSaturatingMultiply(recordSize, records));
    if (!plan.Ok() || declared > plan.Size()) {
        plan.Fail();
        return;
    }
    plan.Words(16 + 12 * uint64_t(records), (plan.Size() - declared) / 2, 2);
}

// An 'mluc' structure embedded in a profile sequence: it ends where its
// farthest string ends. Answers its length.
uint64_t PlanEmbeddedLocalizedUnicode(IccSwapPlan& plan, uint64_t at)
{
    const uint32_t records = plan.Word32(at + 8);
    plan.Word32(at + 12);
    PlanLocalizedRecords(plan, at, records);
    const uint64_t strings = 16 + 12 * uint64_t(records);
    uint64_t end = strings;
    for (uint64_t i = 0; i < records && plan.Ok(); ++i) {
        const uint64_t length = plan.Peek32(at + 20 + 12 * i);
        const uint64_t offset = plan.Peek32(at + 24 + 12 * i);
        end = std::max(end, IccSaturatingAdd(offset, length));
    }
    plan.Words(at + strings, (end - strings) / 2, 2);
    return end;
}

uint64_t PlanEmbeddedText(IccSwapPlan& plan, uint64_t at)
{
    const IccSignature type = plan.Word32(at);
    if (type == IccSig("desc")) return PlanEmbeddedDescription(plan, at);
    if (type == IccSig("mluc")) return PlanEmbeddedLocalizedUnicode(plan, at);
    plan.Fail(); // no other structure tells its own length
    return 0;
}

bool TextStructureAt(const IccSwapPlan& plan, uint64_t at)
{
    const IccSignature type = plan.Probe32(at);
    return type == IccSig("desc") || type == IccSig("mluc");
}

// Where the structure after an embedded text of length bytes from start
// begins. Some writers (LittleCMS) pad each 'desc' inside a sequence with
// zeros to a multiple of 4 bytes; when the next text (lookAhead bytes further)
// is not where the plain length puts it but after such padding, the padding
// belongs to the description and stays as it is.
uint64_t AfterEmbeddedText(IccSwapPlan& plan, uint64_t start, uint64_t length, uint64_t lookAhead)
{
    const uint64_t end = IccSaturatingAdd(start, length);
    const uint64_t padding = (4 - length % 4) % 4;
    if (!plan.Ok() || padding == 0 || TextStructureAt(plan, end + lookAhead)) return end;
    if (!TextStructureAt(plan, end + padding + lookAhead)) return end;
    for (uint64_t i = 0; i < padding; ++i)
        if (!plan.Inside(end + i, 1) || plan.Probe8(end + i) != 0) return end;
    for (uint64_t i = 0; i < padding; ++i) plan.Byte(end + i);
    return end + padding;
}

void PlanProfileSequence(IccSwapPlan& plan)
{
    const uint32_t count = plan.Word32(8);
    uint64_t at = 12;
    for (uint32_t i = 0; i < count && plan.Ok(); ++i) {
        plan.Words(at, 5, 4); // manufacturer, model, attributes (two words), technology
        at += 20;
        at = AfterEmbeddedText(plan, at, PlanEmbeddedText(plan, at), 0); // the model text follows
        const uint64_t length = PlanEmbeddedText(plan, at);
        // The next description's text comes after its 20 bytes of numbers.
        if (i + 1 < count) at = AfterEmbeddedText(plan, at, length, 20);
    }
}

// Grid points ^ inputs, saturating.
uint64_t GridPower(uint8_t grid, uint8_t inputs)
{
    uint64_t points = 1;
    for (uint8_t i = 0; i < inputs; ++i) points = IccSaturatingMultiply(points, grid);
    return points;
}

void PlanLut16(IccSwapPlan& plan)
{
    const uint8_t inputs = plan.Byte(8);
    const uint8_t outputs = plan.Byte(9);
    const uint8_t grid = plan.Byte(10);
    plan.Words(12, 9, 4);
    const uint16_t inputEntries = plan.Word16(48);
    const uint16_t outputEntries = plan.Word16(50);
    uint64_t words = IccSaturatingMultiply(inputEntries, inputs);
    words = IccSaturatingAdd(words, IccSaturatingMultiply(GridPower(grid, inputs), outputs));
    words = IccSaturatingAdd(words, IccSaturatingMultiply(outputEntries, outputs));
    plan.Words(52, words, 2);
}

void PlanClut(IccSwapPlan& plan, uint64_t at, uint8_t inputs, uint8_t outputs)
{
    if (!plan.Inside(at, 20)) {
        plan.Fail();
        return;
    }
    if (plan.Byte(at + 16) != 2) return; // 8-bit tables are bytes
    if (inputs > 16) {                   // only 16 grid sizes are stored
        plan.Fail();
        return;
    }
    uint64_t points = outputs;
    for (uint8_t i = 0; i < inputs; ++i) points = IccSaturatingMultiply(points, plan.Byte(at + i));
    plan.Words(at + 20, points, 2);
}

// 'mAB ' (aToB) and 'mBA ' (bToA): five element offsets, 0 for an absent one.
void PlanLutAB(IccSwapPlan& plan, bool aToB)
{
    const uint8_t inputs = plan.Byte(8);
    const uint8_t outputs = plan.Byte(9);
    uint32_t offsets[5];
    for (int i = 0; i < 5; ++i) offsets[i] = plan.Word32(12 + 4 * i);
    const uint32_t bmCurves = aToB ? outputs : inputs;
    const uint32_t aCurves = aToB ? inputs : outputs;
    if (offsets[0] != 0) PlanCurveSet(plan, offsets[0], bmCurves);
    if (offsets[1] != 0) plan.Words(offsets[1], 12, 4);
    if (offsets[2] != 0) PlanCurveSet(plan, offsets[2], bmCurves);
    if (offsets[3] != 0) PlanClut(plan, offsets[3], inputs, outputs);
    if (offsets[4] != 0) PlanCurveSet(plan, offsets[4], aCurves);
}

void PlanNamedColors2(IccSwapPlan& plan)
{
    plan.Word32(8);
    const uint32_t colors = plan.Word32(12);
    const uint64_t coordinates = 3 + uint64_t(plan.Word32(16));
    const uint64_t entry = 32 + 2 * coordinates;
    uint64_t at = 84;
    for (uint32_t i = 0; i < colors && plan.Ok(); ++i, at = IccSaturatingAdd(at, entry))
        plan.Words(at + 32, coordinates, 2);
}

void PlanColorantTable(IccSwapPlan& plan)
{
    const uint32_t count = plan.Word32(8);
    if (!plan.Ok()) return;
    // Only the entries that lie wholly inside the tag (38 bytes each from 12).
    const uint64_t entries = std::min<uint64_t>(count, (plan.Size() - 12) / 38);
    for (uint64_t i = 0; i < entries; ++i) plan.Words(12 + 38 * i + 32, 3, 2);
}

void PlanUcrBg(IccSwapPlan& plan)
{
    const uint64_t ucr = plan.Word32(8);
    plan.Words(12, ucr, 2);
    const uint64_t bg = plan.Word32(12 + 2 * ucr);
    plan.Words(16 + 2 * ucr, bg, 2);
}

} // namespace

uint64_t IccPlanCurve(IccSwapPlan& plan, uint64_t at)
{
    const IccSignature type = plan.Word32(at);
    return PlanCurveBody(plan, at, type);
}

void IccPlanTag(IccSwapPlan& plan)
{
    const IccSignature type = plan.Word32(0);
    if (!plan.Ok()) return;
    const uint64_t size = plan.Size();
    switch (type) {
    case IccSig("curv"):
    case IccSig("para"):
        PlanCurveBody(plan, 0, type);
        break;
    case IccSig("desc"): PlanDescription(plan); break;
    case IccSig("mluc"): PlanLocalizedUnicode(plan); break;
    case IccSig("XYZ "): plan.Words(8, (size - std::min<uint64_t>(size, 8)) / 12 * 3, 4); break;
    case IccSig("sf32"): plan.Words(8, (size - std::min<uint64_t>(size, 8)) / 4, 4); break;
    case IccSig("sig "):
    case IccSig("data"):
        plan.Word32(8);
        break;
    case IccSig("dtim"): plan.Words(8, 6, 2); break;
    case IccSig("meas"): // observer, backing XYZ, geometry, flare, illuminant type
    case IccSig("view"): // illuminant XYZ, surround XYZ, illuminant type
        plan.Words(8, 7, 4);
        break;
    case IccSig("chrm"): {
        const uint16_t channels = plan.Word16(8);
        plan.Word16(10);
        plan.Words(12, 2 * uint64_t(channels), 4);
        break;
    }
    case IccSig("clrt"): PlanColorantTable(plan); break;
    case IccSig("clro"): plan.Word32(8); break;
    case IccSig("ncol"): plan.Words(8, 2, 4); break;
    case IccSig("ncl2"): PlanNamedColors2(plan); break;
    case IccSig("scrn"): {
        plan.Word32(8);
        const uint32_t channels = plan.Word32(12);
        plan.Words(16, 3 * uint64_t(channels), 4);
        break;
    }
    case IccSig("bfd "): PlanUcrBg(plan); break;
    case IccSig("pseq"): PlanProfileSequence(plan); break;
    case IccSig("mft1"): plan.Words(12, 9, 4); break;
    case IccSig("mft2"): PlanLut16(plan); break;
    case IccSig("mAB "): PlanLutAB(plan, true); break;
    case IccSig("mBA "): PlanLutAB(plan, false); break;
    default: break; // 'text' and unknown types: the signature only
    }
}
