// The property list: the system's one ordered key/value tree (settings,
// preferences, serialised objects, document keys, language tables), its
// operations and its text form with a writer, a tokenizer and a reader.
#pragma once
#include "foundation/System/Memory.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <cstdio>

// The value word of an item: wide enough for an address.
using PListValue = intptr_t;

// Item kinds.
enum : int32_t {
    kPListString = 1,  // owned text, copied on set
    kPListBool = 2,    // 0 or 1
    kPListInt = 3,     // signed 32-bit value
    kPListList = 4,    // nested PropertyList, freed only by a recursive PListFree
    kPListPointer = 5, // any address, never owned, never written out
    kPListBlock = 6,   // owned fixed block, freed when replaced
};

struct PListItem {
    char* key;        // owned; compared byte for byte
    int32_t kind;
    PListValue value;
};

struct PListKeyIndex;

// A plain record in a fixed block; create with PListCreate, free with PListFree.
// Items are changed only through the functions below, which keep the key
// index in step with them.
struct PropertyList {
    int32_t lineMode;  // the reader takes each value as the rest of its line
    int32_t count;
    int32_t capacity;
    PListItem* items;  // fixed block of capacity records
    PListKeyIndex* keyIndex; // hash index of the keys of longer lists, or null
};

// New empty list (line mode off, room for 20 items); null without memory.
PropertyList* PListCreate();
// Frees keys, texts, owned blocks, the item array and the record; nested
// lists too when recursive is set. Null does nothing.
void PListFree(PropertyList* list, bool recursive);
void PListSetLineMode(PropertyList* list, bool lineMode);
// Room for more items: 20 more, and half the capacity more once that is
// larger, so that long lists grow in few steps. 21002 without memory (the
// list unchanged).
StatusCode PListGrow(PropertyList* list);
// Removes the item at an index, freeing its key and what it owns (a nested
// list only when recursive is set); later items move up. 20003 for an index
// outside 0 to count - 1.
StatusCode PListRemoveAt(PropertyList* list, int32_t index, bool recursive);

// Index of the first item whose key equals the key exactly; -1 when none.
// Near-constant time: longer lists keep a hash index of their keys.
int32_t PListFindKey(const PropertyList* list, const char* key);
bool PListHasKey(const PropertyList* list, const char* key);
// Kind of the item, 0 when missing.
int32_t PListGetKind(const PropertyList* list, const char* key);
// Raw value word, 0 when missing.
PListValue PListGetValue(const PropertyList* list, const char* key);
// The item at an index: kind 0, key null, value 0 outside 0 to count - 1.
int32_t PListGetKindAt(const PropertyList* list, int32_t index);
const char* PListGetNameAt(const PropertyList* list, int32_t index);
PListValue PListGetValueAt(const PropertyList* list, int32_t index);

// Sets an item: an existing key keeps its place and takes the new kind and
// value (an old text or block is freed, an old nested list is not); a new key
// is appended. A kind-1 value is a text address and is copied. 20003 for a
// null list or key or a null text, 21002 without memory (nothing changed).
StatusCode PListSet(PropertyList* list, const char* key, int32_t kind, PListValue value);
StatusCode PListSetString(PropertyList* list, const char* key, const char* text);
StatusCode PListSetBool(PropertyList* list, const char* key, bool flag);
StatusCode PListSetInt(PropertyList* list, const char* key, int32_t value);

// The text of a string item; the default for a missing key or any other kind.
const char* PListGetString(const PropertyList* list, const char* key, const char* defaultText);
// Copies the item's text (else the default, else an empty text) into a
// destination of size bytes. 20215 and an empty text when it does not fit;
// a null destination or size 0 does nothing (20003).
StatusCode PListCopyString(const PropertyList* list, const char* key, char* destination, size_t size,
                           const char* defaultText);
// Kinds 2 and 3: the value; kind 1: the text as a decimal 32-bit integer;
// else, or when the text does not parse, the default.
int32_t PListGetInt(const PropertyList* list, const char* key, int32_t defaultValue);
// Kind 2: the value; kind 1: true/yes/1 give 1, false/no/0 give 0 (words in
// any letter case); otherwise PListGetInt.
int32_t PListGetBool(const PropertyList* list, const char* key, int32_t defaultValue);

