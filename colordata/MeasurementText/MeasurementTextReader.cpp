// The measurement text reader: two passes over the same text. The first
// counts the data rows, collects the fields, chooses the colour group and
// compares the device values with the standard charts; the second fills the
// set created in between with header attributes, names, sample numbers and
// values. The text is never changed and nothing is kept per token.
#include "colordata/MeasurementText/MeasurementTextReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "colordata/Charts/ChartReferences.h"
#include "colordata/MeasurementText/MeasurementTextNumbers.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"
#include "colordata/MeasurementText/MeasurementSpectralFields.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colordata/MeasurementText/MeasurementTextTokens.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Resources/Descrambler.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/Text/Utf16Text.h"

namespace {

constexpr int32_t kMaxClassifiedFields = 20;
constexpr size_t kTextTestLength = 1000;
constexpr int32_t kEciRowLength = 33;
constexpr int32_t kEciSetCount = 1485;
constexpr double kDeviceTolerance = 0.01;
// An emission block may hold no emission block of its own.
constexpr int kMaxEmissionDepth = 1;

enum class NamedChart { None, Eci, Iso, Wedge, KeloIso, KeloEci };
enum class Family { None, Eci, Iso };

NamedChart ChartOfFirstToken(std::string_view token)
{
    if (token == "ECI2002") return NamedChart::Eci;
    if (token == "IS12642" || token == "IT8.7/3") return NamedChart::Iso;
    if (token == "FOGRA_MEDIA_WEDGE") return NamedChart::Wedge;
    if (token == "KELO_IS12642") return NamedChart::KeloIso;
    if (token == "KELO_ECI2002") return NamedChart::KeloEci;
    return NamedChart::None;
}

int32_t HeaderKeyIndex(std::string_view token)
{
    for (int32_t k = 0; k < kMeasurementHeaderKeyCount; ++k)
        if (MeasurementEqualsNoCase(token, kMeasurementHeaderKeys[k])) return k;
    return -1;
}

ColorDataType GroupOfField(std::string_view name)
{
    // ArgyllCMS names grey device values (K in percent) so.
    if (MeasurementEqualsNoCase(name, "GRAY_K")) return kColorGray;
    for (const MeasurementGroupField& entry : kMeasurementGroupFields)
        if (MeasurementEqualsNoCase(name, entry.firstField)) return entry.colorSpace;
    return 0;
}

bool IsNameField(std::string_view name)
{
    return name.find("name") != std::string_view::npos || name.find("Name") != std::string_view::npos ||
           name.find("NAME") != std::string_view::npos || name == "SAMPLE_LOC";
}

// A text that describes its spectra as a spectral power (the illuminant
// files of ArgyllCMS and colord): a light, whose values are relative powers
// without the bound of a reflectance.
bool DescribesPower(const ColorDataSet* set)
{
    constexpr std::string_view kPower = "spectral power";
    const std::string_view descriptor = DataSetGetAttribute(set, "DESCRIPTOR", "");
    for (size_t at = 0; at + kPower.size() <= descriptor.size(); ++at)
        if (MeasurementEqualsNoCase(descriptor.substr(at, kPower.size()), kPower)) return true;
    return false;
}

bool IsDeviceSpace(ColorDataType space)
{
    return space == kColorCMY || space == kColorCMYK || space == kColorRGB;
}

// The suffix of an info block keyword ("1_DE" ...), empty for other tokens.
std::string_view InfoBlockSuffix(std::string_view token)
{
    static const char* const kSuffixes[] = {"1_DE", "2_DE", "1_EN", "2_EN"};
    constexpr std::string_view kBegin = "BEGIN_FOGRA_INFO";
    if (token.size() != kBegin.size() + 4 || !MeasurementEqualsNoCase(token.substr(0, kBegin.size()), kBegin)) return {};
    for (const char* suffix : kSuffixes)
        if (MeasurementEqualsNoCase(token.substr(kBegin.size()), suffix)) return suffix;
    return {};
}

// Keywords that describe the text's own structure, or the scale its spectra
// are written in (the set keeps them as fractions): the writer makes its own,
// so none is kept as an attribute.
bool IsStructureKeyword(std::string_view token)
{
    static const char* const kKeywords[] = {"KEYWORD", "NUMBER_OF_FIELDS", "SPECTRAL_NORM"};
    for (const char* keyword : kKeywords)
        if (MeasurementEqualsNoCase(token, keyword)) return true;
    return token.substr(0, 6) == "BEGIN_" || token.substr(0, 4) == "END_";
}

// A header keyword worth keeping: a letter, then letters, digits and "_-./".
bool IsKeywordToken(std::string_view token)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (token.empty() || !letter(token[0])) return false;
    for (char c : token)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '.' && c != '/') return false;
    return true;
}

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using DataSetPtr = std::unique_ptr<ColorDataSet, DataSetDeleter>;

StatusCode ParseTextAtDepth(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                            int depth, bool asEmission, ColorDataSet** outSet);

// A field of one of the three kinds the reader knows.
struct ClassifiedField {
    enum Kind { SampleNumber, Name, Group } kind;
    int32_t index;            // position in the field list
    ColorDataType colorSpace; // of a group
};

// What a data token of one field feeds.
struct FieldRole {
    bool sampleNumber = false;
    bool name = false;
    int16_t groupChannel = -1;   // channel of the chosen colour group
    int16_t deviceChannel = -1;  // channel of the device group (recognition)
    int16_t band = -1;           // column of the chosen spectral group, by wavelength
    bool unreadBand = false;     // column of a spectral group beside the chosen colours
    int16_t rgbChannel = -1;     // channel of an RGB group (its scale)
    int16_t xyzChannel = -1;     // channel of the XYZ group (the colours as written)
    int16_t labChannel = -1;     // channel of the Lab group (the colours as written)
};

