// Fuzz target for the engine's stage tables: arbitrary bytes are opened as a
// profile through a memory file; every stage initialiser runs in both
// directions with the intents 0, 1, 2 and 1028, every stage that was read
// runs through its kernel with several part flags on a few colours, and the
// tables are freed.
#include "FuzzProfileInput.h"
#include "icc/Profile/IccProfile.h"
#include "icc/Engine/IccStage.h"

#include <cstdint>
#include <vector>

namespace {

// Each row fills all kIccStageChannels entries, because the channel count a stage uses depends on
// the profile. The rows cover both ends of the range, mixed mid values and neighbours that jump
// between 0 and 65535.
const uint16_t kColours[][kIccStageChannels] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535},
    {32768, 32896, 32896, 1000, 20000, 40000, 60000, 5, 65534, 12345},
    {65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0},
};
const IccStageFlags kFlags[] = {1, 2, 3, 4, 6, 7};

// Runs the kernel matching the stage's kind 48 times: 4 colours, 6 flag values, and skip off and
// on. The stage must come from an initialiser that answered kStatusOk.
void RunKernels(IccMatchStage* stage)
{
    for (const auto& colour : kColours) {
        for (IccStageFlags flags : kFlags) {
            for (bool skip : {false, true}) {
                // Source and destination are the same array, so a kernel overwrites its input. The
                // colour is copied afresh for each run, or later flags would start from earlier
                // results.
                uint16_t words[kIccStageChannels];
                for (int i = 0; i < kIccStageChannels; ++i) words[i] = colour[i];
                switch (stage->kind) {
                case kIccStageMatrixTrcForward:
                    IccEvalMatrixTrcForward(&stage->data.matrixTrc, words, words, flags, skip);
                    break;
                case kIccStageMatrixTrcInverse:
                    IccEvalMatrixTrcInverse(&stage->data.matrixTrc, words, words, flags, skip);
                    break;
                case kIccStageGrayForward: IccEvalGrayForward(&stage->data.gray, words, words, flags, skip); break;
                case kIccStageGrayInverse: IccEvalGrayInverse(&stage->data.gray, words, words, flags, skip); break;
                case kIccStageLut: IccEvalLutStage(stage, words, words, flags, skip); break;
                default: break;
                }
            }
        }
        // The colour table is optional in a LUT stage, so its presence is tested first. This call
        // takes no flags and therefore runs once per colour.
        if (stage->kind == kIccStageLut && stage->data.lut.clutPresent) {
            double in[kIccStageChannels], out[kIccStageChannels];
            // Scales 16-bit words to 0..1: 65535 gives exactly 1.0, 32768 about 0.500008.
            for (int i = 0; i < kIccStageChannels; ++i) in[i] = colour[i] / 65535.0;
            IccEvalStageClut(&stage->data.lut, in, out);
        }
    }
}

void TryStage(IccProfile* profile, IccStageKind kind, uint32_t direction, int16_t intent)
{
    // Zeroed first, because IccFreeStageData below also runs when the initialiser fails partway.
    IccMatchStage stage{};
    stage.profile = profile;
    stage.kind = kind;
    stage.direction = direction;
    stage.intent = intent;
    StatusCode status;
    // The kind picks the initialiser here and the kernel in RunKernels, so both work on the same
    // member of data.
    switch (kind) {
    case kIccStageMatrixTrcForward:
    case kIccStageMatrixTrcInverse:
        status = IccInitMatrixTrcStage(&stage.data.matrixTrc, profile, direction, intent);
        break;
    case kIccStageGrayForward:
    case kIccStageGrayInverse: status = IccInitGrayStage(&stage.data.gray, profile, direction, intent); break;
    default: status = IccInitLutStage(&stage.data.lut, profile, direction, intent); break;
    }
    if (status == kStatusOk) RunKernels(&stage);
    IccFreeStageData(&stage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // This copy stays in scope until the profile opened on it has been freed.
    std::vector<uint8_t> file(data, data + size);
    IccProfile* profile = FuzzOpenProfile(file);
    if (profile == nullptr) return 0;
    for (uint32_t direction : {0u, 1u}) {
        for (int16_t intent : {int16_t(0), int16_t(1), int16_t(2), int16_t(1028)}) {
            // Kind and direction must agree: 0 goes with the forward kinds, 1 with the inverse
            // ones. The LUT stage has one kind for both. One profile gives 2 x 4 x 3 = 24 stages.
            TryStage(profile, direction == 0 ? kIccStageMatrixTrcForward : kIccStageMatrixTrcInverse, direction, intent);
            TryStage(profile, direction == 0 ? kIccStageGrayForward : kIccStageGrayInverse, direction, intent);
            TryStage(profile, kIccStageLut, direction, intent);
        }
    }
    IccFreeProfile(profile);
    return 0;
}