// Reals live in string items written "%.18g" and read like "%lf", both in
// the C locale whatever the process locale is. Only finite values: a text
// that reads as no finite number ("nan", "inf", beyond a double's range) is
// no number, and setting a NaN or an infinity is 20003 with the list left as
// it was.
double PListGetReal(const PropertyList* list, const char* key, double defaultValue);
StatusCode PListSetReal(PropertyList* list, const char* key, double value);
// n reals under the keys "0", "1", ...; stops at the first error.
StatusCode PListSetRealItems(PropertyList* list, int32_t n, const double* values);
// Reads "[r0, r1, ...]" (at most 36 reals) from a string item into n values
// (*count on entry), the rest 0; *count becomes the number parsed. 0 when
// exactly n were parsed, else 20003 (the values are filled all the same).
StatusCode PListGetRealArray(const PropertyList* list, const char* key, int32_t* count, double* values);

// The nested list of a kind-4 item; null when missing or of another kind.
PropertyList* PListGetList(const PropertyList* list, const char* key);
// The nested list under the key, a new empty one stored there when the key is
// missing or holds no nested list; null without memory or for a null list.
PropertyList* PListGetOrAddList(PropertyList* list, const char* key);
// Copies every item of the source into the destination in order: texts and
// owned blocks as copies, other values as they are; nested lists only when
// deep is set, merged into the destination's nested list of that key.
StatusCode PListCopy(const PropertyList* source, PropertyList* destination, bool deep);

using PListItemFunc = StatusCode (*)(void* user, const char* key, int32_t kind, PListValue value);
// Calls back for each item in order until one answers non-zero; that status.
StatusCode PListForEach(const PropertyList* list, PListItemFunc callback, void* user);

// Text form. Writers and readers follow the contract of FileWrite/FileRead.
using PListWriteFunc = StatusCode (*)(void* context, uint32_t count, uint32_t* outCount, const void* data);
using PListReadFunc = StatusCode (*)(void* context, uint32_t count, uint32_t* outCount, void* buffer);

struct PListWriter {
    int32_t depth = 0;
    PListWriteFunc write = nullptr;
    void* context = nullptr;
    uint64_t byteCount = 0;
};

// Writes one item ("key = value" and a line end, TABs by depth); pointers
// write nothing. Keys and texts are quoted and escaped where the reader needs
// it. An item that cannot be written (a block or an unknown kind, also deep
// inside a nested list) answers 20003 before anything is written. The
// PListForEach callback of the writer (user = PListWriter*).
StatusCode PListWriteItem(void* writer, const char* key, int32_t kind, PListValue value);
StatusCode PListWriteText(PListWriter* writer, const char* text);
// The whole list at depth 0 through FileWrite; 20003 before writing when an
// item cannot be written.
StatusCode PListWriteToStream(const PropertyList* list, FILE* stream);
// The list into a file, replacing an old one only once all is written.
StatusCode PListWriteToFile(const PropertyList* list, const char* path);

// One token of the text form into *token, a fixed block of *size bytes that
// grows as needed (both may start null and 0; the caller frees the block with
// MemDispose). 0 for a token that ended normally, 20207 at the end of data
// (the characters read so far are in the buffer), 20215 without memory.
StatusCode PListReadToken(PListReadFunc reader, void* context, char** token, uint32_t* size, bool lineMode,
                          bool* quoted);
// Reads items into the list up to the end of data or a "}" at the top level.
// 20214 for a key not followed by "=" (or nested deeper than the reader
// allows); the items read before stay in the list.
StatusCode PListRead(PropertyList* list, PListReadFunc reader, void* context);
// Reads like PListRead, but passes over a damaged item (a key not followed by
// "=" up to the end of its line, a "}" at the top that closes nothing) and
// reads on, so that one damaged line loses nothing after it. 20214 after
// reading everything when an item was passed over.
StatusCode PListReadSkippingDamage(PropertyList* list, PListReadFunc reader, void* context);

struct PListMemoryRange {
    const void* address;
    uint32_t size;
    uint32_t position;
};
// A reader over a PListMemoryRange; 20207 once the position reaches the size.
StatusCode PListMemoryReader(void* range, uint32_t count, uint32_t* outCount, void* buffer);
StatusCode PListReadFromMemory(PropertyList* list, const void* address, uint32_t size);
// Reads the whole of a moveable block (locked around reading).
StatusCode PListReadFromHandle(PropertyList* list, MemHandle handle);
StatusCode PListReadFromFile(PropertyList* list, const char* path);
