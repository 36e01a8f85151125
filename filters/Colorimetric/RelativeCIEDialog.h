// TRelativeCIEDialog: re-interprets a whole data set through a white and
// black point transformation built for the set (its own darkest and lightest
// patches). The short variant offers the four everyday kinds, the long one
// all fourteen. The chosen kind is remembered across sessions.
#pragma once
#include "filters/FilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kRelativeCIEDialog = 303;
inline constexpr char kRelativeCIEKindKey[] = "TCRelativeCIEPITransType";

// One entry of the kind chooser.
struct RelativeCIEKind {
    const char* text;
    int32_t kind;
};
inline constexpr int32_t kRelativeCIEShortEntries = 4;
inline constexpr int32_t kRelativeCIEAllEntries = 14;
extern const RelativeCIEKind kRelativeCIEKinds[kRelativeCIEAllEntries];

class TRelativeCIEDialog : public TFilterDialog {
public:
    // variant 0: the first four kinds; 1: all. The kind is read from the
    // preferences.
    explicit TRelativeCIEDialog(int32_t variant = 0);
    // Writes the kind back to the preferences.
    ~TRelativeCIEDialog() override;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The patches copied unchanged, then the whole destination set mapped.
    // A failing mapping fails the run, so the document keeps its data.
    StatusCode Run(FilterIORecord* record) override;

    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t GetVariant() const { return variant_; }

private:
    int32_t kind_ = 0;
    TChooser chooser_;
    int32_t variant_ = 0;
};