// One column of a spectral group.
struct SpectralBand {
    int32_t field;       // position in the field list
    int32_t wavelength;  // nm
};

// A spectral column whose name gives no wavelength.
struct UnplacedBand {
    int32_t field;   // position in the field list
    int32_t prefix;  // of its name
};

class MeasurementReader {
public:
    MeasurementReader(const char* begin, const char* end, ColorDataType wanted, bool names, int depth,
                      bool asEmission)
        : begin_(begin), end_(end), wanted_(wanted), names_(names), depth_(depth), asEmission_(asEmission)
    {
    }

    StatusCode Read(ColorDataSet** outSet)
    {
        ReadFirstToken();
        if (MeasurementIsArgyllNonMeasurementIdentifier(identifier_)) return kStatusChartNoMeasurement;
        StatusCode status = RunPass(1);
        if (status == kStatusOk) status = FinishFirstPass();
        if (status == kStatusOk) status = CreateSet();
        if (status == kStatusOk) status = RunPass(2);
        if (status == kStatusOk && chart_ == NamedChart::Wedge) status = AddReferenceCopy();
        if (status == kStatusOk) status = KeepTextBeyondValues();
        if (status == kStatusOk) status = ScaleSpectra();
        if (status == kStatusOk) status = NoteSpectraNotKept();
        if (status == kStatusOk && (asEmission_ || DescribesPower(set_.get())) &&
            DataSetSaysEmission(set_.get()) == 0)
            status = DataSetSetAttribute(set_.get(), "ILLUMINATION_NAME", "Emission");
        if (status != kStatusOk) return status;
        *outSet = set_.release();
        return kStatusOk;
    }

private:
    enum class State {
        Header, UnknownValue, HeaderValue, SpectralNorm, RowLength, SetCount, FieldList, Data, AfterData, Done
    };

    void ReadFirstToken()
    {
        MeasurementTextTokenizer raw(begin_, end_);
        std::string_view first;
        if (!raw.NextRaw(&first)) return;
        chart_ = ChartOfFirstToken(first);
        identifier_ = first;
        argyll_ = MeasurementIsArgyllIdentifier(first);
        // ArgyllCMS writes spectra in percent unless SPECTRAL_NORM says
        // otherwise, and that scale is the text's word on it.
        if (argyll_) {
            spectralNorm_ = kMeasurementPercentMaximum;
            normStated_ = true;
        }
    }

    bool NamesStandardChart() const { return chart_ == NamedChart::Eci || chart_ == NamedChart::Iso; }

    StatusCode RunPass(int pass)
    {
        pass_ = pass;
        grid_ = {};
        state_ = State::Header;
        firstToken_ = true;
        unknownKey_.clear();
        ClearFields();
        MeasurementTextTokenizer tokens(begin_, end_);
        std::string_view token;
        StatusCode status = kStatusOk;
        while (status == kStatusOk && state_ != State::Done && tokens.Next(&token))
            status = OnToken(tokens, token);
        return status;
    }

    StatusCode OnToken(MeasurementTextTokenizer& tokens, std::string_view token)
    {
        switch (state_) {
        case State::Data:
            return OnDataToken(token, tokens.Quoted());
        case State::FieldList:
            if (MeasurementEqualsNoCase(token, "END_DATA_FORMAT")) {
                state_ = State::Header;
                return kStatusOk;
            }
            return ClassifyField(token);
        case State::HeaderValue:
            state_ = State::Header;
            return pass_ == 2 ? DataSetSetAttribute(set_.get(), kMeasurementHeaderKeys[headerKey_],
                                                    std::string(token).c_str())
                              : StatusCode{kStatusOk};
        case State::UnknownValue:
            // The value of an unknown keyword shares its line; a token on a
            // new line is a keyword of its own.
            state_ = State::Header;
            if (tokens.StartsLine()) return OnHeaderToken(tokens, token);
            grid_.Note(unknownKey_, token);
            return KeepUnknownKeyword(token);
        case State::SpectralNorm:
            state_ = State::Header;
            // A norm that is no positive number leaves the values as they are.
            if (double norm = 0; MeasurementParseValue(token, &norm) && norm > 0 && std::isfinite(norm)) {
                spectralNorm_ = norm;
                normStated_ = true;
            }
            return kStatusOk;
        case State::RowLength:
            state_ = State::Header;
            rowLength_ = MeasurementLeadingDigits(token, kDataSetMaxPatches);
            positional_ = true;
            return rowLength_ > kDataSetMaxPatches ? StatusCode{kStatusFileFormat} : StatusCode{kStatusOk};
        case State::SetCount:
            state_ = State::Header;
            return OnSetCount(token);
        case State::AfterData:
            state_ = State::Done;
            if (token == "BEGIN_DATA_EMISSION" && depth_ < kMaxEmissionDepth) return ReadEmission(tokens);
            // Further tables of the text are kept as they are written.
            if (depth_ == 0) followingTables_ = std::string_view(tokens.TokenStart(), size_t(end_ - tokens.TokenStart()));
            return kStatusOk;
        case State::Header:
            return OnHeaderToken(tokens, token);
        case State::Done:
            break;
        }
        return kStatusOk;
    }

