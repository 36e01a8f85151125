// The shuffle: the Lab working copy, the profile route to it, and the
// improving exchanges.
#include "filters/Layout/ChaotifyFilter.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathNames.h"
#include "foundation/Numerics/Arithmetic/NumRandom.h"
#include "foundation/System/SysUtils.h"
#include "icc/Engine/IccMatch.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Dialogs/Alerts.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kProfileMissing = "Profile 'Chaotify.icc' not found, DefaultConversion will be used.";
constexpr uint16_t kAbsoluteColorimetric = 3;

// Empty means the default folders. SetProfileFolder writes it and FindProfile reads it at each
// run.
std::string g_profileFolder;

// The squared distance over three channels: differences of 3, 4 and 0 give 25. Results are only
// compared with each other, and leaving out the root keeps their order.
double Distance(const double* a, const double* b)
{
    double sum = 0;
    for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// The first existing "Chaotify.icc" of the folders; empty when none.
std::string FindProfile()
{
    std::vector<std::string> folders;
    // A folder that was set replaces the default folders; they are not searched as a fallback.
    if (!g_profileFolder.empty()) {
        folders.push_back(g_profileFolder);
    } else {
        folders.push_back(UiUserDataFolder());
        char program[kPathBufferSize] = "";
        if (SysGetExeFolder(program, sizeof program) == kStatusOk) folders.emplace_back(program);
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        char path[kPathBufferSize] = "";
        if (PathJoin(path, folder.c_str(), kChaotifyProfileName) == kStatusOk && FileExists(path)) return path;
    }
    return {};
}

// Lets Run hold the match in a unique_ptr, which frees it on every return.
struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};

} // namespace

int32_t FindSmallest(const double* values, int32_t n)
{
    int32_t smallest = 0;
    for (int32_t i = 1; i < n; ++i)
        if (values[i] < values[smallest]) smallest = i;
    return smallest;
}

void TChaotifyPI::SetProfileFolder(const char* folder) { g_profileFolder = folder != nullptr ? folder : ""; }

TChaotifyPI::TChaotifyPI() { SetDialogNumber(kChaotifyDialog); }

// The match returned belongs to the caller. Null is no failure of the run: Run then converts with
// ColorConvert.
IccMatch* TChaotifyPI::LinkProfile(ColorDataType sourceType)
{
    IccMatch* match = IccNewMatch();
    const std::string path = FindProfile();
    FileSpec spec;
    bool linked = match != nullptr && !path.empty() && PathSet(&spec, path.c_str()) == kStatusOk &&
                  IccLinkProfileFiles(match, 0, kColorLab, 1, &spec, &kAbsoluteColorimetric) == kStatusOk;
    // A profile for another kind of data would read the document's channels
    // as something they are not.
    if (linked && IccGetMatchSourceSpace(match) != sourceType) linked = false;
    if (linked) return match;
    // A match that failed to link, or links from another space, is freed before the message, so a
    // null result leaves nothing behind.
    if (match != nullptr) IccFreeMatch(match);
    UiMessageBox(kProfileMissing, 0, "", GetWindow(), 0, 0);
    return nullptr;
}

// The destination starts as a plain copy of the source, and lab holds the Lab value of each
// destination patch at the same index. ShuffleStep relies on this pairing and exchanges entries in
// both.
StatusCode TChaotifyPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr)
        return kStatusIllegalArgument;
    THandleColor* source = record->source;
    THandleColor* destination = record->destination;
    THandleTC* lab = new (std::nothrow) THandleTC;
    if (lab == nullptr) return kStatusOutOfMemory;
    StatusCode status = lab->Create(source->GetWidth(), source->GetHeight(), count_, kColorLab);
    if (status != kStatusOk) {
        lab->Release();
        return kStatusOutOfMemory;
    }
    std::unique_ptr<IccMatch, MatchFree> match(LinkProfile(sourceType_));
    for (int32_t i = 0; i < count_ && status == kStatusOk; ++i) {
        ColorValue value{};
        status = source->GetColor(i, value.values);
        if (status == kStatusOk) status = destination->SetColor(i, value);
        // The names and device values move with the colours below.
        if (status == kStatusOk) status = DocumentCarryPatch(source, i, destination, i);
        ColorValue converted{};
        if (status == kStatusOk) {
            status = match != nullptr ? IccApplyMatchToValues(match.get(), value.values, converted.values)
                                      : ColorConvert(sourceType_, value, kColorLab, converted.values);
        }
        if (status == kStatusOk) status = lab->SetColor(i, converted);
    }
    // Fewer than three patches leave no patch to exchange with.
    if (status == kStatusOk && count_ >= 3) {
        // A step that finds no improving exchange is the normal end of the shuffle, so its status
        // does not become the run's: the order reached so far is kept.
        for (int32_t step = 0; step < kChaotifyMaxSteps; ++step)
            if (ShuffleStep(destination, lab) != kStatusOk) break;
    }
    lab->Release();
    return status;
}

