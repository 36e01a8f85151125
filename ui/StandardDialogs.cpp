// The text entry dialog and the log window.
#include "ui/StandardDialogs.h"

#include "foundation/KelEvent.h"
#include "ui/Alerts.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Dialog items.
enum : int16_t {
    // The two dialogs number their items separately, so values repeat: 1 is the OK button in the
    // entry dialog but the list in the log window. Each handler must use only the constants of its
    // own dialog.
    kItemOk = 1,
    kItemCancel = 2,
    kItemEntry = 4,
    kItemLogList = 1,
    kItemLogStatus = 2,
    kItemLogClear = 3,
};

} // namespace

// ---- TEnterStrDialog

TEnterStrDialog::TEnterStrDialog(char* buffer, size_t size) : buffer_(buffer), size_(size)
{
    SetDialogNumber(kEnterStringDialog);
}

StatusCode TEnterStrDialog::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) {
        return status;
    }
    // strnlen stops at size_, so a buffer without a NUL is not read past its end. The temporary
    // string lives until SetItemText returns.
    SetItemText(kItemEntry, buffer_ != nullptr ? std::string(buffer_, strnlen(buffer_, size_)).c_str() : "");
    SelectItemText(kItemEntry, 0, -1);
    const char* title = UiGetAppTitle();
    if (title != nullptr && title[0] != '\0') {
        SetTitle(title);
    }
    return kStatusOk;
}

StatusCode TEnterStrDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk:
        if (buffer_ != nullptr && size_ > 0) {
            // The size is clamped before the cast because a size_t above INT32_MAX would not
            // survive the conversion to int32_t.
            GetItemText(kItemEntry, buffer_, static_cast<int32_t>(std::min<size_t>(size_, INT32_MAX)));
        }
        Close();
        return kStatusOk;
    // Cancel never touches the buffer, so the caller keeps the text it passed in.
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}

StatusCode UiEnterString(char* buffer, UiWindow owner, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return kStatusIllegalArgument;
    }
    TEnterStrDialog dialog(buffer, size);
    return dialog.RunModal(0, owner);
}

// ---- TLogDialog

TLogDialog::TLogDialog() { SetDialogNumber(kLogDialog); }

StatusCode TLogDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const char* text = event != nullptr ? reinterpret_cast<const char*>(event->GetParameter()) : nullptr;
    switch (commandCode) {
    case kCmdLogStatusText:
        return SetStatusText(text);
    case kCmdLogWriteText:
        return WriteText(text);
    default:
        return TDialog::DoCommand(event, commandCode);
    }
}

StatusCode TLogDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemLogClear) {
        // Only the list is emptied. Characters already collected in line_ stay and appear with the
        // next line end.
        return ClearList(kItemLogList);
    }
    return TDialog::ItemHit(event, item);
}

StatusCode TLogDialog::OnResize()
{
    StretchItem(kItemLogList, 3);
    return TDialog::OnResize();
}

StatusCode TLogDialog::SetStatusText(const char* text) { return SetItemText(kItemLogStatus, text); }

StatusCode TLogDialog::WriteText(const char* text)
{
    if (text == nullptr) {
        return kStatusOk;
    }
    // Text without a line end waits in line_ for a later call: "ab" followed by "c\n" adds the
    // single line "abc".
    for (const char* c = text; *c != '\0'; ++c) {
        PutChar(*c);
    }
    return kStatusOk;
}

StatusCode TLogDialog::PutChar(char c)
{
    if (c == '\r' || c == '\n') {
        // lineLength_ is at most 255 and line_ has 256 elements, so the NUL fits even after a full
        // line.
        line_[lineLength_] = '\0';
        AddListItem(kItemLogList, line_, true);
        Invalidate();
        lineLength_ = 0;
    } else if (lineLength_ < kLogLineLimit) {
        line_[lineLength_++] = c;
    }
    return kStatusOk;
}

StatusCode TLogDialog::Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    StatusCode status = Printf(format, arguments);
    va_end(arguments);
    return status;
}

StatusCode TLogDialog::Printf(const char* format, va_list arguments)
{
    if (format == nullptr) {
        return kStatusOk;
    }
    // Formatted to its full length: a long text cannot overrun a buffer.
    va_list measuring;
    // vsnprintf uses up the argument list it is given, so the measuring pass works on a copy and
    // leaves arguments intact for the second pass.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length is a formatting error and zero an empty text; both write nothing and still
    // answer 0.
    if (length <= 0) {
        return kStatusOk;
    }
    // The extra character is room for the NUL that vsnprintf writes; for "abc" the string has 4
    // characters, then the resize cuts it back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    return WriteText(text.c_str());
}
