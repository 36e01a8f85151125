// Colour documents: the object through which windows, filters and scripts
// reach the colour data of one file. THandleColor is the abstract base with
// the fixed set of operations; THandleTC holds a measurement data set and a
// second set of device values for the same patches; THandlePict holds an
// image and treats each pixel as a patch. Operations a class does not support
// answer 20005. Documents carry no reference count: Release deletes at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colordata/DataSet/DataSet.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Documents/DocumentServices.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

class THandleColor {
public:
    THandleColor(const THandleColor&) = delete;
    THandleColor& operator=(const THandleColor&) = delete;
    // Leaves the registry of live documents.
    virtual ~THandleColor();

    // Deletes the document with everything it owns.
    virtual void Release();
    // A new empty document of the same class.
    virtual THandleColor* NewInstance() const = 0;
    // A deep copy with the same path and the same modified flag (its content
    // stands to that file as the original's does); null when not supported or
    // on failure.
    virtual THandleColor* Clone() const;
    virtual StatusCode Create(int32_t a, int32_t b, int32_t c, ColorDataType colorSpace);
    virtual void* GetData() const;
    virtual void SetModified(int32_t flag);
    virtual int32_t IsModified() const;
    virtual ColorDataType GetColorDataType() const;
    virtual StatusCode SetColorDataType(ColorDataType colorSpace);
    virtual int32_t GetCount() const;
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    // Ten doubles out.
    virtual StatusCode GetColor(int32_t index, double* values) const;
    virtual StatusCode SetColor(int32_t index, ColorValue value);
    // "(x/y)" with the patch's position.
    virtual StatusCode GetPatchName(int32_t index, char* text, size_t length) const;
    virtual StatusCode SetPatchName(int32_t index, const char* text);
    // 36 doubles.
    virtual StatusCode GetSpectrum(int32_t index, double* values) const;
    virtual StatusCode SetSpectrum(int32_t index, const double* values);
    virtual int32_t IndexFromPosition(int32_t x, int32_t y) const;
    virtual LayoutPosition PositionFromIndex(int32_t index) const;
    virtual void GetPath(FileSpec* path) const;
    virtual void SetPath(const FileSpec* path);
    virtual StatusCode SetPathAndLoad(const FileSpec* path);
    virtual StatusCode Load();
    // A given path is loaded; null asks for a file first.
    virtual StatusCode Open(const FileSpec* path);
    virtual StatusCode Reload();
    virtual StatusCode Save();
    virtual StatusCode SaveAs(const FileSpec* path);
    virtual StatusCode ExportAs(int32_t kind, const FileSpec* path);
    // count holds the room in kinds on entry and the kinds offered on return.
    virtual StatusCode GetExportKinds(int32_t* count, int32_t* kinds);
    virtual ColorDataSet* GetDataSet() const;
    // The document takes the set and frees the one it held.
    virtual StatusCode SetDataSet(ColorDataSet* set);
    virtual ColorDataSet* GetSecondDataSet() const;
    virtual StatusCode SetSecondDataSet(ColorDataSet* set);
    virtual ImageBuffer* GetImage() const;
    virtual StatusCode SetImage(ImageBuffer* image);
    // Fills every patch of other with the colour at the same relative
    // position of this document (positions scaled by the two grid sizes).
    virtual StatusCode CopyColorsTo(THandleColor* other) const;
    virtual StatusCode SetLoadSize(int32_t width, int32_t height);

protected:
    // Empty, path "Untitled", not modified; enters the registry of live
    // documents.
    THandleColor();
    // Save at the target: the document takes the target's path for it and
    // keeps that path only when the save succeeded, so that a failed save
    // leaves it with the file that still holds its content.
    StatusCode SaveAt(const FileSpec& target);

    void* data_ = nullptr;  // the subclass's data set or image
    FileSpec path_;
    int32_t modified_ = 0;
};

