// Ink data of one colorant from a file: CXF files through the CXF component,
// everything else as the recipe text of a colour-formulation program, whose
// blocks name the ink and the paper and carry their remission spectra.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "colordata/Colorants/ColorantList.h"
#include "colordata/MeasurementText/CxfExchange.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Files/FileTypes.h"

namespace {

// Block kinds of a recipe text, by what their "ID" line says.
enum : int {
    kBlockNone = 0,
    kBlockFirst = 1,
    kBlockTargetOnBlack = 2,
    kBlockRecipeMeasured = 3,
    kBlockRecipeOnBlackMeasured = 4,
    kBlockLater = 5,
    kBlockRecipeOnBlackCalculated = 6,
    kBlockPaper = 7,
    kBlockPaperAgain = 8,
    kBlockOther = 1000,
};

enum class Section { None, Ink, Paper };

// Reads one line of any length without its line end (LF, CR LF or CR);
// false at the end of the file.
bool ReadLine(FILE* stream, std::string* line)
{
    line->clear();
    int c = std::getc(stream);
    if (c == EOF) return false;
    for (; c != EOF; c = std::getc(stream)) {
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::getc(stream);
            if (next != '\n' && next != EOF) std::ungetc(next, stream);
            break;
        }
        line->push_back(static_cast<char>(c));
    }
    return true;
}

bool Contains(std::string_view line, std::string_view text)
{
    return line.find(text) != std::string_view::npos;
}

class RecipeReader {
public:
    void ReadLine(std::string_view line)
    {
        const size_t equals = line.find('=');
        if (Contains(line, "Remission=")) {
            ReadRemission(line.substr(equals + 1));
        } else if (Contains(line, "ID")) {
            OpenBlock(line);
        } else if (line.substr(0, 2).find('[') != std::string_view::npos) {
            section_ = Contains(line, "[MeasValuePaper]") ? Section::Paper
                       : Contains(line, "[MeasValue]")    ? Section::Ink
                                                          : Section::None;
        }
    }

    // Stores what was found; 0 when both spectra were.
    StatusCode Finish(TColorant* colorant) const
    {
        if (inkFound_) colorant->SetInkSample(ink_, kSpectrumBands);
        if (paperFound_) colorant->SetPaperSpectrum(paper_, kSpectrumBands);
        if (!inkName_.empty()) colorant->SetInkName(inkName_.c_str());
        if (!paperName_.empty()) colorant->SetPaperName(paperName_.c_str());
        return inkFound_ && paperFound_ ? kStatusOk : kStatusIllegalArgument;
    }

private:
    void OpenBlock(std::string_view line)
    {
        int kind;
        if (Contains(line, "Target color on black substrate"))
            kind = kBlockTargetOnBlack;
        else if (Contains(line, "Recipe: measured"))
            kind = kBlockRecipeMeasured;
        else if (Contains(line, "Recipe on black substrate: measured"))
            kind = kBlockRecipeOnBlackMeasured;
        else if (Contains(line, "Recipe on black substrate: calculated"))
            kind = kBlockRecipeOnBlackCalculated;
        else if (section_ == Section::Paper && block_ != kBlockNone)
            kind = block_ == kBlockPaper ? kBlockPaperAgain : kBlockPaper;
        else if (block_ == kBlockNone)
            kind = kBlockFirst;
        else
            kind = block_ < kBlockLater ? kBlockLater : kBlockOther;
        block_ = kind;
        if (kind == kBlockFirst) inkName_ = NameOf(line);
        if (kind == kBlockPaper) paperName_ = NameOf(line);
    }

    // The name of an ID line runs from its fifth character to the end of
    // its text (the character before the line end), without quotes; a line
    // too short to reach the fifth character has none.
    static std::string NameOf(std::string_view line)
    {
        std::string name(line.size() > 4 ? line.substr(4) : std::string_view());
        std::erase_if(name, [](char c) { return c == '"' || c == '\''; });
        return name;
    }

    void ReadRemission(std::string_view numbers)
    {
        double values[kSpectrumBands];
        const std::string text(numbers);
        if (ColorantParseReals(text.c_str(), kSpectrumBands, values) != kSpectrumBands) return;
        // The measured recipe is the best ink spectrum, a later block's the
        // next best, the first block's the last resort.
        const bool takeInk = block_ == kBlockRecipeMeasured || (block_ == kBlockLater && !fromRecipe_) ||
                             (block_ == kBlockFirst && !inkFound_);
        if (takeInk) {
            std::copy_n(values, kSpectrumBands, ink_);
            inkFound_ = true;
            fromRecipe_ = fromRecipe_ || block_ == kBlockRecipeMeasured;
        } else if (block_ == kBlockPaper) {
            std::copy_n(values, kSpectrumBands, paper_);
            paperFound_ = true;
        }
    }

    Section section_ = Section::None;
    int block_ = kBlockNone;
    double ink_[kSpectrumBands] = {};
    double paper_[kSpectrumBands] = {};
    bool inkFound_ = false, paperFound_ = false, fromRecipe_ = false;
    std::string inkName_, paperName_;
};

}  // namespace

StatusCode ImportInkRecipe(const char* path, TColorant* colorant)
{
    if (colorant == nullptr) return kStatusIllegalArgument;
    colorant->spectralInk::Clear(false);
    FILE* stream = nullptr;
    if (FileOpen(path, kFileModeRead, &stream) != kStatusOk) return kStatusFileManagerError;
    RecipeReader reader;
    std::string line;
    while (ReadLine(stream, &line)) reader.ReadLine(line);
    std::fclose(stream);
    return reader.Finish(colorant);
}

StatusCode ImportInkFile(const char* path, TColorant* colorant)
{
    FileSpec file;
    StatusCode status = PathSet(&file, path != nullptr ? path : "");
    if (status != kStatusOk) return status;
    // A file that cannot be read is typed by its extension; the recipe
    // reader then reports that it cannot be opened.
    int32_t type = kFileTypeUnknown;
    FileTypeDetect(path, &type);
    if (type == kFileTypeCxf) return CxfImportInk(&file, colorant);
    return ImportInkRecipe(path, colorant);
}