StatusCode TChaotifyPI::ShuffleStep(THandleColor* destination, THandleColor* lab)
{
    const int32_t n = destination != nullptr ? destination->GetCount() : 0;
    if (lab == nullptr || n < 3 || lab->GetCount() < n) return kStatusGeneralError;
    std::vector<double> values;
    std::vector<double> distances;
    // The vectors report a lack of memory by throwing, while the callers expect a status.
    try {
        values.resize(size_t(n) * 3);
        distances.resize(size_t(n) - 1);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    for (int32_t i = 0; i < n; ++i) {
        double colour[kColorValueChannels] = {};
        const StatusCode status = lab->GetColor(i, colour);
        if (status != kStatusOk) return status;
        std::copy(colour, colour + 3, &values[size_t(i) * 3]);
    }
    // The pointers lead into the copy of the Lab values, which stays unchanged during the step, so
    // the distances below describe the order before the exchange.
    const auto at = [&values](int32_t i) { return &values[size_t(i) * 3]; };
    // Entry c is the pair c and c + 1, so n patches give n - 1 distances. The smallest one makes
    // c0 the first patch of the closest pair, and c0 + 1 always exists.
    for (int32_t c = 0; c + 1 < n; ++c) distances[size_t(c)] = Distance(at(c), at(c + 1));
    const int32_t c0 = FindSmallest(distances.data(), n - 1);

    ColorValue first{};
    StatusCode status = destination->GetColor(c0, first.values);
    if (status != kStatusOk) return status;

    // Neighbours that do not exist take no part in the comparison.
    const auto smallest = [n](std::initializer_list<std::pair<int32_t, double>> candidates) {
        // No squared distance is negative, so -1 can mark that no candidate has been taken yet.
        double best = -1;
        for (const auto& [neighbour, distance] : candidates)
            if (neighbour >= 0 && neighbour < n && (best < 0 || distance < best)) best = distance;
        return best;
    };
    NumRandomSeedFromTime();
    for (int32_t attempt = 0; attempt < kChaotifyMaxAttempts; ++attempt) {
        // For a non-negative draw l lies in 1 to n - 2, with n = 10 in 1 to 8. Both neighbours of
        // l therefore exist, and the first and last patches are never drawn as partners.
        const int32_t l = NumRandomNext() % (n - 2) + 1;
        if (l == c0 || l == c0 - 1) continue;
        // The pairs touching either place, as they stand. Because c0 begins the closest pair of
        // the whole chart, the result equals distances[c0].
        const double now = smallest({{l - 1, Distance(at(l), at(l - 1))},
                                     {l + 1, Distance(at(l), at(l + 1))},
                                     {c0 - 1, c0 > 0 ? Distance(at(c0), at(c0 - 1)) : 0},
                                     {c0 + 1, Distance(at(c0), at(c0 + 1))}});
        // The same places with the two patches exchanged. If l is c0 + 1, the first entry measures
        // a patch against itself and gives 0, so that draw is always refused below.
        const double swapped = smallest({{l - 1, Distance(at(c0), at(l - 1))},
                                         {l + 1, Distance(at(c0), at(l + 1))},
                                         {c0 - 1, c0 > 0 ? Distance(at(l), at(c0 - 1)) : 0},
                                         {c0 + 1, Distance(at(l), at(c0 + 1))}});
        // Only a strict gain counts: with now at 4, new distances of 9, 16, 6 and 12 give 6 and
        // are accepted, while a smallest of 4 is not. Equal exchanges could otherwise go back and
        // forth.
        if (!(swapped > now)) continue;
        ColorValue other{};
        status = destination->GetColor(l, other.values);
        if (status != kStatusOk) return status;
        ColorValue labFirst{}, labOther{};
        std::copy(at(c0), at(c0) + 3, labFirst.values);
        std::copy(at(l), at(l) + 3, labOther.values);
        labFirst.type = labOther.type = kColorLab;
        // Both documents must get the same exchange; otherwise the next step would measure Lab
        // values that belong to patches at other places.
        status = lab->SetColor(l, labFirst);
        if (status == kStatusOk) status = lab->SetColor(c0, labOther);
        if (status == kStatusOk) status = destination->SetColor(l, first);
        if (status == kStatusOk) status = destination->SetColor(c0, other);
        if (status == kStatusOk) status = DocumentExchangeCarried(destination, l, c0);
        return status;
    }
    return kStatusGeneralError;
}

// Gives null when memory runs out, since the allocation does not throw.
TFilterDialog* NewChaotifyFilter(int32_t, intptr_t) { return new (std::nothrow) TChaotifyPI; }
