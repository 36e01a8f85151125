// Which tag types the program's readers take. The container puts the data of
// the types it knows into host order and leaves any other type as the file
// holds it, so a tag whose type is not one its reader takes must never be
// read as if it were: the profile is refused as damaged instead. The same
// checks, with the container's, for the engines that read a profile their
// own way.
#pragma once
#include "icc/Profile/IccProfile.h"

// 0 when the tag is of one of the count types and holds at least minSize
// bytes; 5005 when it is missing; 20203 when it is of another type, shorter
// or cannot be loaded.
StatusCode IccCheckTagType(IccProfile* profile, IccSignature signature, const IccSignature* types, int count,
                           uint32_t minSize);

// The same check for a tag that a colour engine reads, by the types its
// reader takes: 'XYZ ' for the colorant columns and the media white, 'curv'
// or 'para' for tone curves, 'mft1', 'mft2' or the 'mAB '/'mBA ' of their
// direction for the A2B and B2A tables, 'sf32' for the adaptation matrix. A
// tone curve of another type gives 20003, as the curve reader answers a curve
// of an unknown type. A tag no engine reads only has to exist.
StatusCode IccCheckEngineTag(IccProfile* profile, IccSignature signature);

// IccCheckEngineTag for every such tag the profile has: 0 when all pass,
// otherwise the first refusal.
StatusCode IccCheckEngineTags(IccProfile* profile);

// What an engine that reads a profile its own way must check first, as the
// own reader checks it: the container (the header's size against the file,
// the tag table and every tag's data inside the profile), then every tag an
// engine reads (IccCheckEngineTags). 0 when the profile passes, and for a
// file that is no profile at all or cannot be read, which the engine answers
// for itself; 20203 for a profile whose container is damaged; else the tag
// check's refusal.
StatusCode IccCheckEngineProfile(const FileSpec* file);
