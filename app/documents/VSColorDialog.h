// TVSColorDialog: the colour-document window. A patch grid over one colour
// document with the document commands: open, save, export, revert, the
// clipboard, new patches, adding and removing patches, editing a patch's
// values, Compare, and asking before a modified document closes.
#pragma once
#include "app/documents/PIColorDialog.h"

#include <string>

class TSelectDstSrcFileDialog;
class TSelectSaveAsDialog;

// Language texts of the window.
enum : int32_t {
    kTextUntitled = 1103,
    kTextAskSave = 1104,
    kTextUnsavedDocument = 1105,
    kTextOpenTitle = 14613,
    kTextSaveAsTitle = 14615,
};

class TSpectralColorDisplay;

class TVSColorDialog : public TVSPIColorDlg {
public:
    // patchEditing: double clicks edit a patch's values.
    explicit TVSColorDialog(int32_t patchEditing);
    ~TVSColorDialog() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    // Asked by a quit before any window closes: a modified document asks
    // whether to save; false keeps the program and every window as they are.
    // A "No" holds for the close that follows, until QuitRefused forgets it.
    virtual bool AgreeToQuit();
    virtual void QuitRefused();
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode GetPatchName(int32_t index, char* text, size_t size) override;

    // 1 when the window may close, 0 to keep it open (the user cancelled, or
    // saving failed). owner: the window the question belongs to (null: this).
    virtual int32_t AskSaveBeforeClose(TDialog* owner);
    // A click on the grid; doubleClick edits the patch's values.
    virtual StatusCode EditPatch(bool doubleClick);
    virtual StatusCode OpenDocument();
    virtual StatusCode SaveDocument();
    // Exports to path with the export dialog's current type; null asks.
    virtual StatusCode SaveDocumentAs(const char* path);
    // As SaveDocumentAs; target receives the path written to (or tried),
    // empty when no file was chosen.
    StatusCode SaveDocumentAs(const char* path, std::string* target);
    virtual StatusCode Revert();
    virtual StatusCode CopyAndClear();
    virtual StatusCode CopyToClipboard();
    virtual StatusCode PasteFromClipboard();
    virtual StatusCode ClearDocument();
    virtual StatusCode NewDocument();
    // n > 0 adds n patches, n < 0 removes the last -n.
    virtual StatusCode AddRemovePatches(int32_t n);
    // Appends the sets (the window's clones; the caller keeps them) to the
    // shown document, or shows them as a new untitled document; 20737 while
    // a picture is shown.
    virtual StatusCode InsertDataSets(const ColorDataSet* set, const ColorDataSet* second);
    // Appends one patch of count values in the space (a 36-band spectrum for
    // 'spkt'); 20704 for a space other than the document's, 20737 for a
    // picture.
    virtual StatusCode AddColor(ColorDataType space, const double* values, int32_t count);
    // Command 1128, through the operation the statistics windows install.
    virtual StatusCode CompareWithDocument();
    // release: the document is released; otherwise the caller takes it over.
    virtual StatusCode DetachDocument(bool release);
    virtual StatusCode RefreshInfoWindow();
    // Redraws the patch; an open spectral display follows it.
    StatusCode InvalidatePatch(int32_t index) override;
    // After the base, every view that follows the content is told of it
    // (NoteContentChanged).
    StatusCode UpdateFromDocument() override;
    // Tells every window that shows this window's content (the comparisons)
    // that it changed. Every change of the patches reaches them so, also one
    // made without laying the grid out again (a block moved).
    virtual void NoteContentChanged();
    // The content was changed in place from outside the window (a script):
    // the grid, every view that follows the window and its mark are brought
    // up to date as after a filter's run.
    virtual StatusCode FollowContentChange();
    // The open spectral display of this window, null when it has gone.
    TSpectralColorDisplay* SpectralDisplay() const;

    bool EditsPatches() const { return patchEditing_ != 0; }
    // A picture is shown, whose pixels are no patches that colours could be
    // appended to.
    bool ShowsPicture() const;
    // The file choices all document windows share (made by the first one).
    static TSelectDstSrcFileDialog* OpenDialog();
    static TSelectDstSrcFileDialog* SaveDialog();
    static TSelectSaveAsDialog* ExportDialog();

protected:
    // Erases, lays out and rebuilds the grid after the document changed.
    void Rebuild();
    // Creates the filter of a registry command and attaches it (running it at
    // once unless its row says otherwise); 20002 while a filter is attached
    // or when it cannot be created.
    StatusCode AttachRegisteredFilter(int32_t command, intptr_t argument);
    // Replaces the shown document with a new untitled one over the sets
    // (taken over).
    StatusCode ShowUntitled(ColorDataSet* set, ColorDataSet* second);
    // After a save, or an export that moved the document, that succeeded the
    // title names the file written to.
    StatusCode FollowSavedFile(StatusCode status);
    // After the shown document was written (status): the mark follows it, and
    // a kept copy of the file written to counts as changed unless the content
    // written (from pathBefore, wasModified) was that file's own. Returns
    // status.
    StatusCode FollowWrite(StatusCode status, const FileSpec& pathBefore, bool wasModified);

    // Shows the patch's spectrum in the open spectral display.
    void ShowSpectrum(int32_t index);

    // Save as for a picture: the picture formats offered, the name given the
    // chosen format's extension; target receives the path written to (or
    // tried), empty when no file was chosen.
    StatusCode SavePicture(const char* name, std::string* target);
    // SavePicture under the window's title; the mark and the title follow the
    // file saved to.
    StatusCode SavePictureAs(std::string* target);
    // Yes to the question before closing: the document saved as Save as
    // saves it (its own name and form; a picture in a picture format). The
    // dialog still offers the other export kinds, whose copy leaves the
    // document changed. target as for SaveDocumentAs.
    StatusCode SaveBeforeClose(std::string* target);
    // The export dialog over the kinds the document offers; asSave: the
    // document's own kind chosen and the name's own extension kept (a data
    // set's measurement-text file: its name kept as it is).
    StatusCode ChooseExport(TSelectSaveAsDialog* chooser, bool asSave);
    // Export (asSave false) or the save before closing: path, or the export
    // dialog when null. Measurement text moves the document to the file,
    // clears its mark and titles the window with the file's name; the other
    // forms write a copy and leave it alone.
    StatusCode ExportDocument(const char* path, bool asSave, std::string* target);
    // Before a picture is written to path: asks whether a file that the file
    // dialog did not ask about (renamed) may be replaced, and whether a
    // reduced picture may replace the file it was read from; 20002 for No.
    // 0 for documents that are no pictures.
    StatusCode ConfirmPictureSave(const char* path, bool renamed);
    // The log says that a reduced picture was saved at its reduced size.
    void NotePictureSaved(const char* path);
    // Before a data set is written to path: asks whether spectra reduced to
    // the 36 bands may replace the file they were read from; 20002 for No.
    // 0 for any other document or path.
    StatusCode ConfirmDataSetSave(const char* path);
    // Before a data set is written as measurement text to path: asks whether
    // it may be written without the device values that the text cannot hold
    // beside colours of their own kind; 20002 for No. 0 for any other
    // document.
    StatusCode ConfirmDeviceValuesLeftOut(const char* path);

    int32_t patchEditing_ = 0;
    TSpectralColorDisplay* spectral_ = nullptr; // not owned; re-checked before use
    // Set while a quit asks; a "No" then holds until the quit closes the window.
    bool askingForQuit_ = false;
    bool discardOnClose_ = false;
};