// Spectral or colorimetric data, whose device values may sit in the same
// text: a measurement file, or a profile's text tag.
bool DocumentHasDeviceCompanion(const ColorDataSet* set);

class THandleTC : public THandleColor {
public:
    THandleTC() = default;
    ~THandleTC() override;

    // A new document loaded from the path; null when loading fails, with
    // the status of the load (never 0 then) in outStatus (may be null).
    static THandleTC* OpenFile(const FileSpec* path, StatusCode* outStatus = nullptr);

    THandleColor* NewInstance() const override;
    THandleColor* Clone() const override;
    // A main set of c patches with row length b (0: chosen from c).
    StatusCode Create(int32_t a, int32_t b, int32_t c, ColorDataType colorSpace) override;
    ColorDataType GetColorDataType() const override;
    StatusCode SetColorDataType(ColorDataType colorSpace) override;
    int32_t GetCount() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    StatusCode GetColor(int32_t index, double* values) const override;
    StatusCode SetColor(int32_t index, ColorValue value) override;
    StatusCode GetPatchName(int32_t index, char* text, size_t length) const override;
    StatusCode SetPatchName(int32_t index, const char* text) override;
    StatusCode GetSpectrum(int32_t index, double* values) const override;
    StatusCode SetSpectrum(int32_t index, const double* values) override;
    int32_t IndexFromPosition(int32_t x, int32_t y) const override;
    LayoutPosition PositionFromIndex(int32_t index) const override;
    StatusCode Load() override;
    StatusCode Open(const FileSpec* path) override;
    // Measurement text of both sets, written atomically: a failed save leaves
    // the old file as it was.
    StatusCode Save() override;
    // The document moves to the path only when it was written there: after a
    // failure it keeps its file (and Revert reads that one).
    StatusCode SaveAs(const FileSpec* path) override;
    // Kinds 5 measurement text, 32 CXF, 0 image, 20 PDF chart. Measurement
    // text saves the document there (as SaveAs); the others write a copy and
    // leave the document's path and changed mark alone (DocumentExportWritesCopy).
    StatusCode ExportAs(int32_t kind, const FileSpec* path) override;
    StatusCode GetExportKinds(int32_t* count, int32_t* kinds) override;
    ColorDataSet* GetDataSet() const override;
    StatusCode SetDataSet(ColorDataSet* set) override;
    ColorDataSet* GetSecondDataSet() const override;
    StatusCode SetSecondDataSet(ColorDataSet* set) override;

    // The set as a TIFF image, one pixel per place of the chart's grid (a
    // place without a patch is paper white, or no ink); 20003 and no image
    // for a colour (or its Lab) that is no finite number.
    virtual StatusCode ExportImage(const FileSpec* path);
    // The main set as a swatch file at the document's path (WriteAcoSwatches;
    // a failure keeps the file as it was).
    virtual StatusCode WriteSwatchFile();
    // Reads the path into the main set and, for spectral or colorimetric
    // data, the device values of the same file into the second set.
    virtual StatusCode LoadFile();
    // Asks for a measurement file and appends its patches.
    virtual StatusCode ImportAppend();
    // A main set in the space with the patch records and layout of set.
    virtual StatusCode CreateFromDataSet(const ColorDataSet* set, ColorDataType colorSpace);
    virtual StatusCode GetColorPair(int32_t index, double* values, double* secondValues) const;
    virtual StatusCode SetColorPair(int32_t index, ColorValue value, const double* secondValues);
    virtual StatusCode GetValuesPair(int32_t index, double* values, double* secondValues) const;
    virtual StatusCode SetValuesPair(int32_t index, const double* values, const double* secondValues);
    // The measurement data embedded in an ICC profile.
    virtual StatusCode ImportFromProfile(const FileSpec* path);