    StatusCode OnHeaderToken(MeasurementTextTokenizer& tokens, std::string_view token)
    {
        // Only the very first token of the text may be its identifier.
        const bool first = firstToken_;
        firstToken_ = false;
        if (MeasurementEqualsNoCase(token, "BEGIN_DATA_FORMAT")) {
            ClearFields();
            state_ = State::FieldList;
        } else if (MeasurementEqualsNoCase(token, "BEGIN_DATA")) {
            state_ = State::Data;
            return BeginData();
        } else if (MeasurementEqualsNoCase(token, "KELROWLENGTH")) {
            state_ = State::RowLength;
        } else if (MeasurementEqualsNoCase(token, "NUMBER_OF_SETS")) {
            state_ = State::SetCount;
        } else if (std::string_view suffix = InfoBlockSuffix(token); !suffix.empty()) {
            return ReadInfoBlock(tokens, suffix);
        } else if (MeasurementEqualsNoCase(token, "SPECTRAL_NORM")) {
            state_ = State::SpectralNorm;
        } else if ((headerKey_ = HeaderKeyIndex(token)) >= 0) {
            state_ = State::HeaderValue;
        } else {
            state_ = State::UnknownValue;
            // Other keywords are kept as they are spelt, so that a saved
            // file carries the header of the file read.
            unknownKey_ = tokens.StartsLine() && IsKeywordToken(token) && !IsStructureKeyword(token)
                              ? std::string(token)
                              : std::string();
            if (first && AloneOnItsLine(tokens)) {
                state_ = State::Header;
                return KeepIdentifier();
            }
        }
        return kStatusOk;
    }

    bool AloneOnItsLine(const MeasurementTextTokenizer& tokens) const
    {
        const char* p = tokens.Position();
        while (p != end_ && (*p == ' ' || *p == '\t')) ++p;
        return p == end_ || *p == '\r' || *p == '\n' || *p == '#';
    }

    // The first token of the text, alone on its line, is the text's
    // identifier (a named chart is kept as FORMAT instead).
    StatusCode KeepIdentifier()
    {
        std::string identifier = std::move(unknownKey_);
        unknownKey_.clear();
        if (pass_ != 2 || chart_ != NamedChart::None || identifier.empty()) return kStatusOk;
        return DataSetSetAttribute(set_.get(), kMeasurementIdentifierAttribute, identifier.c_str());
    }

    StatusCode KeepUnknownKeyword(std::string_view value)
    {
        if (pass_ != 2 || unknownKey_.empty()) return kStatusOk;
        const std::string key = std::move(unknownKey_);
        unknownKey_.clear();
        return DataSetSetAttribute(set_.get(), key.c_str(), std::string(value).c_str());
    }

    StatusCode OnSetCount(std::string_view token)
    {
        int32_t count = 0;
        if (!MeasurementParseInteger(token, &count)) return kStatusFileFormat;
        if (chart_ == NamedChart::Wedge && count != kMediaWedgePatchCount) return kStatusFileFormat;
        if (chart_ == NamedChart::Eci && count != kEciSetCount) return kStatusFileFormat;
        declaredSets_ = count;
        return kStatusOk;
    }

    // The text between the BEGIN keyword and the END keyword of the same
    // suffix, kept exactly for a media wedge.
    StatusCode ReadInfoBlock(MeasurementTextTokenizer& tokens, std::string_view suffix)
    {
        const std::string endKeyword = "END_FOGRA_INFO" + std::string(suffix);
        const char* bodyStart = tokens.Position();
        const char* bodyEnd = tokens.End();
        std::string_view word;
        while (tokens.NextRaw(&word)) {
            if (MeasurementEqualsNoCase(word, endKeyword)) {
                bodyEnd = tokens.TokenStart();
                break;
            }
        }
        if (pass_ != 2 || chart_ != NamedChart::Wedge) return kStatusOk;
        const std::string key = "FOGRA_INFO" + std::string(suffix);
        return DataSetSetAttribute(set_.get(), key.c_str(), std::string(bodyStart, bodyEnd).c_str());
    }

    void ClearFields()
    {
        classified_.clear();
        fieldCount_ = 0;
        bands_.clear();
        unplaced_.clear();
        spectralPrefix_ = -1;
        sampleField_.clear();
        nameField_.clear();
    }

    StatusCode ClassifyField(std::string_view name)
    {
        if (fieldCount_ == INT32_MAX) return kStatusFileFormat;
        ClassifiedField field{ClassifiedField::SampleNumber, fieldCount_++, 0};
        MeasurementSpectralField spectral;
        if (name == "SAMPLE_ID" || name == "SampleID") {
            field.kind = ClassifiedField::SampleNumber;
            sampleField_ = name;
        } else if (IsNameField(name)) {
            field.kind = ClassifiedField::Name;
            if (name == "Sample_Name") positional_ = true;
            if (name == "SAMPLE_LOC") nameField_ = name;
        } else if (MeasurementSpectralFieldOf(name, &spectral)) {
            return AddSpectralBand(field.index, spectral);
        } else if (MeasurementUnplacedSpectralField(name, &spectral.prefix)) {
            unplaced_.push_back({field.index, spectral.prefix});
            return kStatusOk;
        } else if ((field.colorSpace = GroupOfField(name)) != 0) {
            field.kind = ClassifiedField::Group;
        } else {
            return kStatusOk;
        }
        if (int32_t(classified_.size()) >= kMaxClassifiedFields) return kStatusIllegalArgument;
        classified_.push_back(field);
        return kStatusOk;
    }

    // The spectral columns of one naming form one group, whatever their
    // spacing and range; its first column stands for the group among the
    // classified fields. Columns of a second naming are not read.
    StatusCode AddSpectralBand(int32_t index, const MeasurementSpectralField& spectral)
    {
        if (spectralPrefix_ < 0) {
            if (int32_t(classified_.size()) >= kMaxClassifiedFields) return kStatusIllegalArgument;
            classified_.push_back({ClassifiedField::Group, index, kColorSpkt});
            spectralPrefix_ = spectral.prefix;
        } else if (spectral.prefix != spectralPrefix_) {
            return kStatusOk;
        }
        bands_.push_back({index, spectral.wavelength});
        return kStatusOk;
    }

