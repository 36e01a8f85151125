// What the text and the XML writers of property lists share: the check that
// an item can be written at all, and FileWrite as a writer callback.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"

// Kinds 1 to 5; a nested list only when every item inside it is writable.
bool PListItemIsWritable(int32_t kind, PListValue value);
// A PListWriteFunc over a FILE* context, through FileWrite.
StatusCode PListStreamWriter(void* stream, uint32_t count, uint32_t* outCount, const void* data);