    // Spectra read from a file whose spectral columns the 36 bands do not
    // hold all of (DataSetSpectraReducedOnRead) know that file, so that
    // nobody replaces it with the reduced spectra unawares: true with the
    // file (when asked) while the spectra are such a reduction.
    bool GetSpectraReducedFrom(FileSpec* file = nullptr) const;
    // Marks the spectra as a reduction of the file's (null: of no file).
    void SetSpectraReducedFrom(const FileSpec* file);
    // Colours read from a file that holds spectra beside them
    // (DataSetSpectraBesideColors) know that file likewise, since the
    // document holds none of its spectra: true with the file (when asked)
    // until the document is written over it.
    bool GetSpectraNotReadFrom(FileSpec* file = nullptr) const;
    // Marks the file whose spectra the document did not read (null: none).
    void SetSpectraNotReadFrom(const FileSpec* file);

private:
    ColorDataSet* set_ = nullptr;
    ColorDataSet* second_ = nullptr;
    FileSpec spectraReducedFrom_;  // empty path: the spectra are no reduction
    FileSpec spectraNotReadFrom_;  // empty path: no spectra were left in the file
};

class THandlePict : public THandleColor {
public:
    THandlePict() = default;
    ~THandlePict() override;

    // A new picture loaded from the path, scaled to fit width x height when
    // both are at least 1; null when loading fails.
    static THandlePict* OpenWithSize(const FileSpec* path, int32_t width, int32_t height);

    THandleColor* NewInstance() const override;
    THandleColor* Clone() const override;
    // A new 8-bit image a pixels wide and b high.
    StatusCode Create(int32_t a, int32_t b, int32_t c, ColorDataType colorSpace) override;
    ColorDataType GetColorDataType() const override;
    StatusCode SetColorDataType(ColorDataType colorSpace) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    StatusCode GetColor(int32_t index, double* values) const override;
    StatusCode SetColor(int32_t index, ColorValue value) override;
    int32_t IndexFromPosition(int32_t x, int32_t y) const override;
    LayoutPosition PositionFromIndex(int32_t index) const override;
    StatusCode Load() override;
    StatusCode Open(const FileSpec* path) override;
    // The image, written atomically in the format the path's extension names
    // (PictureWriteKindOf); a name of a format pictures are not written in
    // is refused with 20733 and no file is touched.
    StatusCode Save() override;
    // The picture moves to the path only when it was written there.
    StatusCode SaveAs(const FileSpec* path) override;
    StatusCode ExportAs(int32_t kind, const FileSpec* path) override;
    ImageBuffer* GetImage() const override;
    StatusCode SetImage(ImageBuffer* image) override;
    StatusCode SetLoadSize(int32_t width, int32_t height) override;

    // A picture read smaller than its file (to fit the load size) knows the
    // file and its size, so that nobody takes it for the whole picture: true
    // with that size (and file, when asked), false for a picture held at its
    // full size.
    bool GetReducedFrom(int32_t* width, int32_t* height, FileSpec* file = nullptr) const;
    // Marks the picture as a reduction of the file's picture of width x
    // height (0, 0: full size).
    void SetReducedFrom(int32_t width, int32_t height, const FileSpec* file);

private:
    DocumentImageInfo Info() const;

    ImageBuffer* image_ = nullptr;
    int32_t loadWidth_ = 0;
    int32_t loadHeight_ = 0;
    int32_t fileWidth_ = 0;   // the file's size when the image is a reduction of it
    int32_t fileHeight_ = 0;
    FileSpec reducedFile_;    // the file it is a reduction of
};

// Whether the two paths name the same file, however they spell it (through a
// symbolic link, with "dir/../"): the same file when both exist, else the same
// text. Documents remember a file by path and tell it apart from another with
// this one test, whether they ask before writing over it or forget it once
// written over.
bool DocumentSameFile(const char* a, const char* b);

// Whether THandleTC::ExportAs of the kind writes a copy of the document in a
// form that holds only part of it (0 TIFF picture, 20 PDF chart, 32 CXF)
// rather than saving it as measurement text (any other kind).
bool DocumentExportWritesCopy(int32_t kind);