    // Spectral columns whose names give no wavelength (SPEC_300000, nm1)
    // take theirs from the header's grid, where that has one band for each
    // of them and the names give no spectra of their own; else they are not
    // read, as any other unknown column.
    StatusCode PlaceByGrid()
    {
        if (!bands_.empty() || unplaced_.empty()) return kStatusOk;
        const int32_t count = int32_t(std::min<size_t>(unplaced_.size(), INT32_MAX));
        std::vector<int32_t> wavelengths(unplaced_.size());
        for (int32_t k = 0; k < count; ++k)
            if (unplaced_[size_t(k)].prefix != unplaced_[0].prefix || !grid_.Wavelength(k, count, &wavelengths[size_t(k)]))
                return kStatusOk;
        for (int32_t k = 0; k < count; ++k) {
            const StatusCode status =
                AddSpectralBand(unplaced_[size_t(k)].field, {unplaced_[size_t(k)].prefix, wavelengths[size_t(k)]});
            if (status != kStatusOk) return status;
        }
        return kStatusOk;
    }

    // Chooses the colour group and the device group and sets up the role of
    // every field for the data block.
    StatusCode BeginData()
    {
        if (const StatusCode placed = PlaceByGrid(); placed != kStatusOk) return placed;
        const ClassifiedField* chosen = nullptr;
        const ClassifiedField* device = nullptr;
        const ClassifiedField* lastColorimetric = nullptr;
        const ClassifiedField* lastGroup = nullptr;
        const ColorDataType target = wanted_ != 0 ? wanted_ : kColorLab;
        for (const ClassifiedField& field : classified_) {
            if (field.kind != ClassifiedField::Group) continue;
            if (lastGroup == nullptr && IsDeviceSpace(field.colorSpace)) device = &field;
            if (chosen == nullptr && field.colorSpace == target) chosen = &field;
            if (ColorIsColorimetric(field.colorSpace)) lastColorimetric = &field;
            lastGroup = &field;
        }
        if (chosen == nullptr) {
            if (wanted_ != 0 && !ColorIsColorimetric(wanted_)) return kStatusIllegalColorType;
            chosen = lastColorimetric != nullptr ? lastColorimetric : lastGroup;
        }
        roles_.assign(size_t(fieldCount_), FieldRole{});
        for (const ClassifiedField& field : classified_) {
            if (field.kind == ClassifiedField::SampleNumber) roles_[size_t(field.index)].sampleNumber = true;
            if (field.kind == ClassifiedField::Name) roles_[size_t(field.index)].name = true;
        }
        hasSampleField_ = false;
        hasNameField_ = false;
        for (const FieldRole& role : roles_) {
            hasSampleField_ = hasSampleField_ || role.sampleNumber;
            hasNameField_ = hasNameField_ || role.name;
        }
        groupSpace_ = chosen != nullptr ? chosen->colorSpace : 0;
        groupChannels_ = chosen != nullptr ? ColorGetChannelCount(groupSpace_) : 0;
        if (groupSpace_ == kColorSpkt) {
            const StatusCode status = AssignBands();
            if (status != kStatusOk) return status;
        } else if (chosen != nullptr) {
            AssignChannels(*chosen, groupChannels_, &FieldRole::groupChannel);
            for (const SpectralBand& band : bands_) roles_[size_t(band.field)].unreadBand = true;
            SortBands();
        }
        if (groupChannels_ > kSpectrumBands) return kStatusIllegalColorType;
        if (device != nullptr)
            AssignChannels(*device, ColorGetChannelCount(device->colorSpace), &FieldRole::deviceChannel);
        AssignValueGroups();
        if (pass_ == 1) {
            // Without a device group no reference can match.
            recognising_ = device != nullptr && positional_ && !NamesStandardChart();
            for (bool& match : matches_) match = recognising_;
            devicePosition_ = 0;
        }
        fieldIndex_ = 0;
        row_ = 0;
        pendingIndex_ = -1;
        return kStatusOk;
    }

    // The spectral columns in the order of their wavelengths; a row is
    // complete at the last of them in the field list. Too few columns, or
    // none within the bands a set holds, cannot make a spectrum.
    StatusCode AssignBands()
    {
        if (bands_.size() > size_t(INT16_MAX)) return kStatusFileFormat;
        SortBands();
        wavelengths_.clear();
        lastBandField_ = -1;
        for (size_t k = 0; k < bands_.size(); ++k) {
            // A wavelength given twice has no one value.
            if (k > 0 && bands_[k].wavelength == bands_[k - 1].wavelength) return kStatusFileFormat;
            roles_[size_t(bands_[k].field)].band = int16_t(k);
            wavelengths_.push_back(bands_[k].wavelength);
            lastBandField_ = std::max(lastBandField_, bands_[k].field);
        }
        rowBands_.assign(bands_.size(), 0.0);
        Spectrum probe;
        if (SpectrumFromSamples(int32_t(bands_.size()), wavelengths_.data(), rowBands_.data(), &probe) != kStatusOk)
            return kStatusFileFormat;
        return kStatusOk;
    }

    // The spectral columns in the order of their wavelengths, and how they
    // sample the spectrum: whether each lies on one of the 36 bands a set
    // holds, or the set keeps fewer or resampled spectra than the text has.
    void SortBands()
    {
        std::sort(bands_.begin(), bands_.end(),
                  [](const SpectralBand& a, const SpectralBand& b) { return a.wavelength < b.wavelength; });
        if (!bands_.empty()) NoteSampling();
    }

    void NoteSampling()
    {
        const SpectralBand& first = bands_.front();
        const SpectralBand& last = bands_.back();
        sampling_ = {first.wavelength, last.wavelength, int32_t(bands_.size()), 0};
        if (bands_.size() > 1) sampling_.step = bands_[1].wavelength - first.wavelength;
        bandsReduced_ = false;
        for (size_t k = 0; k < bands_.size(); ++k) {
            const int32_t wavelength = bands_[k].wavelength;
            if (k > 0 && wavelength - bands_[k - 1].wavelength != sampling_.step) sampling_.step = 0;
            const int32_t offset = wavelength - kMeasurementSpectralFirst;
            if (offset < 0 || offset > kMeasurementSpectralStep * (kSpectrumBands - 1) ||
                offset % kMeasurementSpectralStep != 0)
                bandsReduced_ = true;
        }
    }

