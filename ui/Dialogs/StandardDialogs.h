// Ready-made dialogs every part of the program uses: the one-line text entry,
// the log window and the standard progress dialog.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The number of the text entry dialog and of the log window.
inline constexpr int16_t kEnterStringDialog = 701;
inline constexpr int16_t kLogDialog = 320;
// Commands of the log window: the event parameter is the text.
inline constexpr int32_t kCmdLogStatusText = 309;
inline constexpr int32_t kCmdLogWriteText = 310;
// The log window collects at most this many characters of a line.
inline constexpr size_t kLogLineLimit = 255;

// Edits the text of a buffer of size bytes in a modal dialog; 0 for OK (the
// buffer then holds the entry, cut to size), 20002 for Cancel.
StatusCode UiEnterString(char* buffer, UiWindow owner, size_t size = 1024);

class TEnterStrDialog : public TDialog {
public:
    TEnterStrDialog(char* buffer, size_t size);
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

private:
    char* buffer_;
    size_t size_;
};

// A window that shows the lines written to it, a status line, and a button
// that clears the lines.
class TLogDialog : public TDialog {
public:
    TLogDialog();
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnInitDialog() override;
    StatusCode OnResize() override;

    virtual StatusCode SetStatusText(const char* text);
    // Each character through PutChar; nothing for a null or empty text.
    virtual StatusCode WriteText(const char* text);
    // CR or LF ends the line (so CR LF also adds an empty line); other
    // characters past the first 255 of a line are dropped.
    virtual StatusCode PutChar(char c);
    virtual StatusCode Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual StatusCode Printf(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

private:
    char line_[kLogLineLimit + 1] = {};
    size_t lineLength_ = 0;
    // The client area and the list, status line and button as the window
    // opened: every size is laid out from these.
    GfxRect openedClient_{}, openedList_{}, openedStatus_{}, openedClear_{};
};

// The number of the standard progress dialog.
inline constexpr int16_t kProgressDialog = 210;
// The progress dialog pumps messages at most this often.
inline constexpr uint64_t kProgressPumpIntervalMs = 50;

// The standard progress dialog: created hidden, shown at the first non-zero
// update; it keeps the interface alive by pumping messages during long work.
// Constructing one makes it the standard progress dialog.
class TStdProgressDlg : public TDialog {
public:
    TStdProgressDlg();
    ~TStdProgressDlg() override;
    StatusCode OnInitDialog() override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // However the window goes while its run lasts (Cancel, its close box, a
    // quit), the run is cancelled: a run that went on without its display
    // would have no Cancel left and keep the program from answering.
    StatusCode Close() override;
    // Closes the window at the end of its run, which is no cancel.
    void CloseAtRunEnd();

    virtual StatusCode SetText(const char* text);
    virtual StatusCode SetMaximum(uint32_t maximum);
    // Fills the bar up to the value; a maximum of 0 shows an empty bar.
    virtual StatusCode DrawBar(uint32_t value);
    // Shows the dialog for a non-zero value, then at most every 50 ms draws
    // the bar and pumps messages (only the dialog's own with the
    // own-window-only flag and a non-zero value).
    virtual StatusCode Update(uint32_t value);

    void SetOwnWindowOnly(bool on) { ownWindowOnly_ = on ? 1 : 0; }
    bool IsOwnWindowOnly() const { return ownWindowOnly_ != 0; }
    uint32_t GetMaximum() const { return maximum_; }
    uint32_t GetValue() const { return value_; }
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
    bool runEnded_ = false;
    uint32_t maximum_ = 0xffff;
    uint32_t value_ = 0;
    GfxColor windowColor_{};
    GfxColor highlightColor_{};
    uint64_t lastUpdate_ = 0;
    bool updated_ = false;
    uint32_t ownWindowOnly_ = 0;
};

// Opens the standard progress dialog, hidden; the creation status. A run
// that opens it while another run holds it shares that run's dialog: what
// it changes there (maximum, text, bar, the own-window-only pumping it asks
// for) is given back when it closes it, and the dialog stays for the run
// outside.
StatusCode UiOpenProgress(bool ownWindowOnly);
void UiProgressSetMaximum(uint32_t maximum);
void UiProgressSetText(const char* text);
// 20002 once the user cancelled the dialog; 0 otherwise, also when no dialog
// could be opened.
StatusCode UiProgressUpdate(uint32_t value);
// Ends the run that opened the dialog last: the dialog closes (and the arrow
// cursor shows) with the outermost run.
void UiCloseProgress();

// The entry of a patch count and a row length, both above 0; OK is enabled
// only while both fields hold such a number.
class TSelectCountRowLengthDialog : public TDialog {
public:
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    int32_t GetCount() const { return count_; }
    int32_t GetRowLength() const { return rowLength_; }
    bool IsAccepted() const { return accepted_ != 0; }

protected:
    // Both fields as numbers above 0; false otherwise.
    virtual bool ReadEntry(int32_t* count, int32_t* rowLength);

    int32_t count_ = 0;
    int32_t rowLength_ = 0;
    uint32_t accepted_ = 0;
};

// The columns and rows of a test chart: the count becomes columns x rows.
class TSelectRowColDialog : public TSelectCountRowLengthDialog {
public:
    TSelectRowColDialog();
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

protected:
    // Also refuses a product beyond 32 bits.
    bool ReadEntry(int32_t* count, int32_t* rowLength) override;
};

inline constexpr int16_t kRowColDialog = 305;

// The patch count (columns x rows) and the row length (the rows) of a modal
// TSelectRowColDialog; 20002 when cancelled, both outputs then 0.
StatusCode UiSelectRowCol(int32_t* outCount, int32_t* outRowLength, UiWindow owner);

inline constexpr int16_t kSelectDocumentDialog = 817;

// Which open dialogs a document choice offers.
using UiDocumentFilter = bool (*)(TDialog* dialog);

// Lists the titles of the open dialogs the filter accepts (all without
// filter), in chain order, and keeps the one chosen with OK or a double click.
class TSelectDocumentDialog : public TDialog {
public:
    explicit TSelectDocumentDialog(UiDocumentFilter filter);
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    TDialog* GetChosen() const { return chosen_; }

private:
    std::vector<TDialog*> Offered();

    UiDocumentFilter filter_;
    TDialog* chosen_ = nullptr;
};

// The dialog chosen in a modal TSelectDocumentDialog; null when cancelled or
// none was chosen.
TDialog* UiSelectDocument(UiDocumentFilter filter, UiWindow owner);