// The image kind a picture saved to the path is written as: 0 TIFF for
// ".tif", ".tiff" or a name without a known extension, 2 JPEG for ".jpg" and
// ".jpeg" (any case); -1 for an extension of another format (PDF, EPS, PNG,
// text ...), which pictures are not written in.
int32_t PictureWriteKindOf(const char* path);
// The path a picture is saved at when the user chose the name and the kind (0
// TIFF, 2 JPEG; any other kind counts as TIFF) in a file dialog: the name
// keeps an extension of the chosen kind, takes the chosen kind's extension in
// place of the other picture format's or after a name without a known one, and
// a name of a format pictures are not written in is refused with 20733.
// 20215 when the path grows too long, 20003 for null arguments.
StatusCode PictureSavePath(const char* chosen, int32_t kind, std::string* path);

// What a filter's result takes over from its source, because the filter has
// no say in it: the header attributes of the source's data set that the
// result's set lacks (its identifier, keywords, how its columns were named),
// for a picture of the source's size, the size of the file the source was
// reduced from, for spectra, the file whose spectra the source's are a
// reduction of, and the file whose spectra the source did not read.
void DocumentKeepDescription(const THandleColor* source, THandleColor* result);

// Patches that change places (mirrored, transposed, resampled, shuffled,
// framed by a ring, removed) take along what is theirs beside the colour:
// the name stored for them (a label the chart layout gives a place stays with
// the place) and their device values with the device set's name for them.
// A document's device values are its second set when that holds one row per
// patch of the main set; a second set of another count belongs to no patch
// in particular and is carried by none of these. Pictures carry nothing.
//
// Gives a destination just created for patches of source a device set of its
// own patch count in the kind of the source's (zero rows until the patches
// arrive), with the source device set's header; nothing when the source has
// no device values. 20003 for null documents, 21002.
StatusCode DocumentPrepareMovedPatches(const THandleColor* source, THandleColor* destination);
// Patch from of source hands its name and device values to patch to of
// destination (which may be the source). 20704 when the destination cannot
// hold them (a picture, no device values of that kind), 20703 for an index
// outside either document, 21002.
StatusCode DocumentCarryPatch(const THandleColor* source, int32_t from, THandleColor* destination, int32_t to);
// The patch's colour (GetColor and SetColor: 20704 for spectra) and what it
// carries (DocumentCarryPatch).
StatusCode DocumentMovePatch(const THandleColor* source, int32_t from, THandleColor* destination, int32_t to);
// Two patches of the document exchange what they carry (not their colours);
// 20703 for a bad index, and then nothing changes.
StatusCode DocumentExchangeCarried(THandleColor* document, int32_t a, int32_t b);
// The one way the window's commands reorder, thin or complete a document's
// patches in place: patch i afterwards is patch origin[i] as it stands, whole
// (DataSetRearranged over the main set and the device values alike); a
// negative origin makes a filler of mid-range colour and device values.
// Sample numbers: where each patch stands once (a reordering or a subset),
// each keeps its own, so that a file's IDs still name its patches. A result
// that holds a filler or a patch twice numbers its places 1..n, so that no
// ID stands twice; in a standard chart's form that also takes the set out
// of the form (as DocumentLeaveChartForm) with the chart's device values of
// its patches as its second set (DocumentChartDeviceValues); text sample
// IDs, which the patch names carry, become names only (as
// DocumentPatchesRepeated). A second set of another count than the main set
// belongs to no patch and is left as it is. rowLength 0 keeps the layout. Nothing changes on failure: 20003 for
// a null document, 20739 for more than kDataSetMaxPatches patches, 20703 for
// an origin beyond the document, 21002. Pictures: nothing.
StatusCode DocumentRearrangePatches(THandleColor* document, const std::vector<int32_t>& origin, int32_t rowLength = 0);

// Whether the document's patches have device values beside their colours: a
// second set of one row per patch, or, in a standard chart's form, the
// chart's values that the sample numbers name (a CMYK set in that form holds
// its device values itself). A patch added without device values to such a
// document could not be saved whole.
bool DocumentHasDeviceValues(const THandleColor* document);

