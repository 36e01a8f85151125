// Engine kinds 6 and 7: the plug-in colour-matching module. The module is
// loaded on demand and bound by its seven entry points; it stays loaded as
// long as one transform holds a reference, and every transform has an
// instance of its own, so transforms never share or unload each other's state.
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Transforms/IccTrafoEngines.h"
#include "icc/SampleCmm/SampleIccCmmApi.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The program-wide module: its handle, entry points and the number of
// references taken by IccLoadPluginCmm. The user-interface thread alone
// creates and frees transforms.
struct PluginCmm {
    PluginHandle module = nullptr;
    int32_t references = 0;
    IccCmmNewInstanceProc newInstance = nullptr;
    IccCmmDeleteInstanceProc deleteInstance = nullptr;
    IccCmmAddProfileProc addProfile = nullptr;
    IccCmmPrepareProc prepare = nullptr;
    IccCmmApplyProc apply = nullptr;
    IccCmmSpaceProc sourceSpace = nullptr;
    IccCmmSpaceProc destSpace = nullptr;
};

PluginCmm& Cmm()
{
    static PluginCmm state;
    return state;
}

template <typename Proc>
bool Bind(PluginHandle module, const char* name, Proc* out)
{
    *out = reinterpret_cast<Proc>(PluginGetProcAddress(module, name));
    return *out != nullptr;
}

// Opens a module and binds all seven entry points; 21524, and the module
// closed again, when one is missing or the module cannot be opened.
StatusCode LoadAndBind(const char* path, bool* opened)
{
    PluginCmm& cmm = Cmm();
    PluginHandle module = nullptr;
    const StatusCode status = PluginLoad(path, &module);
    *opened = module != nullptr;
    if (status != kStatusOk || module == nullptr) {
        if (module != nullptr) PluginFreeLibrary(module);
        return kStatusComponentMissing;
    }
    PluginCmm bound;
    bound.module = module;
    const bool all = Bind(module, kIccCmmNewInstanceName, &bound.newInstance) &&
                     Bind(module, kIccCmmDeleteInstanceName, &bound.deleteInstance) &&
                     Bind(module, kIccCmmAddProfileName, &bound.addProfile) &&
                     Bind(module, kIccCmmPrepareName, &bound.prepare) &&
                     Bind(module, kIccCmmApplyName, &bound.apply) &&
                     Bind(module, kIccCmmSourceSpaceName, &bound.sourceSpace) &&
                     Bind(module, kIccCmmDestSpaceName, &bound.destSpace);
    if (!all) {
        PluginFreeLibrary(module);
        return kStatusComponentMissing;
    }
    bound.references = 1;
    cmm = bound;
    return kStatusOk;
}

} // namespace

StatusCode IccLoadPluginCmmFrom(const char* path, PluginHandle* outModule)
{
    if (path == nullptr || outModule == nullptr) return kStatusIllegalArgument;
    PluginCmm& cmm = Cmm();
    if (cmm.references == 0) {
        bool opened = false;
        const StatusCode status = LoadAndBind(path, &opened);
        if (status != kStatusOk) return status;
    } else {
        ++cmm.references;
    }
    *outModule = cmm.module;
    return kStatusOk;
}

StatusCode IccLoadPluginCmm(PluginHandle* outModule)
{
    if (outModule == nullptr) return kStatusIllegalArgument;
    PluginCmm& cmm = Cmm();
    if (cmm.references > 0) return IccLoadPluginCmmFrom(kIccCmmModuleName, outModule);
    // The program folder first, then its "Modules" folder; never the
    // library search path or the current folder.
    for (const std::string& path : {std::string(kIccCmmModuleName), std::string("Modules/") + kIccCmmModuleName}) {
        bool opened = false;
        const StatusCode status = LoadAndBind(path.c_str(), &opened);
        if (status == kStatusOk) {
            *outModule = cmm.module;
            return kStatusOk;
        }
        if (opened) return status; // a module that is there but incomplete
    }
    return kStatusComponentMissing;
}

void IccReleasePluginCmm()
{
    PluginCmm& cmm = Cmm();
    if (cmm.references <= 0) return;
    if (--cmm.references > 0) return;
    PluginFreeLibrary(cmm.module);
    cmm = PluginCmm{};
}

