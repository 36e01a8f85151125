// The XML form of a property list (saved value tables): a declaration, an
// optional root element and one element per item, nested lists as nested
// elements. Written only; there is no reader.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"

// PListForEach callback writing one item as an element (user = PListWriter*);
// pointers are skipped, an item that cannot be written (a block or an unknown
// kind, also inside a nested list) answers 20003 before anything is written.
// "&", "<" and ">" in keys and texts are written as entities.
StatusCode PListWriteXmlItem(void* writer, const char* key, int32_t kind, PListValue value);
// The whole XML form through the writer; rootName may be null.
StatusCode PListWriteXml(const PropertyList* list, PListWriteFunc write, void* context, const char* rootName);
// The XML form into a file, replacing an old one only once all is written.
StatusCode PListWriteXmlFile(const PropertyList* list, const char* path, const char* rootName);
