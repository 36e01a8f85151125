// The event record that carries input, menu choices, idle time and numbered
// commands to the framework objects of the chain, with the records of files
// and data dropped onto a window.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <string>
#include <vector>

// Event kinds. Kinds 23 and 29 are raised by nothing; their handlers exist.
enum : int32_t {
    kKelEventIdle = 0,
    kKelEventMouseDown = 1,
    kKelEventMouseUp = 2,
    kKelEventKeyDown = 3,
    kKelEventKeyUp = 4,
    kKelEventKeyDownOther = 5,
    kKelEventPaint = 6,
    kKelEventActivate = 8,
    kKelEventDeactivate = 9,
    kKelEventKind23 = 23,
    kKelEventAppActivate = 24,
    kKelEventAppDeactivate = 25,
    kKelEventCommand = 26,
    kKelEventMenu = 27,
    kKelEventScroll = 28,
    kKelEventKind29 = 29,
    kKelEventKind30 = 30,
    kKelEventDropFiles = 31,
    kKelEventMouseMove = 32,
    kKelEventDropData = 34,
};

// Notification codes kept in bits 1 to 3 of the flags word.
enum : uint32_t {
    kKelNotifyRightClick = 1,
    kKelNotifySpinDown = 2, // spin button stepped with a delta not above 0
    kKelNotifySpinUp = 3,   // spin button stepped with a positive delta
    kKelNotifyTypingDone = 4, // the user's typing in an edit is done: read the field now
};

// List notifications.
enum : uint32_t {
    kKelListItemChanged = 1,
    kKelListLabelEdited = 2,
};

// Files dropped onto a window, as the window system hands them over: the drop
// point in the window's client coordinates and the paths. A file-drop event
// carries the address of a record made with new as its parameter and frees it
// when the event goes (the receiver "finishes" the drop that way).
struct KelFileDrop {
    int32_t x = 0;
    int32_t y = 0;
    std::vector<std::string> paths;
};

// One entry of a data drop: three words whose meaning belongs to the window
// that receives it (pointer-sized, since one of them may be an address).
struct KelDropEntry {
    std::uintptr_t words[3] = {0, 0, 0};
};

// The record of a data-drop event: the drop point (a framework point), the
// number of entries and the entries. Whoever raises the event owns it.
struct KelDropRecord {
    uint32_t where = 0;
    uint32_t count = 0;
    const KelDropEntry* entries = nullptr;
};

class TKelEvent {
public:
    TKelEvent();
    TKelEvent(const TKelEvent&) = delete;
    TKelEvent& operator=(const TKelEvent&) = delete;
    // A file-drop event finishes its drop.
    virtual ~TKelEvent();

    // Clears every field as the constructor does and takes a new time stamp.
    void Reset();

    int16_t GetItem() const { return item_; }
    void SetItem(int16_t item) { item_ = item; }
    int16_t GetMenu() const { return menu_; }
    void SetMenu(int16_t menu) { menu_ = menu; }
    // A framework key code for key events, the button state for mouse events.
    uint8_t GetKey() const { return key_; }
    void SetKey(uint8_t key) { key_ = key; }
    uint8_t GetModifiers() const { return modifiers_; }
    void SetModifiers(uint8_t modifiers) { modifiers_ = modifiers; }
    int32_t GetCommandCode() const { return commandCode_; }
    void SetCommandCode(int16_t code) { commandCode_ = code; }
    uint32_t GetListNotification() const { return listNotification_; }
    void SetListNotification(uint32_t notification) { listNotification_ = notification; }

    // The parameter and the flags share one word: a command parameter, a drop
    // handle or record, a typed character or a label text replaces the flags.
    std::intptr_t GetParameter() const { return parameter_; }
    void SetParameter(std::intptr_t parameter) { parameter_ = parameter; }
    bool IsDoubleClick() const;
    void SetDoubleClick(bool on);
    // Bits 1 to 3 of the flags word.
    uint32_t GetNotifyCode() const;
    // Replaces bits 1 to 3 only.
    void SetNotifyCode(uint32_t code);
    // Sets bit 1 and leaves the other bits as they are.
    void SetRightClick();

    // Makes the event a command event for a target (null: every object).
    void InitCommand(const void* target, int16_t commandCode, std::intptr_t parameter);

    // The mouse position in screen coordinates as a framework point (the
    // horizontal coordinate in the high 16 bits), as PlatformMousePosition
    // gives it; it does not read the event.
    uint32_t GetMouse() const;

    // File-drop events: the number of files and the path of file number index
    // (21201 when there is no such file or its path exceeds 1023 bytes).
    uint32_t GetDroppedFileCount() const;
    StatusCode GetDroppedFile(uint32_t index, std::string* path) const;

    // Data-drop events: the number of entries (0 without a record) and a copy
    // of entry number index (20003 without an output or for an index out of
    // range, 20001 without a record).
    uint32_t GetDropDataCount() const;
    StatusCode GetDropData(uint32_t index, KelDropEntry* entry) const;

    // The drop point as a framework point: for a file drop in the window's
    // client coordinates (21201 without a drop), for a data drop the point of
    // the record (20001 without one); 20003 for other kinds.
    StatusCode GetWhere(uint32_t* point) const;

    // Fields without accessors, filled by whoever raises the event.
    uint32_t message = 0;         // window message of a scroll event
    std::intptr_t lParam = 0;     // that message's second parameter
    std::uintptr_t wParam = 0;    // that message's first parameter
    int32_t kind = kKelEventIdle;
    const void* target = nullptr; // object, window or menu; null: every object
    uint32_t time = 0;            // millisecond tick of construction or Reset

private:
    void Clear();
    const KelFileDrop* FileDrop() const;
    const KelDropRecord* DropRecord() const;

    int16_t item_ = 0;
    int16_t menu_ = 0;
    uint8_t key_ = 0;
    uint8_t modifiers_ = 0;
    std::intptr_t parameter_ = 0;
    int32_t commandCode_ = 0;
    uint32_t listNotification_ = 0;
};