namespace {

// Adds the profiles to a new instance (replacing one made before) by link and
// prepares it; with goingOn, the last profile once more with the intent of
// the link it ends, as the first of a link of its own, which the module takes
// from its device side. Sets the trafo's spaces.
StatusCode LinkPluginProfiles(IccTrafo* trafo, int16_t count, const FileSpec* files, const uint16_t* intents,
                              bool goingOn)
{
    PluginCmm& cmm = Cmm();
    if (trafo->engine->pluginInstance != nullptr) cmm.deleteInstance(&trafo->engine->pluginInstance);
    trafo->engine->pluginInstance = nullptr;
    void* instance = cmm.newInstance();
    if (instance == nullptr) return kStatusOutOfMemory;
    trafo->engine->pluginInstance = instance; // freed with the engine from here on
    // Each link adds its two profiles: a middle profile twice, with the
    // intent of the link it closes and of the link it opens. The entry after
    // a row's links is the last profile once more, for goingOn.
    struct Link {
        int profile;
        int intent;
    };
    static const Link kLinks[3][5] = {{{0, 0}}, {{0, 0}, {1, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 1}}};
    static const int kLinkCounts[3] = {1, 2, 4};
    const int32_t flag = trafo->kind == kIccEnginePluginOptimised ? 1 : 0;
    const int links = kLinkCounts[count - 1] + (goingOn ? 1 : 0);
    for (int k = 0; k < links; ++k) {
        const Link& link = kLinks[count - 1][k];
        const int32_t intent = intents != nullptr ? intents[link.intent] : 0;
        if (cmm.addProfile(instance, &files[link.profile], intent, flag) != 0) return kStatusIllegalArgument;
    }
    if (cmm.prepare(instance) != 0) return kStatusIllegalArgument;
    trafo->sourceSpace = cmm.sourceSpace(instance);
    trafo->destSpace = cmm.destSpace(instance);
    return kStatusOk;
}

} // namespace

StatusCode IccNewPluginEngine(IccTrafo* trafo, ColorDataType destOverride, int16_t count, const FileSpec* files,
                              const uint16_t* intents)
{
    // Links are made for one to three profiles; any other count would leave
    // the module with nothing to prepare.
    if (count < 1 || count > 3 || files == nullptr) return kStatusIllegalArgument;
    PluginHandle module = nullptr;
    StatusCode status = IccLoadPluginCmm(&module);
    if (status != kStatusOk) return status;
    status = LinkPluginProfiles(trafo, count, files, intents, false);
    // The module tells where the chain ends only once it is prepared.
    if (status == kStatusOk && IccGoesOnToConnectionSpace(destOverride, trafo->destSpace, count))
        status = LinkPluginProfiles(trafo, count, files, intents, true);
    // Without an instance the engine holds no reference to give back.
    if (status != kStatusOk && trafo->engine->pluginInstance == nullptr) IccReleasePluginCmm();
    if (status != kStatusOk) return status;
    // A pixel passes through the engine's ten words.
    if (ColorGetChannelCount(trafo->sourceSpace) > kIccStageChannels ||
        ColorGetChannelCount(trafo->destSpace) > kIccStageChannels)
        return kStatusIllegalArgument;
    return kStatusOk;
}

StatusCode IccApplyPluginEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra)
{
    PluginCmm& cmm = Cmm();
    void* instance = trafo->engine->pluginInstance;
    if (instance == nullptr || cmm.apply == nullptr) return kStatusIllegalArgument;
    const int bytes = trafo->dataFormat == kIccTrafo16Bit ? 2 : 1;
    const size_t sourceStride = size_t(trafo->sourceChannels + sourceExtra) * size_t(bytes);
    const size_t destStride = size_t(trafo->destChannels + destExtra) * size_t(bytes);
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) {
        uint16_t words[kIccStageChannels] = {};
        double values[kIccStageChannels] = {};
        IccExpandSamples(in + size_t(i) * sourceStride, words, trafo->sourceSpace, bytes);
        for (int k = 0; k < trafo->sourceChannels; ++k) values[k] = words[k] / 65535.0;
        cmm.apply(instance, values, values);
        for (int k = 0; k < trafo->destChannels; ++k)
            words[k] = uint16_t(std::clamp(std::lround(values[k] * 65535.0), 0L, 65535L));
        IccShrinkSamples(words, out + size_t(i) * destStride, trafo->destSpace, bytes);
    }
    return kStatusOk;
}

void IccFreePluginEngine(IccTrafoEngine* engine)
{
    if (engine->pluginInstance == nullptr) return;
    Cmm().deleteInstance(&engine->pluginInstance);
    engine->pluginInstance = nullptr;
    IccReleasePluginCmm();
}
