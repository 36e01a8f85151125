// Ready-made dialogs every part of the program uses: the one-line text entry
// and the log window.
#pragma once
#include "foundation/StatusCode.h"
#include "ui/Dialog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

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
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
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
};