    // The RGB groups, whose largest value tells their scale, and the XYZ and
    // Lab groups beside colours read from either, whose numbers are kept as
    // written.
    void AssignValueGroups()
    {
        const bool colours = groupSpace_ == kColorXYZ || groupSpace_ == kColorLab;
        bool xyz = false, lab = false;
        for (const ClassifiedField& field : classified_) {
            if (field.kind != ClassifiedField::Group) continue;
            if (field.colorSpace == kColorRGB) AssignChannels(field, 3, &FieldRole::rgbChannel);
            if (colours && field.colorSpace == kColorXYZ && !xyz) {
                AssignChannels(field, 3, &FieldRole::xyzChannel);
                xyz = true;
            }
            if (colours && field.colorSpace == kColorLab && !lab) {
                AssignChannels(field, 3, &FieldRole::labChannel);
                lab = true;
            }
        }
        rowXyz_.clear();
        rowLab_.clear();
        rowWritten_ = true;
    }

    void AssignChannels(const ClassifiedField& group, int32_t channels, int16_t FieldRole::*slot)
    {
        for (int32_t c = 0; c < channels && group.index + c < fieldCount_; ++c)
            roles_[size_t(group.index + c)].*slot = int16_t(c);
    }

    // A quoted token is a value even when it spells END_DATA: a patch may be
    // named so.
    StatusCode OnDataToken(std::string_view token, bool quoted)
    {
        if (!quoted && MeasurementEqualsNoCase(token, "END_DATA")) {
            state_ = State::AfterData;
            return kStatusOk;
        }
        if (fieldCount_ == 0) return kStatusOk;
        const FieldRole& role = roles_[size_t(fieldIndex_)];
        StatusCode status = kStatusOk;
        if (pass_ == 2 && role.sampleNumber) status = StoreSampleNumber(token, quoted);
        if (status == kStatusOk && pass_ == 2 && role.name && names_) status = StoreName(token, quoted);
        if (pass_ == 1 && role.deviceChannel >= 0 && recognising_) CompareDeviceValue(token);
        if (pass_ == 1 && (role.sampleNumber || role.name)) NoteRowIdentity(token, role.sampleNumber, quoted);
        if (status == kStatusOk && role.groupChannel >= 0) status = OnGroupValue(token, role.groupChannel);
        if (status == kStatusOk && role.band >= 0) status = OnBandValue(token, role.band);
        if (pass_ == 2 && role.unreadBand) NoteUnreadBandValue(token);
        if (pass_ == 1 && role.rgbChannel >= 0) NoteRgbValue(token);
        if (pass_ == 2 && (role.xyzChannel >= 0 || role.labChannel >= 0))
            NoteWrittenColour(token, quoted, role.xyzChannel >= 0 ? rowXyz_ : rowLab_);
        if (++fieldIndex_ == fieldCount_) {
            if (pass_ == 2) KeepRowAsWritten();
            fieldIndex_ = 0;
            if (pass_ == 1 && hasNameField_ && !IdStandsForName()) idsAreNames_ = false;
            if (row_ < INT32_MAX) ++row_;  // rows beyond a set are refused anyway
        }
        return status;
    }

    void NoteRgbValue(std::string_view token)
    {
        double value = 0;
        if (MeasurementParseValue(token, &value) && value > rgbMaximum_) rgbMaximum_ = value;
    }

