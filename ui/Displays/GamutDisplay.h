// The gamut display: up to ten gamuts (colour data sets) drawn as point
// clouds or outlines over an a*b*, u'v' or xy background picture, with a
// legend for the first six.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <string>

inline constexpr int16_t kGamutDisplayDialog = 804;
// The display holds at most this many gamuts and paints the first six.
inline constexpr int32_t kGamutDisplayLimit = 10;
inline constexpr int32_t kGamutDisplayPainted = 6;
// The command that empties the display.
inline constexpr int32_t kCmdGamutRefresh = 304;

enum : int32_t { kGamutOutlinePoints = 0, kGamutOutlineClosed = 1, kGamutOutlineOpen = 2 };

class TGamutDisplay : public TDialog {
public:
    TGamutDisplay();
    ~TGamutDisplay() override;

    StatusCode OnInitDialog() override;
    // Item 2 picks the diagram; 20002 when nothing is selected.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;

    // Keeps a copy of a set as one more gamut: 21002 when ten are held or no
    // copy can be made, 20002 for a null set or a key already shown. A name
    // of 32 characters or more shows as its first 28 and "...". mark (XYZ,
    // may be null) is drawn as a cross. A spectral set is kept as its colours.
    virtual StatusCode AddGamut(const ColorDataSet* set, const char* name, const void* key, const double* mark);
    virtual void SetOutlineMode(int32_t mode);
    virtual void Refresh();
    virtual void ClearGamuts();
    // The point of a colour in the drawing area, clamped into it.
    virtual GfxPoint ColorToPoint(const ColorValue& color);
    virtual StatusCode SetDiagram(ColorDataType type);
    virtual void Paint();
    virtual void DrawDataSet(const ColorDataSet* set, const GfxColor* color);
    virtual void DrawMark(const double* xyz, const GfxColor* color);

    int32_t GetGamutCount() const { return count_; }
    const char* GetGamutName(int32_t index) const;
    const ColorDataSet* GetGamut(int32_t index) const;
    ColorDataType GetDiagram() const { return diagram_; }
    int32_t GetOutlineMode() const { return outline_; }
    // The gamuts the last Paint drew (tests).
    int32_t PaintedGamuts() const { return painted_; }

protected:
    void InvalidateArea();

private:
    struct Gamut {
        const void* key = nullptr;
        ColorDataSet* set = nullptr;
        std::string name;
        double mark[3] = {};
        bool hasMark = false;
    };

    TChooser chooser_;
    int32_t count_ = 0;
    Gamut gamuts_[kGamutDisplayLimit];
    int32_t outline_ = kGamutOutlinePoints;
    ColorDataType diagram_ = 0;
    UiBitmap bitmap_ = nullptr;
    int32_t painted_ = 0;
};
