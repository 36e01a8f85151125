// The test-chart generator: the chart patch list, page and layout settings,
// one colorant list per supported colour space, and for the current page a
// painter, a strip stitcher, an output canvas and an RGB preview canvas. It
// writes every page of the chart into a file of its own.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "charts/Canvases/BitmapPaintCanvas.h"
#include "charts/Painters/TCStripStitcher.h"
#include "colordata/Colorants/ColorantList.h"
#include "foundation/Files/FileSpec.h"

// Instruments (painters) and output formats of the generator.
enum : int32_t {
    kTCInstrumentGeneric = 0,
    kTCInstrumentStripola = 1,
    kTCInstrumentTraverso = 2,
    kTCInstrumentLumivis = 3,
    kTCInstrumentDtp41_51 = 4,
};
enum : int32_t {
    kTCFormatTiff = 0,
    kTCFormatScitexCT = 12,
    kTCFormatPng = 15,
    kTCFormatBmp = 18,
    kTCFormatPdf = 20,
    kTCFormatEpsDcs = 24,
};
// The generator serves n-colour types of up to this many channels.
inline constexpr int kTCMaxNColorChannels = 10;
inline constexpr double kTCMaxPrintableSide = 127.0;

// Makes the painter for an instrument number; null when there is none.
using TTCPainterMaker = std::unique_ptr<TTCPainter> (*)(int32_t instrument);

// The paper and margins the page geometry starts from (cm).
struct TTCPageSettings {
    bool usePaperTable = true;
    int32_t paperKey = 1;  // A4
    int32_t orientation = 0;
    double top = 1.5, left = 1.5, bottom = 1.5, right = 1.5;
    double customWidth = 15.0, customHeight = 45.0;
};

class TTestchartGeneratorOOAPI : public TColorantListInterface {
public:
    TTestchartGeneratorOOAPI();
    ~TTestchartGeneratorOOAPI() override;
    TTestchartGeneratorOOAPI(const TTestchartGeneratorOOAPI&) = delete;
    TTestchartGeneratorOOAPI& operator=(const TTestchartGeneratorOOAPI&) = delete;

    // The operations of the current colorant list; InitForColorDataType
    // selects the list instead (SetColorSpace).
    bool GetUseCMYKSeparation() const override { return current_->GetUseCMYKSeparation(); }
    ColorDataType GetColorDataType() const override { return current_->GetColorDataType(); }
    int32_t GetInkControl() const override { return current_->GetInkControl(); }
    int16_t GetChannelCount() const override { return current_->GetChannelCount(); }
    void SetUseCMYKSeparation(bool use, bool resetNames) override { current_->SetUseCMYKSeparation(use, resetNames); }
    double GetTotalInkLimit() const override { return current_->GetTotalInkLimit(); }
    double GetSumOfInkLimits() const override { return current_->GetSumOfInkLimits(); }
    void SetInkControl(int32_t mode) override { current_->SetInkControl(mode); }
    bool IsNColorType() const override { return current_->IsNColorType(); }
    void SetSeparation(const SepSettings* settings) override { current_->SetSeparation(settings); }
    void GetSeparation(SepSettings** out) const override { current_->GetSeparation(out); }
    void GetSeparationName(char* text, size_t size, int32_t detail) const override
    {
        current_->GetSeparationName(text, size, detail);
    }
    void InitForColorDataType(ColorDataType space) override { SetColorSpace(space); }
    bool IsCMYKPlusType() const override { return current_->IsCMYKPlusType(); }
    void SetMetamerismLight(int32_t i, const double* values, const char* name) override
    {
        current_->SetMetamerismLight(i, values, name);
    }
    StatusCode GetMetamerismLight(int32_t i, double* values, char* name, size_t size) const override
    {
        return current_->GetMetamerismLight(i, values, name, size);
    }
    bool AllChannelsHaveSpectra() const override { return current_->AllChannelsHaveSpectra(); }
    int16_t CountEnabledChannels() const override { return current_->CountEnabledChannels(); }
    void SaveBackup() override { current_->SaveBackup(); }
    void RestoreBackup() override { current_->RestoreBackup(); }
    void SetFullToneLab(int16_t channel, const double* lab) override { current_->SetFullToneLab(channel, lab); }
    void GetFullToneLab(int16_t channel, double* lab, double step) const override
    {
        current_->GetFullToneLab(channel, lab, step);
    }
    void GetPaperLab(int16_t channel, double* lab) const override { current_->GetPaperLab(channel, lab); }
    void SetInkSpectrum(int16_t channel, const double* values) override { current_->SetInkSpectrum(channel, values); }
    StatusCode GetInkSpectrum(int16_t channel, double* values) const override
    {
        return current_->GetInkSpectrum(channel, values);
    }
    void SetPaperSpectrum(int16_t channel, const double* values) override
    {
        current_->SetPaperSpectrum(channel, values);
    }
    bool HasInkSpectrum(int16_t channel) const override { return current_->HasInkSpectrum(channel); }
    void SetChannelName(int16_t channel, const char* name) override { current_->SetChannelName(channel, name); }
    void GetChannelName(int16_t channel, char* text, size_t size) const override
    {
        current_->GetChannelName(channel, text, size);
    }
    void SetInkPriority(int16_t channel, double priority) override { current_->SetInkPriority(channel, priority); }
    double GetInkPriority(int16_t channel) const override { return current_->GetInkPriority(channel); }
    void SetInkLimit(int16_t channel, double limit) override { current_->SetInkLimit(channel, limit); }
    double GetInkLimit(int16_t channel) const override { return current_->GetInkLimit(channel); }
    void SetChannelEnabled(int16_t channel, bool enabled) override { current_->SetChannelEnabled(channel, enabled); }
    bool IsChannelEnabled(int16_t channel) const override { return current_->IsChannelEnabled(channel); }
    bool IsSeparationChannel(int16_t channel) const override { return current_->IsSeparationChannel(channel); }
    StatusCode ImportInk(int16_t channel, const char* path) override { return current_->ImportInk(channel, path); }
    int16_t GetChannelNumber(int16_t channel) const override { return current_->GetChannelNumber(channel); }
    StatusCode SwapChannels(int16_t a, int16_t b) override { return current_->SwapChannels(a, b); }
    int16_t IndexOfChannelNumber(int16_t n) const override { return current_->IndexOfChannelNumber(n); }
    bool IsStandardColorType() const override { return current_->IsStandardColorType(); }
    bool IsCMYKSeparated() const override { return current_->IsCMYKSeparated(); }
    bool IsValid() const override { return current_->IsValid(); }