// In a standard chart's form the device values of a set of measurements are
// the chart's (ChartTableCmyk of each patch's sample number), which the set
// does not hold. DocumentChartDeviceValues gives them as a new CMYK set, one
// row per patch (out: null for any other document, a CMYK set in the form and
// a document with a second set already); DocumentStoreChartDeviceValues makes
// that set the document's second set. What a save writes stays the same (the
// form writes the chart's values), but a command that takes the patches out
// of the form, or adds patches that no sample number names, then finds their
// device values where it finds any others and keeps them with their patches.
// 20003 for a null argument, 21002.
StatusCode DocumentChartDeviceValues(const THandleColor* document, ColorDataSet** out);
StatusCode DocumentStoreChartDeviceValues(THandleColor* document);

// In a standard chart's form (DataSetStandardChart) the sample number names
// the patch's device values (the chart's values of that sample), so that it
// travels wherever the patch goes; in every other set it numbers the places
// and stays with them. The commands above carry it so; a patch carried out of
// such a form also gives a destination that has no form yet (a filter's new
// document, which takes its source's description only after the run) the
// source's, so that the patches it exchanges later take their numbers along.
bool DataSetSampleNumbersNameDeviceValues(const ColorDataSet* set);
// A destination that holds patches no chart patch was carried to (a ring,
// places a layout leaves empty) leaves the source's standard chart form: its
// "FORMAT" becomes empty (so that the source's description, taken over after
// a filter's run, does not bring the form back) and its sample numbers number
// its places again, as in any set of the own form; its device values are its
// second set's from then on. Nothing when the source is in no such form.
// 20003 for null documents, 21002.
StatusCode DocumentLeaveChartForm(const THandleColor* source, THandleColor* destination);
// A destination that holds a patch of source more than once (a chart
// resampled to more places) numbers its places 1..n, so that no sample ID
// stands twice: in a standard chart's form it keeps the chart's device values
// that its patches' sample numbers named as its second set
// (DocumentStoreChartDeviceValues) and then leaves the form
// (DocumentLeaveChartForm); where the source's sample IDs were text, carried
// by the patch names, the names stay names only. 20003 for null documents,
// 21002.
StatusCode DocumentPatchesRepeated(const THandleColor* source, THandleColor* destination);

// Every value of the document's data sets (main and reference) a finite
// number; true for null and for a picture, whose samples are integers.
bool DocumentValuesFinite(const THandleColor* document);
// The same, and every colour of its data sets a colour on the set's scale
// (DataSetHoldsPlausibleColours); true for null and for a picture.
bool DocumentValuesPlausible(const THandleColor* document);
// 0 when DocumentValuesPlausible; else 20109, the first patch of the main
// or second set that is no colour on its set's scale named in the status's
// detail (DataSetCheckColours).
StatusCode DocumentCheckColours(const THandleColor* document);
// 0 when the values (of code) can be the colour of patch index: a colour on
// the scale of the document's colours (ColorCheckPlausible with the
// DataSetColorScale of its main set; values of other codes finite); else
// 20109, with words naming the patch, the values and why noted as the
// status's detail. 0 for a null document.
StatusCode DocumentCheckPatchColour(const THandleColor* document, int32_t index, ColorDataType code,
                                    const double* values);
// The words that name patch index of the document in a refusal: "Patch 3
// (A3)" (ColorPatchSubject with the patch's label; no label for an index
// outside the document).
std::string DocumentPatchSubject(const THandleColor* document, int32_t index);

// True while the document exists: scripts hold documents as bare pointers and
// check them here before use. Null is never live. User-interface thread only.
bool DocumentIsLive(const void* document);

// The open dialog for ICC profiles; path holds the suggestion on entry and the
// choice on success. 20002 on cancel.
StatusCode ChooseProfileFile(FileSpec* path);
