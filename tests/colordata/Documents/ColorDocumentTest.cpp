// The colour documents in memory: what a new document answers, colour and
// spectrum access by kind, relabelling, export kinds by product and
// component, copying colours between grids of different sizes, the picture
// document's pixels over a fake image layer, and the answers without it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/colordata/DataSetTestSupport.h"
#include "tests/colordata/DocumentTestSupport.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Documents/PdfExport.h"
#include "foundation/Objects/ComponentManager.h"

namespace {

using namespace document_test;

// Gives a document up through Release() instead of delete. unique_ptr calls its deleter for
// non-null pointers only, so a Clone() that returned null needs no guard here.
struct DocumentReleaser {
    void operator()(THandleColor* document) const { document->Release(); }
};
// T may be either concrete document or the THandleColor base that Clone() returns; the deleter
// takes the base pointer, so one deleter serves them all.
template <class T>
using OwnedDoc = std::unique_ptr<T, DocumentReleaser>;

// The set leaves its DataSetPtr through release(), so from that call on the smart pointer no
// longer frees it and the caller must not use its own pointer again.
OwnedDoc<THandleTC> OwnedDocumentOf(DataSetPtr set)
{
    OwnedDoc<THandleTC> document(new THandleTC);
    document->SetDataSet(set.release());
    return document;
}

ColorValue Colour(ColorDataType space, std::initializer_list<double> values)
{
    // Value initialisation zeroes the channels that the list does not name. The loop below has no
    // bound check, so the list must not be longer than the values array.
    ColorValue colour{};
    colour.type = space;
    int c = 0;
    for (double v : values) colour.values[c++] = v;
    return colour;
}

TEST(ColorDocument, NewDocumentsAreEmptyAndUntitled)
{
    OwnedDoc<THandleTC> tc(new THandleTC);
    OwnedDoc<THandlePict> pict(new THandlePict);
    // The casts give both elements the same type, which the braced list needs. The pointers are
    // only borrowed; tc and pict still own the documents.
    for (THandleColor* document : {static_cast<THandleColor*>(tc.get()), static_cast<THandleColor*>(pict.get())}) {
        EXPECT_EQ(document->GetCount(), 0);
        EXPECT_EQ(document->GetWidth(), 0);
        EXPECT_EQ(document->GetHeight(), 0);
        EXPECT_EQ(document->IsModified(), 0);
        EXPECT_EQ(document->GetData(), nullptr);
        FileSpec path;
        document->GetPath(&path);
        EXPECT_STREQ(path.Path(), "Untitled");
        // An empty document has no patch at all, so even the origin lies outside it and gives -1,
        // not index 0.
        EXPECT_EQ(document->IndexFromPosition(0, 0), -1);
    }
    // The buffer starts as "x" so that the check below proves the call wrote an empty string and
    // did not merely leave the buffer alone.
    char name[32] = "x";
    EXPECT_EQ(tc->GetPatchName(0, name, sizeof name), kStatusOk);
    EXPECT_STREQ(name, "");
    // Saving without data is a cancel, for both kinds.
    EXPECT_EQ(tc->Save(), kStatusCancelled);
    EXPECT_EQ(pict->Save(), kStatusCancelled);
    EXPECT_EQ(tc->WriteSwatchFile(), kStatusCancelled);
    // What the measurement document does not support.
    EXPECT_EQ(tc->SetLoadSize(4, 4), kStatusNotDefined);
    EXPECT_EQ(tc->SetImage(nullptr), kStatusNotDefined);
    EXPECT_EQ(pict->SetDataSet(nullptr), kStatusNotDefined);
    EXPECT_EQ(pict->GetSpectrum(0, nullptr), kStatusNotDefined);
}

TEST(ColorDocument, ColourAndSpectrumAccessFollowTheKindOfData)
{
    OwnedDoc<THandleTC> lab = OwnedDocumentOf(MakeSetOf(kColorLab, {{50, 1, 2}, {60, 3, 4}}));
    // Sized for a spectrum of 36 bands, as the same buffer serves the colour reads and the
    // spectrum reads in both halves of the test.
    double values[36] = {};
    EXPECT_EQ(lab->SetColor(1, Colour(kColorLab, {70, -5, 6})), kStatusOk);
    EXPECT_EQ(lab->IsModified(), 1);
    EXPECT_EQ(lab->GetColor(1, values), kStatusOk);
    EXPECT_EQ(values[0], 70);
    EXPECT_EQ(values[1], -5);
    // SetColor has already set the flag. It is cleared here so that the value seen after the two
    // refused spectrum calls can only come from them.
    lab->SetModified(0);
    EXPECT_EQ(lab->GetSpectrum(0, values), kStatusIllegalColorType);
    EXPECT_EQ(lab->SetSpectrum(0, values), kStatusIllegalColorType);
    EXPECT_EQ(lab->IsModified(), 1);  // marked even though refused
    // The set holds two patches, 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(lab->GetColor(2, values), kStatusColorIllegalArgument);

    OwnedDoc<THandleTC> spectral = OwnedDocumentOf(MakeSet(kColorSpkt, 2));
    double spectrum[36];
    // Each band gets its own value, from 0 up to 35/36. That last fraction has no exact binary
    // form, so the exact comparison below also fails if the values are narrowed to float on the
    // way.
    for (int b = 0; b < 36; ++b) spectrum[b] = b / 36.0;
    EXPECT_EQ(spectral->SetSpectrum(1, spectrum), kStatusOk);
    EXPECT_EQ(spectral->GetSpectrum(1, values), kStatusOk);
    EXPECT_EQ(values[35], spectrum[35]);
    spectral->SetModified(0);
    // The mirror of the Lab case: the spectral set refuses a colour, yet the cleared flag is set
    // again.
    EXPECT_EQ(spectral->SetColor(0, Colour(kColorLab, {1, 2, 3})), kStatusIllegalColorType);
    EXPECT_EQ(spectral->IsModified(), 1);
    EXPECT_EQ(spectral->GetColor(0, values), kStatusIllegalColorType);
}

TEST(ColorDocument, RelabellingKeepsTheNumbers)
{
    OwnedDoc<THandleTC> document = OwnedDocumentOf(MakeSetOf(kColorLab, {{50, 10, -10}}));
    // Naming the space the data already has counts as no change, so the flag stays 0; only the
    // switch to XYZ below sets it.
    EXPECT_EQ(document->SetColorDataType(kColorLab), kStatusOk);
    EXPECT_EQ(document->IsModified(), 0);
    EXPECT_EQ(document->SetColorDataType(kColorXYZ), kStatusOk);
    EXPECT_EQ(document->IsModified(), 1);
    EXPECT_EQ(document->GetColorDataType(), kColorXYZ);
    double values[10];
    ASSERT_EQ(document->GetColor(0, values), kStatusOk);
    // The Lab numbers 50, 10, -10 come back unchanged under the XYZ label. A conversion would have
    // given other numbers.
    EXPECT_EQ(values[0], 50);
    EXPECT_EQ(values[1], 10);
    EXPECT_EQ(values[2], -10);
}

TEST(ColorDocument, PairsReachBothSets)
{
    OwnedDoc<THandleTC> document = OwnedDocumentOf(MakeSetOf(kColorLab, {{50, 1, 2}}));
    // The second set shares patch indexes with the first: patch 0 of the pair calls means the Lab
    // colour here and the CMYK values there.
    document->SetSecondDataSet(MakeSetOf(kColorCMYK, {{10, 20, 30, 40}}).release());
    double colour[10], device[10];
    ASSERT_EQ(document->GetColorPair(0, colour, device), kStatusOk);
    EXPECT_EQ(colour[0], 50);
    EXPECT_EQ(device[3], 40);
    const double newDevice[10] = {1, 2, 3, 4};
    // Each write is read back through the other pair of calls, SetColorPair by GetValuesPair and
    // SetValuesPair by GetColorPair, so both must reach the same stored numbers. SetColorPair
    // takes its first colour with a colour space attached, SetValuesPair takes bare numbers.
    ASSERT_EQ(document->SetColorPair(0, Colour(kColorLab, {40, 0, 0}), newDevice), kStatusOk);
    ASSERT_EQ(document->GetValuesPair(0, colour, device), kStatusOk);
    EXPECT_EQ(colour[0], 40);
    EXPECT_EQ(device[0], 1);
    const double values[3] = {30, 1, 1};
    const double otherDevice[10] = {9, 9, 9, 9};
    ASSERT_EQ(document->SetValuesPair(0, values, otherDevice), kStatusOk);
    ASSERT_EQ(document->GetColorPair(0, colour, device), kStatusOk);
    EXPECT_EQ(colour[0], 30);
    EXPECT_EQ(device[0], 9);
}

TEST(ColorDocument, CloneIsDeepAndKeepsThePath)
{
    OwnedDoc<THandleTC> document = OwnedDocumentOf(MakeSetOf(kColorLab, {{50, 1, 2}}));
    document->SetSecondDataSet(MakeSetOf(kColorCMYK, {{10, 20, 30, 40}}).release());
    FileSpec path;
    PathSet(&path, "/somewhere/chart.txt");
    document->SetPath(&path);
    OwnedDoc<THandleColor> copy(document->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetDataSet(), document->GetDataSet());
    EXPECT_NE(copy->GetSecondDataSet(), document->GetSecondDataSet());
    // Different set pointers alone would not prove separate contents, so the copy is changed and
    // the original must still answer 50.
    copy->SetColor(0, Colour(kColorLab, {1, 1, 1}));
    double values[10];
    document->GetColor(0, values);
    EXPECT_EQ(values[0], 50);
    FileSpec copied;
    copy->GetPath(&copied);
    EXPECT_STREQ(copied.Path(), "/somewhere/chart.txt");
}

TEST(ColorDocument, CreateFromDataSetKeepsTheShape)
{
    // 12 patches in rows of 4 fill exactly three rows, so this set counts as a full grid.
    DataSetPtr grid = MakeSet(kColorLab, 12, 4);
    DataSetSetPatchName(grid.get(), 5, "five");
    OwnedDoc<THandleTC> document(new THandleTC);
    // The source is passed with get(), so grid keeps owning it. The document builds a set in the
    // requested space that takes over the count, the row length and the patch names.
    ASSERT_EQ(document->CreateFromDataSet(grid.get(), kColorCMYK), kStatusOk);
    const ColorDataSet* created = document->GetDataSet();
    EXPECT_EQ(created->colorSpace, kColorCMYK);
    EXPECT_EQ(created->patchCount, 12);
    EXPECT_EQ(created->rowLength, 4);
    EXPECT_EQ(PatchName(created, 5), "five");
    // The last argument is the answer for a missing attribute, so "-" means that a full grid gets
    // no measurement mode.
    EXPECT_STREQ(DataSetGetAttribute(created, "Measurement_mode", "-"), "-");

    // A count that fills no grid gets the default row length and patch mode.
    DataSetPtr ragged = MakeSet(kColorLab, 7, 3);
    // 7 patches in rows of 3 leave one over after two rows. The same document is filled again, so
    // the created pointer from the first call must not be used past this point.
    ASSERT_EQ(document->CreateFromDataSet(ragged.get(), kColorRGB), kStatusOk);
    EXPECT_EQ(document->GetCount(), 7);
    EXPECT_STREQ(DataSetGetAttribute(document->GetDataSet(), "Measurement_mode", "-"), "patch");
    EXPECT_EQ(document->CreateFromDataSet(nullptr, kColorRGB), kStatusIllegalArgument);
}

TEST(ColorDocument, CopyColorsScalesPositions)
{
    // 10 x 10 into 5 x 5: every second patch in each direction.
    DataSetPtr big = MakeSet(kColorLab, 100, 10);
    for (int32_t i = 0; i < 100; ++i) {
        // The first channel holds the patch's own index, so a copied colour tells which source
        // patch it came from.
        const double values[3] = {double(i), 0, 0};
        DataSetSetValues(big.get(), i, values);
    }
    OwnedDoc<THandleTC> source = OwnedDocumentOf(std::move(big));
    OwnedDoc<THandleTC> target = OwnedDocumentOf(MakeSet(kColorLab, 25, 5));
    ASSERT_EQ(source->CopyColorsTo(target.get()), kStatusOk);
    for (int32_t i = 0; i < 25; ++i) {
        const LayoutPosition position = target->PositionFromIndex(i);
        double values[10];
        ASSERT_EQ(target->GetColor(i, values), kStatusOk);
        // The target patch at position (2, 1) must hold the index of the source patch at (4, 2).
        // Both documents are asked for their positions, so the check does not depend on the order
        // in which a layout counts its patches.
        EXPECT_EQ(values[0], source->IndexFromPosition(position.x * 2, position.y * 2)) << i;
    }
    EXPECT_EQ(target->IsModified(), 1);
}

// A "PDFExport" component that records what it was given.
struct PdfScript {
    int created = 0;
    int released = 0;
    std::string path;
};
// Shared by the scope, the factory and the fake component. Null means that no component is
// available. The fake uses it without a check, so a component must be released before its scope
// ends.
PdfScript* pdfScript = nullptr;

// Release() deletes the object, so it must come from new and must not be touched after that call.
class FakePdfExport final : public PdfExportInterface {
public:
    StatusCode Export(FileSpec path, const ColorDataSet*) override
    {
        pdfScript->path = path.Path();
        return kStatusOk;
    }
    StatusCode Release() override
    {
        ++pdfScript->released;
        delete this;
        return kStatusOk;
    }
};

void* FakePdfFactory(const char*)
{
    if (pdfScript == nullptr) return nullptr;
    ++pdfScript->created;
    // The cast comes before the conversion to void*, because a void pointer may only be cast back
    // to the type it was made from. Without it the address would be that of the derived class.
    return static_cast<PdfExportInterface*>(new FakePdfExport);
}

// The manager keeps a registration for good: the factory answers null while
// no scope is open, which is how a process without the component looks.
void RegisterPdfFactory()
{
    // A function static is initialised once, so the factory is registered on the first call only.
    // The stored result is checked on every call, so a failed registration shows in each test that
    // relies on it.
    static const bool registered = ComponentRegister(kPdfExportComponentName, "Export", FakePdfFactory) == 0;
    EXPECT_TRUE(registered);
}

// Makes the component available for the lifetime of the object, with counts that start at zero.
// Scopes must not be nested: the destructor sets the pointer to null and does not restore an
// earlier one.
class PdfComponentScope {
public:
    PdfComponentScope()
    {
        RegisterPdfFactory();
        pdfScript = &script;
    }
    ~PdfComponentScope() { pdfScript = nullptr; }
    PdfScript script;
};

TEST(ColorDocument, ExportKindsDependOnDataProductAndComponent)
{
    struct Case {
        const char* product;
        bool pdf;
        ColorDataType space;
        // The capacity of the kinds array as told to GetExportKinds, which returns the number of
        // kinds written in the same variable.
        int32_t room;
        std::vector<int32_t> kinds;
    };
    // Kinds 5 and 32 do not depend on product, component or data. Kind 0 needs the matching
    // product and data that is not spectral, and kind 20 needs the component as well. The third
    // row shows that the product name matches in other letter case and with text after it. With
    // room for one, the list is cut to {5}.
    const Case cases[] = {
        {"Vantaris", false, kColorLab, 10, {5, 32, 0}},
        {"Vantaris", true, kColorLab, 10, {5, 32, 0, 20}},
        {"VANTARIS Pro", true, kColorCMYK, 10, {5, 32, 0, 20}},
        {"Vantaris", true, kColorSpkt, 10, {5, 32}},
        {"Vantaris", true, kColorLab, 1, {5}},
        {"colordata_tests", true, kColorLab, 10, {5, 32}},
        {"colordata_tests", false, kColorLab, 10, {5, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + (c.pdf ? " with PDF" : " without PDF"));
        ProductNameScope product(c.product);
        std::unique_ptr<PdfComponentScope> component(c.pdf ? new PdfComponentScope : nullptr);
        // Rows without a scope need the registration too, so that the lookup reaches the factory
        // and gets null from it, whichever row or test runs first.
        RegisterPdfFactory();
        OwnedDoc<THandleTC> document = OwnedDocumentOf(MakeSet(c.space, 2));
        int32_t kinds[10] = {};
        int32_t count = c.room;
        ASSERT_EQ(document->GetExportKinds(&count, kinds), kStatusOk);
        EXPECT_EQ(std::vector<int32_t>(kinds, kinds + count), c.kinds);
        if (c.pdf) {
            // Every component obtained must be given back. Equal counts also cover the rows where
            // none was created, as 0 equals 0.
            EXPECT_EQ(component->script.created, component->script.released);
        }
    }
}

TEST(ColorDocument, PdfExportGetsTheChosenPath)
{
    PdfComponentScope component;
    OwnedDoc<THandleTC> document = OwnedDocumentOf(MakeSet(kColorLab, 2));
    // Set beforehand, so that the check after the export can show that the flag was not cleared.
    document->SetModified(1);
    FileSpec path;
    PathSet(&path, "/tmp/chart.pdf");
    EXPECT_EQ(document->ExportAs(20, &path), kStatusOk);
    EXPECT_EQ(component.script.path, "/tmp/chart.pdf");
    EXPECT_EQ(component.script.released, 1);
    // The PDF chart is a copy: the document keeps its path and its changes.
    EXPECT_EQ(document->IsModified(), 1);
    FileSpec now;
    document->GetPath(&now);
    EXPECT_STREQ(now.Path(), "Untitled");
}

TEST(PictureDocument, PixelsArePatches)
{
    // Declared before the picture and therefore destroyed after it, so the picture releases its
    // image while the fake layer is still in place.
    FakeImageScope images;
    OwnedDoc<THandlePict> picture(new THandlePict);
    ASSERT_EQ(picture->Create(4, 3, 99, kColorRGB), kStatusOk);
    EXPECT_EQ(picture->GetCount(), 12);
    EXPECT_EQ(picture->GetWidth(), 4);
    EXPECT_EQ(picture->GetHeight(), 3);
    EXPECT_EQ(picture->GetData(), picture->GetImage());

    char name[32];
    ASSERT_EQ(picture->GetPatchName(5, name, sizeof name), kStatusOk);
    // With 4 pixels in a row, index 5 is column 5 % 4 = 1 and row 5 / 4 = 1.
    EXPECT_STREQ(name, "(1/1)");
    struct Position {
        int32_t x, y, index;
    };
    // Indexes run along the rows, y * 4 + x, so (1, 2) is 9 and (3, 2) is the last pixel, 11. A
    // row below the picture or a negative column gives -1.
    for (const Position& p : {Position{0, 0, 0}, Position{3, 0, 3}, Position{1, 2, 9}, Position{3, 2, 11},
                              Position{0, 3, -1}, Position{-1, 0, -1}}) {
        EXPECT_EQ(picture->IndexFromPosition(p.x, p.y), p.index) << p.x << "/" << p.y;
    }
    EXPECT_EQ(picture->PositionFromIndex(9).x, 1);
    EXPECT_EQ(picture->PositionFromIndex(9).y, 2);
    // A negative index answers column 0; a plain remainder would give -3.
    EXPECT_EQ(picture->PositionFromIndex(-3).x, 0);

    ASSERT_EQ(picture->SetColor(9, Colour(kColorRGB, {255, 128, 7})), kStatusOk);
    EXPECT_EQ(picture->IsModified(), 1);
    const FakeImage* image = AsFake(picture->GetImage());
    // Pixel 9 with three channels of one byte starts at sample 9 * 3 = 27.
    EXPECT_EQ(image->samples[27], 255);
    EXPECT_EQ(image->samples[28], 128);
    EXPECT_EQ(image->samples[29], 7);
    double values[10];
    ASSERT_EQ(picture->GetColor(9, values), kStatusOk);
    EXPECT_EQ(values[1], 128);
    EXPECT_EQ(picture->GetColor(12, values), kStatusColorIllegalArgument);

    // Relabelling needs the same channel count.
    EXPECT_EQ(picture->SetColorDataType(kColorCMYK), kStatusIllegalColorType);
    // Lab has three channels like RGB, so the samples can stay as they are under the new label;
    // CMYK would need a fourth.
    EXPECT_EQ(picture->SetColorDataType(kColorLab), kStatusOk);
    EXPECT_EQ(picture->GetColorDataType(), kColorLab);

    OwnedDoc<THandleColor> copy(picture->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetImage(), picture->GetImage());
    EXPECT_EQ(AsFake(copy->GetImage())->samples, image->samples);
}

// A copy stands to the file as its original does: changed content stays
// changed in the copy, content as read stays unchanged.
TEST(ColorDocument, ClonesOfBothKindsKeepTheModifiedFlag)
{
    FakeImageScope images;
    for (const int32_t modified : {0, 1}) {
        OwnedDoc<THandlePict> picture(new THandlePict);
        picture->SetImage(NewFake(2, 2, kColorRGB, 0, 8));
        // Set after the content, so that whatever filling the document does to the flag has no
        // influence on the comparison.
        picture->SetModified(modified);
        OwnedDoc<THandleTC> chart = OwnedDocumentOf(MakeSetOf(kColorLab, {{50, 1, 2}}));
        chart->SetModified(modified);
        for (THandleColor* original : {static_cast<THandleColor*>(picture.get()), static_cast<THandleColor*>(chart.get())}) {
            OwnedDoc<THandleColor> copy(original->Clone());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->IsModified(), modified);
        }
    }
}

TEST(PictureDocument, SixteenBitPixelsAndExtraChannels)
{
    FakeImageScope images;
    OwnedDoc<THandlePict> picture(new THandlePict);
    picture->SetImage(NewFake(2, 1, kColorRGB, 1, 16));
    // Two pixels of three colour channels and one extra, at two bytes each, make 16 bytes. The
    // pattern marks the bytes that no one has written.
    AsFake(picture->GetImage())->samples.assign(16, 0xAB);
    ASSERT_EQ(picture->SetColor(1, Colour(kColorRGB, {255, 0, 0})), kStatusOk);
    double values[10];
    ASSERT_EQ(picture->GetColor(1, values), kStatusOk);
    // The value goes from the 0 to 255 scale to a 16-bit sample and back, so the comparison allows
    // for rounding.
    EXPECT_NEAR(values[0], 255, 1e-9);
    EXPECT_NEAR(values[1], 0, 1e-9);
    // The extra channel keeps its sample.
    EXPECT_EQ(AsFake(picture->GetImage())->samples[14], 0xAB);
    // Pixel 1 starts at byte 8 and its colours fill bytes 8 to 13, which leaves 14 and 15 for the
    // extra channel.
    EXPECT_EQ(AsFake(picture->GetImage())->samples[15], 0xAB);
}

TEST(PictureDocument, CopyColorsFromAChartIntoAPicture)
{
    FakeImageScope images;
    DataSetPtr set = MakeSet(kColorRGB, 4, 2);  // 2 x 2
    for (int32_t i = 0; i < 4; ++i) {
        const double values[3] = {double(10 * i), 0, 0};
        DataSetSetValues(set.get(), i, values);
    }
    OwnedDoc<THandleTC> chart = OwnedDocumentOf(std::move(set));
    OwnedDoc<THandlePict> picture(new THandlePict);
    ASSERT_EQ(picture->Create(4, 4, 0, kColorRGB), kStatusOk);
    ASSERT_EQ(chart->CopyColorsTo(picture.get()), kStatusOk);
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t x = i % 4, y = i / 4;
        double values[10];
        picture->GetColor(i, values);
        // Here the target is the larger one, so each patch covers a block of 2 x 2 pixels. Pixel 7
        // is at (3, 1), and integer division leads to the patch at (1, 0).
        EXPECT_EQ(values[0], 10 * chart->IndexFromPosition(x / 2, y / 2)) << i;
    }
}

TEST(PictureDocument, WithoutTheImageLayerAComponentIsMissing)
{
    // No FakeImageScope is opened here, and the test relies on the scopes of earlier tests having
    // removed their layer again.
    OwnedDoc<THandlePict> picture(new THandlePict);
    EXPECT_EQ(picture->Create(2, 2, 0, kColorRGB), kStatusComponentMissing);
    double values[10];
    // Create failed, so there is no image either, but the answer names the missing component and
    // not a bad index.
    EXPECT_EQ(picture->GetColor(0, values), kStatusComponentMissing);
    // The chart holds data, so the refused export below is due to the missing layer and not to an
    // empty document.
    OwnedDoc<THandleTC> chart = OwnedDocumentOf(MakeSet(kColorRGB, 4, 2));
    FileSpec path;
    PathSet(&path, "/tmp/never-written.tif");
    EXPECT_EQ(chart->ExportImage(&path), kStatusComponentMissing);
    EXPECT_EQ(ChooseProfileFile(&path), kStatusComponentMissing);
}

} // namespace