    // Selects the colorant list of the type: an n-colour type the entry of
    // its channel count (20704 and no change beyond ten channels), the nine
    // named types their own, every other type the 'C*R*' list.
    StatusCode SetColorSpace(ColorDataType type);
    // The name of the current list's type (short or long form); "" for a
    // type without one.
    void GetColorSpaceName(char* buffer, size_t length, bool shortForm) const;
    void SetOutputFormat(int32_t fileType);
    void SetInstrument(int32_t number);
    void GetInstrumentName(char* buffer, size_t length) const;
    void SetPatchSizePercent(int32_t percent);
    // A new chart list from the set; with a title, the title (1023 bytes at
    // most) and an empty long chart name. Always 0.
    StatusCode SetPatches(const ColorDataSet* set, const char* title);
    // Rebuilds painter, stitcher and canvases for the current page when the
    // settings changed.
    StatusCode Update();
    // Writes every page into its own file, named after the file reference.
    // 2001 without patches or path; 20003 and no page for patches holding a
    // value that is no finite number; a failing page ends the run, keeping
    // earlier pages and any file this run did not create.
    StatusCode GenerateAllPages(const FileSpec& spec);

    // Paper and margins; the page geometry runs at once.
    void SetPageSettings(const TTCPageSettings& settings);
    // Stores each side as min(side, 127) rounded down to 0.05 cm.
    void SetPrintableArea(double width, double height);
    double GetPrintableWidth() const { return printableWidth_; }
    double GetPrintableHeight() const { return printableHeight_; }
    // Effective margins: top, left, bottom, right.
    std::array<double, 4> GetEffectiveMargins() const { return effective_; }
    int32_t GetPageCount() const { return pageCount_; }
    const char* GetChartName(bool shortForm) const { return shortForm ? shortName_.c_str() : longName_.c_str(); }
    TPaintCanvas* GetOutputCanvas() const { return output_.get(); }
    TRGBDataPaintCanvas* GetPreviewCanvas() const { return preview_.get(); }
    TTCPainter* GetPainter() const { return painter_.get(); }

    // The painter choice; tests put a painter of their own in (null restores
    // the program's).
    static void SetPainterMaker(TTCPainterMaker maker);

private:
    std::unique_ptr<TTCPainter> MakePainter() const;
    void RunPageGeometry();
    StatusCode MakeOutputCanvas(double width, double height, const TTCPatchList& painting);

    std::unique_ptr<TTCPatchList> chart_;
    std::unique_ptr<TTCPainter> painter_;
    std::unique_ptr<TPaintCanvas> output_;
    std::unique_ptr<TRGBDataPaintCanvas> preview_;
    std::unique_ptr<TTCStripStitcher> stitcher_;
    int32_t currentPage_ = 0;
    std::string captionTemplate_;
    std::string hexachromeName_;
    bool rebuild_ = false;
    double printableWidth_ = 0.0;
    double printableHeight_ = 0.0;
    std::array<double, 4> effective_ = {};
    int32_t unitFlag_ = 1;
    TTCPageSettings page_;
    double rasterResolution_ = 101.6;
    double lumivisParameter_ = 0.0;
    int32_t outputFormat_ = kTCFormatTiff;
    int32_t instrument_ = kTCInstrumentStripola;
    int32_t percent_ = 0;
    bool dcsPreview_ = true;
    bool pdfCompression_ = true;
    std::string title_;
    std::string longName_;
    std::string shortName_;
    bool useTitle_ = true;
    bool dirty_ = true;
    int32_t previewOptions_[2] = {0, 0};
    int32_t stripolaParameters_[2] = {50, 50};
    int32_t pageCount_ = 0;
    ColorDataType nColorType_ = ColorMakeTag('6', 'C', 'L', 'R');
    ColorDataType colorSpaceType_ = kColorCMYK;
    std::array<TColorantList, 10> lists_;
    std::array<TColorantList, kTCMaxNColorChannels> nColorLists_;
    TColorantList* current_ = nullptr;
};

// The file reference of page p (1-based) of n: the name's extension for the
// format replaces a matching one, and "_p_n" goes before it when n > 1
// (Chart.PDF gives Chart.pdf, or Chart_1_2.pdf for page 1 of 2). 20215 when
// the result does not fit a path, 2001 for a reference without a path.
StatusCode ChartPageFileSpec(const FileSpec& spec, int32_t format, int32_t page, int32_t count, FileSpec* out);