    // A colour number as the text wrote it, kept when it is a plain decimal
    // that every reader takes as it stands (no exponent, no decimal comma).
    void NoteWrittenColour(std::string_view token, bool quoted, std::string& numbers)
    {
        size_t digits = 0, at = token.size() > 0 && token[0] == '-' ? 1 : 0;
        bool point = false;
        for (; at < token.size(); ++at) {
            const char c = token[at];
            if (c >= '0' && c <= '9') {
                ++digits;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (quoted || digits == 0 || at != token.size() || token.back() == '.') rowWritten_ = false;
        if (!numbers.empty()) numbers += ' ';
        numbers += token;
    }

    // The colours of the row just read as the text wrote them, under the
    // sample number of its patch.
    void KeepRowAsWritten()
    {
        if (!rowXyz_.empty() || !rowLab_.empty()) {
            if (rowWritten_ && row_ < set_->patchCount) {
                coloursAsWritten_ += std::to_string(set_->patches[row_].sampleNumber);
                coloursAsWritten_ += '\t';
                coloursAsWritten_ += rowXyz_.empty() ? std::string("-") : rowXyz_;
                coloursAsWritten_ += '\t';
                coloursAsWritten_ += rowLab_.empty() ? std::string("-") : rowLab_;
                coloursAsWritten_ += '\n';
            }
        }
        rowXyz_.clear();
        rowLab_.clear();
        rowWritten_ = true;
    }

    // What the set keeps of the text beyond its values: the tables after the
    // first, and the colours as written.
    StatusCode KeepTextBeyondValues()
    {
        StatusCode status = kStatusOk;
        if (!followingTables_.empty())
            status = DataSetSetAttribute(set_.get(), kMeasurementFollowingTablesAttribute,
                                         std::string(followingTables_).c_str());
        if (status == kStatusOk && !coloursAsWritten_.empty() && chart_ != NamedChart::Wedge) {
            const std::string rows = (groupSpace_ == kColorXYZ ? "XYZ\n" : "LAB\n") + coloursAsWritten_;
            status = DataSetSetAttribute(set_.get(), kMeasurementColoursAsWrittenAttribute, rows.c_str());
        }
        return status;
    }

    // Sample IDs that are no numbers are kept as text: as the patch names
    // when the names are the same text or the file has no names.
    void NoteRowIdentity(std::string_view token, bool sampleNumber, bool quoted)
    {
        if (!sampleNumber) {
            rowName_ = token;
            rowNameQuoted_ = quoted;
            return;
        }
        rowId_ = token;
        int32_t number = 0;
        if (!MeasurementParseInteger(token, &number)) textIds_ = true;
    }

    // A row's sample ID stands for its name when it is the same text, when
    // its underscores read as blanks give the name (a writer keeps the name
    // in the ID as the text it read wrote it: "7_" beside the name "7 "), or
    // when it is a number that the name, read as a sample ID, would not give
    // (the name's number or the row's place): a writer keeps such a row's
    // number in the ID column so that the patch keeps its number. Texts
    // written when a sample ID was its leading digits ("7_" was 7) kept the
    // number where those digits would not give it.
    bool IdStandsForName() const
    {
        if (rowId_ == rowName_) return true;
        int32_t id = 0;
        if (!MeasurementParseInteger(rowId_, &id)) {
            if (rowId_.size() != rowName_.size()) return false;
            for (size_t i = 0; i < rowId_.size(); ++i) {
                const char name = rowName_[i] == '_' && !rowNameQuoted_ ? ' ' : rowName_[i];
                if ((rowId_[i] == '_' ? ' ' : rowId_[i]) != name) return false;
            }
            return true;
        }
        const int32_t place = row_ < INT32_MAX ? row_ + 1 : row_;
        int32_t fromName = place, fromDigits = place;
        MeasurementParseInteger(rowName_, &fromName);
        MeasurementParseLeadingInteger(rowName_, &fromDigits);
        return id != fromName || id != fromDigits;
    }

    // Spectra of a light: those of an emission block, those of a text whose
    // header says so, and all of a light source chosen as illumination.
    bool ReadsEmission() const
    {
        return asEmission_ || depth_ > 0 || DataSetSaysEmission(set_.get()) != 0 || DescribesPower(set_.get());
    }

    // A spectral column's value; the last column of the row makes the row's
    // 36 bands from the file's wavelengths: a reflectance's at the bands'
    // wavelengths, a light's as the energy of each band.
    StatusCode OnBandValue(std::string_view token, int16_t band)
    {
        if (pass_ == 2 && !MeasurementParseValue(token, &rowBands_[size_t(band)])) return kStatusFileFormat;
        if (fieldIndex_ != lastBandField_) return kStatusOk;
        if (pass_ == 1) return CountRow();
        Spectrum spectrum;
        const auto bands = ReadsEmission() ? SpectrumFromEmissionSamples : SpectrumFromSamples;
        const StatusCode status = bands(int32_t(rowBands_.size()), wavelengths_.data(), rowBands_.data(), &spectrum);
        if (status != kStatusOk) return kStatusFileFormat;
        std::copy(spectrum.begin(), spectrum.end(), rowValues_);
        return StoreRow();
    }

    // Sample numbers and names belong to the row their token stands in.
    StatusCode StoreSampleNumber(std::string_view token, bool quoted)
    {
        const int32_t index = row_;
        if (index >= set_->patchCount) return kStatusFileFormat;
        int32_t number = 0;
        if (recognised_ >= 0) {
            number = ChartReferenceSampleNumber(recognised_, index);
        } else if (!MeasurementParseInteger(token, &number)) {
            number = index + 1;  // a text ID ("P_1", "7_", "12.5") has its row's number
        }
        set_->patches[index].sampleNumber = number;
        if (keepTextIds_ && !hasNameField_) return StoreName(token, quoted);
        return kStatusOk;
    }

    // Underscores of an unquoted name are its blanks; a quoted name carries
    // its blanks itself and is kept as it is written.
    StatusCode StoreName(std::string_view token, bool quoted)
    {
        int32_t index = row_;
        if (chart_ == NamedChart::Wedge && (rowLength_ == 1 || rowLength_ == 2)) {
            const char* const* labels = kMediaWedgeLabels[rowLength_ - 1];
            for (int32_t i = 0; i < kMediaWedgePatchCount; ++i) {
                if (token == labels[i]) {
                    index = i;
                    break;
                }
            }
            pendingIndex_ = index;
        }
        if (index >= set_->patchCount) return kStatusFileFormat;
        std::string name(token);
        if (!quoted)
            for (char& c : name)
                if (c == '_') c = ' ';
        return DataSetSetPatchName(set_.get(), index, name.c_str());
    }

    // Recognition: a reference stays a candidate while every device value so
    // far lies inside its table and within the tolerance of its value there.
    void CompareDeviceValue(std::string_view token)
    {
        const int32_t position = devicePosition_++;
        double value = 0;
        const bool parsed = MeasurementParseValue(token, &value);
        bool any = false;
        for (int32_t r = 0; r < kChartReferenceCount; ++r) {
            if (!matches_[r]) continue;
            double reference = 0;
            matches_[r] = parsed && ChartReferenceValue(r, position, &reference) &&
                          std::fabs(value - reference) < kDeviceTolerance;
            any = any || matches_[r];
        }
        if (!any) recognising_ = false;
    }

    StatusCode OnGroupValue(std::string_view token, int16_t channel)
    {
        if (pass_ == 2 && !MeasurementParseValue(token, &rowValues_[channel])) return kStatusFileFormat;
        if (channel != groupChannels_ - 1) return kStatusOk;
        return pass_ == 1 ? CountRow() : StoreRow();
    }

    StatusCode CountRow()
    {
        if (++rows_ > kDataSetMaxPatches) return kStatusChartPatchCount;
        return kStatusOk;
    }

    StatusCode StoreRow()
    {
        const int32_t index = pendingIndex_ >= 0 ? pendingIndex_ : row_;
        pendingIndex_ = -1;
        if (index >= set_->patchCount) return kStatusFileFormat;
        if (RgbInPercent() && groupSpace_ == kColorRGB)
            for (int32_t c = 0; c < groupChannels_; ++c)
                rowValues_[c] = rowValues_[c] * kMeasurementRgbMaximum / kMeasurementPercentMaximum;
        const StatusCode status = DataSetSetValues(set_.get(), index, rowValues_);
        if (status == kStatusOk && !hasSampleField_) set_->patches[index].sampleNumber = row_ + 1;
        return status;
    }

    // An ArgyllCMS text's RGB is percent unless a value lies beyond 100.
    bool RgbInPercent() const { return argyll_ && !(rgbMaximum_ > kMeasurementPercentMaximum); }

    StatusCode FinishFirstPass()
    {
        if (rows_ == 0) return kStatusFileFormat;
        // An ECI chart has its declared number of rows, and that is 1485.
        if (chart_ == NamedChart::Eci && rows_ != (declaredSets_ >= 0 ? declaredSets_ : kEciSetCount))
            return kStatusFileFormat;
        if (positional_ && !NamesStandardChart()) {
            if (!Recognise(kEciFamily, kEciFamilyCount)) {
                if (Recognise(kIsoFamily, kIsoFamilyCount)) family_ = Family::Iso;
            } else {
                family_ = Family::Eci;
            }
        }
        // Text IDs are kept only where the patch names can carry them; a
        // recognised chart numbers its patches itself.
        keepTextIds_ = textIds_ && names_ && recognised_ < 0 && (!hasNameField_ || idsAreNames_);
        return kStatusOk;
    }

    bool Recognise(const ChartFamilyEntry* family, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            if (rows_ == family[i].rowCount && matches_[family[i].reference]) {
                recognised_ = family[i].reference;
                return true;
            }
        }
        return false;
    }

    // What the text says about its sample IDs beyond its header keywords,
    // kept for saving the set in the same terms: the spelling of the sample
    // ID column, and whether the IDs are text.
    StatusCode KeepFieldNaming()
    {
        StatusCode status = kStatusOk;
        if (sampleField_ == "SAMPLE_ID")
            status = DataSetSetAttribute(set_.get(), kMeasurementSampleFieldAttribute, "SAMPLE_ID");
        if (status == kStatusOk && !nameField_.empty())
            status = DataSetSetAttribute(set_.get(), kMeasurementNameFieldAttribute, nameField_.c_str());
        if (status == kStatusOk && argyll_ && !RgbInPercent())
            status = DataSetSetAttribute(set_.get(), kMeasurementRgbAsWrittenAttribute, "1");
        if (status == kStatusOk && keepTextIds_)
            status = DataSetSetAttribute(set_.get(), kMeasurementTextIdsAttribute, "1");
        return status;
    }

    const char* FormatAttribute() const
    {
        if (family_ == Family::Iso) return "KELO_IS12642";
        if (family_ == Family::Eci) return "KELO_ECI2002";
        switch (chart_) {
        case NamedChart::Iso:
            return "IS12642";
        case NamedChart::Eci:
            return "ECI2002";
        case NamedChart::Wedge:
            return "FOGRA_MEDIA_WEDGE";
        case NamedChart::KeloIso:
            return "KELO_IS12642";
        case NamedChart::KeloEci:
            return "KELO_ECI2002";
        case NamedChart::None:
            break;
        }
        return nullptr;
    }

    StatusCode CreateSet()
    {
        const int32_t rowLength = rowLength_ > 0 ? rowLength_ : chart_ == NamedChart::Eci ? kEciRowLength : 0;
        set_.reset(DataSetCreate(groupSpace_, rows_, rowLength));
        if (set_ == nullptr) return kStatusOutOfMemory;
        const char* format = FormatAttribute();
        const StatusCode status =
            format != nullptr ? DataSetSetAttribute(set_.get(), "FORMAT", format) : StatusCode{kStatusOk};
        return status == kStatusOk ? KeepFieldNaming() : status;
    }

    // The rest of the text, read as emission spectra of a spectral set.
    StatusCode ReadEmission(const MeasurementTextTokenizer& tokens)
    {
        if (pass_ != 2 || set_->colorSpace != kColorSpkt) return kStatusOk;
        ColorDataSet* emission = nullptr;
        const StatusCode status = ParseTextAtDepth(tokens.Position(), size_t(end_ - tokens.Position()), kColorSpkt,
                                                   true, false, depth_ + 1, false, &emission);
        if (status != kStatusOk) return status;
        DataSetFree(set_->emission);
        set_->emission = emission;
        return kStatusOk;
    }

    // The largest value of the spectral columns that are not read: a value
    // that is no number does not matter in columns left unread.
    void NoteUnreadBandValue(std::string_view token)
    {
        double value = 0;
        if (MeasurementParseValue(token, &value) && value > unreadBandMaximum_) unreadBandMaximum_ = value;
    }

    // What the set does not keep of the text's spectra, noted for whoever
    // opens it: spectra reduced to the 36 bands (or the emission block's),
    // and spectra beside the colours read, which are not read at all (with
    // why, when they are percent).
    StatusCode NoteSpectraNotKept()
    {
        StatusCode status = kStatusOk;
        if (groupSpace_ == kColorSpkt && bandsReduced_) {
            status = DataSetSetAttribute(set_.get(), kMeasurementSpectraReducedAttribute,
                                         MeasurementSamplingText(sampling_).c_str());
        } else if (set_->emission != nullptr) {
            const char* reduced = DataSetGetAttribute(set_->emission, kMeasurementSpectraReducedAttribute, nullptr);
            if (reduced != nullptr)
                status = DataSetSetAttribute(set_.get(), kMeasurementSpectraReducedAttribute, reduced);
        }
        if (status != kStatusOk || groupSpace_ == kColorSpkt || bands_.empty() || depth_ > 0) return status;
        status = DataSetSetAttribute(set_.get(), kMeasurementSpectraBesideAttribute,
                                     MeasurementSamplingText(sampling_).c_str());
        if (status != kStatusOk || !ColorIsColorimetric(groupSpace_)) return status;
        if (LookLikePercent(unreadBandMaximum_ / spectralNorm_))
            status = DataSetSetAttribute(set_.get(), kMeasurementSpectraNotReadAttribute,
                                         std::to_string(kStatusSpectraInPercent).c_str());
        return status;
    }

    // Reflectance values beyond any reflectance in a text that states no
    // scale: percent values whose norm is missing. A stated norm is the
    // text's word on its scale (a fluorescent sample reflects more than
    // 1.5 of the light), and emission spectra are radiances without bound.
    bool LookLikePercent(double maximum) const
    {
        return maximum > kMeasurementMaxReflectance && !normStated_ && !ReadsEmission();
    }

    // Spectra are kept as fractions: values in the scale of a stated norm are
    // divided by it, and a reflectance set beyond any reflectance without a
    // norm (a percent file without its norm) is refused rather than shown
    // wrong.
    StatusCode ScaleSpectra()
    {
        if (set_->colorSpace != kColorSpkt || set_->values == nullptr) return kStatusOk;
        const size_t count = size_t(set_->patchCount) * size_t(set_->channelCount);
        if (spectralNorm_ != 1.0)
            for (size_t i = 0; i < count; ++i) set_->values[i] /= spectralNorm_;
        for (size_t i = 0; i < count; ++i)
            if (LookLikePercent(set_->values[i])) return kStatusSpectraInPercent;
        return kStatusOk;
    }

    StatusCode AddReferenceCopy()
    {
        DataSetPtr copy(DataSetCreate(set_->colorSpace, set_->patchCount, set_->rowLength));
        if (copy == nullptr) return kStatusOutOfMemory;
        const StatusCode status = DataSetCopy(set_.get(), copy.get());
        if (status != kStatusOk) return status;
        set_->reference = copy.release();
        return kStatusOk;
    }

    const char* begin_;
    const char* end_;
    ColorDataType wanted_;
    bool names_;
    int depth_;
    bool asEmission_;

    // Learned in the first pass.
    NamedChart chart_ = NamedChart::None;
    std::string identifier_;     // the first token
    bool argyll_ = false;        // an ArgyllCMS chart or measurement text
    double rgbMaximum_ = 0;      // of every RGB group
    bool positional_ = false;
    int32_t rowLength_ = 0;
    int32_t declaredSets_ = -1;
    int32_t rows_ = 0;
    bool matches_[kChartReferenceCount] = {};
    int32_t devicePosition_ = 0;
    bool recognising_ = false;
    int32_t recognised_ = -1;
    Family family_ = Family::None;

    // The state of the running pass.
    int pass_ = 0;
    State state_ = State::Header;
    int32_t headerKey_ = -1;
    std::string unknownKey_;
    bool firstToken_ = true;
    double spectralNorm_ = 1.0;
    bool normStated_ = false;
    std::vector<ClassifiedField> classified_;
    int32_t fieldCount_ = 0;
    std::vector<FieldRole> roles_;
    std::vector<SpectralBand> bands_;
    std::vector<UnplacedBand> unplaced_;
    MeasurementSpectralGrid grid_;
    int32_t spectralPrefix_ = -1;
    std::string sampleField_;
    std::string nameField_;
    std::string_view followingTables_;
    std::string rowXyz_;
    std::string rowLab_;
    bool rowWritten_ = true;
    std::string coloursAsWritten_;
    std::vector<double> wavelengths_;
    std::vector<double> rowBands_;
    int32_t lastBandField_ = -1;
    MeasurementSpectralSampling sampling_;
    bool bandsReduced_ = false;
    double unreadBandMaximum_ = 0;
    std::string rowId_;
    std::string rowName_;
    bool rowNameQuoted_ = false;
    bool textIds_ = false;
    bool idsAreNames_ = true;
    bool keepTextIds_ = false;
    bool hasNameField_ = false;
    bool hasSampleField_ = false;
    ColorDataType groupSpace_ = 0;
    int32_t groupChannels_ = 0;
    int32_t fieldIndex_ = 0;
    int32_t row_ = 0;
    int32_t pendingIndex_ = -1;
    double rowValues_[kSpectrumBands] = {};

    DataSetPtr set_;
};

struct MemBlockDeleter {
    void operator()(char* block) const { MemDispose(block); }
};

StatusCode ParseTextAtDepth(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                            int depth, bool asEmission, ColorDataSet** outSet)
{
    if (text == nullptr || outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    // A byte-order mark says the text is UTF-8; its identifier comes after it.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    std::unique_ptr<char, MemBlockDeleter> plain;
    // Text in UTF-8 is text too, however few of its bytes are ASCII (the
    // writer writes names beyond ASCII so).
    if (!StrLooksLikeText(int32_t(std::min(length, kTextTestLength)), text) && !StrLooksLikeUtf8Text(text, length)) {
        if (!scrambled) return kStatusFileFormat;
        plain.reset(static_cast<char*>(MemAllocFixed(length)));
        if (plain == nullptr) return kStatusOutOfMemory;
        DescrambleReset();
        DescrambleBytes(text, plain.get(), length);
        text = plain.get();
    }
    try {
        MeasurementReader reader(text, text + length, wanted, names, depth, asEmission);
        return reader.Read(outSet);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
}

}  // namespace

StatusCode DataSetParseText(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                            ColorDataSet** outSet)
{
    return ParseTextAtDepth(text, length, wanted, names, scrambled, 0, false, outSet);
}

StatusCode DataSetParseEmissionText(const char* text, size_t length, ColorDataSet** outSet)
{
    return ParseTextAtDepth(text, length, kColorSpkt, true, false, 0, true, outSet);
}
