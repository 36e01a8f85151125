// Shared pieces of the filter tests: Lab documents with named patches, the
// black/white point transform the test filter applies, patch comparisons,
// field typing and the progress display's state.
#pragma once
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "foundation/Objects/ObjectChain.h"
#include "support/FilterLinkDouble.h"
#include "support/TestGridFilter.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace filter_test {

// Patch i: L* spread over 5..94, a* and b* over -10..10, named "P<i>".
inline THandleTC* LabDocument(int32_t count, int32_t rowLength = 10, ColorDataType space = kColorLab)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, rowLength, count, space), kStatusOk);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{};
        value.values[0] = 5 + (i * 7) % 90;
        value.values[1] = (i % 21) - 10;
        value.values[2] = 10 - (i % 17);
        value.values[3] = space == kColorCMYK ? 20 : 0;
        document->SetColor(i, value);
        document->SetPatchName(i, ("P" + std::to_string(i)).c_str());
    }
    document->SetModified(0);
    return document;
}

inline std::vector<double> Colour(THandleColor* document, int32_t index)
{
    double values[10] = {};
    document->GetColor(index, values);
    return std::vector<double>(values, values + 3);
}

// Every patch of two documents equal in all ten values.
inline bool SameColours(THandleColor* a, THandleColor* b)
{
    if (a == nullptr || b == nullptr || a->GetCount() != b->GetCount()) return false;
    for (int32_t i = 0; i < a->GetCount(); ++i) {
        double x[10] = {}, y[10] = {};
        a->GetColor(i, x);
        b->GetColor(i, y);
        for (int k = 0; k < 10; ++k)
            if (x[k] != y[k]) return false;
    }
    return true;
}

// The source with the black/white transform of a white L* (black 0/0/0,
// white a* and b* 0) applied to each patch, as the test filter computes it.
inline THandleColor* Expected(THandleColor* source, double whiteL)
{
    LTCIEBlackWhiteTrafo trafo;
    LTColor white;
    white.SetColorVarArgs(kColorLab, {whiteL, 0, 0});
    trafo.SetDstWhite(white);
    THandleColor* result = source->Clone();
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        double values[10] = {};
        result->GetColor(i, values);
        LTColor colour;
        colour.SetColor(result->GetColorDataType(), values);
        if (trafo.ApplyColor(colour, colour) == 0) colour.GetColorValue(values);
        ColorValue value{};
        std::copy(values, values + 10, value.values);
        result->SetColor(i, value);
    }
    return result;
}

// Types a text into an edit field as the user does (the field emptied first).
inline void Type(TDialog* dialog, int16_t item, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, item));
    ASSERT_NE(edit, nullptr) << item;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

inline void Click(TDialog* dialog, int16_t item) { QTest::mouseClick(ItemWidgetOf(dialog, item), Qt::LeftButton); }

// The open standard progress dialog, null when none.
inline TStdProgressDlg* OpenProgressDialog()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* progress = dynamic_cast<TStdProgressDlg*>(object);
        if (progress != nullptr && progress->IsOpen() && !progress->IsMarkedForDeletion()) return progress;
    }
    return nullptr;
}

// Releases the documents a test made.
struct DocumentDeleter {
    void operator()(THandleColor* document) const
    {
        if (document != nullptr) document->Release();
    }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentDeleter>;

} // namespace filter_test
