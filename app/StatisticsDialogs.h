// The statistics windows: a reference and a sample set compared patch by
// patch, each patch of the grid split into the two colours and framed when it
// is among the worst, with the summary table, the formula, the read-out of
// the patch under the mouse and the report. TStatistics2Dlg picks both sets
// among the open document windows itself.
#pragma once
#include "app/StatisticsCompare.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Controls/Controls.h"
#include "ui/Files/FileDialogs.h"

#include <cstdint>
#include <vector>

inline constexpr int16_t kStatisticsDialog = 805;
inline constexpr int16_t kStatistics2Dialog = 828;

class TStatisticsDlg : public TBasicColorDlg {
public:
    TStatisticsDlg();
    ~TStatisticsDlg() override;

    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode OnResize() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode GetPatchValueText(int32_t index, char* text, size_t size) override;
    StatusCode DrawPatch(int32_t index) override;
    StatusCode PaintPatches() override;

    // Fills the rectangle's upper-left triangle with the reference colour and
    // the lower-right one with the sample colour.
    virtual StatusCode DrawColorPair(const GfxRect* rect, ColorDataType type, const double* reference,
                                     const double* sample);
    // One patch split in two, framed amber or red among the worst.
    virtual StatusCode DrawPatchComparison(int32_t index, const GfxRect* rect);
    virtual StatusCode ShowPatchAtMouse();
    // Shows copies of the two sets (the caller keeps both) and recomputes.
    virtual StatusCode SetDataSets(const ColorDataSet* reference, const ColorDataSet* sample);
    virtual void ShowDefaultTitle();
    // Computes, shows and logs the statistics; erases the grid on failure.
    virtual StatusCode Recompute();
    virtual THandleColor* GetSampleDocument();
    virtual void SetSampleDocument(THandleColor* document);
    virtual void SetValueMode(int32_t mode);
    virtual double ScaleToPercent(double value);
    virtual void SetSampleTextNumber(int32_t number);
    virtual void SetReferenceTextNumber(int32_t number);
    virtual int32_t GetSampleTextNumber();
    virtual int32_t GetReferenceTextNumber();
    virtual void ShowMessageTexts();
    virtual StatusCode CompareSets();
    virtual void FillFormulaChooser();
    virtual StatusCode ComputeStatistics();
    virtual void ShowStatistics();
    virtual StatusCode SaveReport();
    virtual ColorDataSet* GetReferenceSet();
    virtual ColorDataSet* GetSampleSet();

    // Read-outs for the program's tests and callers.
    const StatisticsSummary& GetSummary() const { return summary_; }
    const ColorDataSet* GetStatisticsSet() const { return statistics_; }
    DeltaEKind GetFormula() const { return formula_; }
    int32_t GetSelectedComparison() const { return selected_; }
    TSelectDstSrcFileDialog* GetReportChooser() { return &reportChooser_; }

protected:
    void FreeStatistics();

    TSelectDstSrcFileDialog reportChooser_;
    TChooser formulaChooser_;
    THandleColor* sample_ = nullptr;      // owned
    ColorDataSet* statistics_ = nullptr;  // owned; null while no comparison exists
    DeltaEKind formula_ = kDeltaE2000;
    int32_t selected_ = -1;
    StatisticsSummary summary_;
    int32_t valueMode_ = 0;
    // The largest grey value of a grey-value comparison (value mode 1);
    // the program's windows compare colours and leave it at 0.
    double maximumGrey_ = 0;
    int32_t referenceTextNumber_ = 0;
    int32_t sampleTextNumber_ = 0;
};

class TStatistics2Dlg : public TStatisticsDlg {
public:
    TStatistics2Dlg();
    ~TStatistics2Dlg() override;

    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // The windows the choosers offer, and the entries they select (from 1).
    const std::vector<TBasicColorDlg*>& GetListedWindows() const { return windows_; }
    int32_t GetReferenceEntry() { return referenceChooser_.GetSelection(); }
    int32_t GetSampleEntry() { return sampleChooser_.GetSelection(); }
    // Lists the document windows again, keeps both choices (the windows
    // chosen, wherever they are listed now; a closed one's choice empty) and
    // compares anew, as on activation.
    void FollowDocumentWindows();
    // Whether the reference or the sample chosen is the window's set.
    bool Compares(const TBasicColorDlg* window);

protected:
    // Empties both choosers and lists the document windows again.
    void FillChoosers();
    // The selected windows' sets become the reference and the sample.
    StatusCode ApplyChoice();
    const ColorDataSet* SetOfEntry(int32_t entry);
    // The listed window of a chooser's entry (from 1), null for none; and
    // the entry of a window, 0 when it is not listed.
    const TBasicColorDlg* WindowOfEntry(int32_t entry) const;
    int32_t EntryOfWindow(const TBasicColorDlg* window) const;

    TChooser referenceChooser_;
    TChooser sampleChooser_;
    std::vector<TBasicColorDlg*> windows_;  // at most 20, entry i + 1 for window i
};

// Opens a statistics window on the two sets (kept as copies); the window of
// the profile round trip.
StatusCode OpenStatisticsWindow(const ColorDataSet* reference, const ColorDataSet* sample);
// Opens the comparing window modeless ("Comparing..." of the Special menu).
StatusCode OpenComparingWindow();
// Compare of a document window: the user picks another document window of
// the same type and patch count, and a statistics window opens over both main
// sets, titled "<this>-<other>". 20002 when there is nothing to compare.
StatusCode CompareWindowWithDocument(TBasicColorDlg* window);
// True while some colour-document window is open.
bool AnyColorDocumentWindow();
// Installs the statistics windows' receivers: the Special menu's tool, the
// profile statistics window and the document windows' Compare.
void InstallStatisticsWindows();
