// Fuzz target for the text readers: arbitrary bytes opened as a profile
// through a memory file; the text of every tag is read at two capacities,
// then the description, a 'text' tag as a property list and the profile
// file's label. Every text read must be terminated within its capacity.
#include "FuzzProfileInput.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Profile/IccProfileRecord.h"
#include "icc/Profile/IccTagWrite.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void ReadText(IccProfile* profile, IccSignature signature, uint32_t capacity)
{
    std::vector<char> text(capacity + 1, '\x7F');
    IccReadTagText(profile, signature, text.data(), capacity);
    Check(std::memchr(text.data(), 0, capacity) != nullptr);
    Check(text[capacity] == '\x7F');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    IccProfile* profile = FuzzOpenProfile(file);
    if (profile != nullptr) {
        for (uint32_t i = 0; i < profile->tagCount; ++i) {
            ReadText(profile, profile->tags[i].signature, 1);
            ReadText(profile, profile->tags[i].signature, 300);
        }
        char description[kIccDescriptionCapacity + 1];
        description[kIccDescriptionCapacity] = '\x7F';
        IccGetProfileDescription(profile, description);
        Check(description[kIccDescriptionCapacity] == '\x7F');
        PropertyList* list = PListCreate();
        if (list != nullptr) {
            IccReadTextTagAsPList(list, profile, IccSig("targ"));
            PListFree(list, true);
        }
        IccFreeProfile(profile);
    }
    if (file.size() <= (1u << 22)) {
        FileSpec spec;
        MemFileInitMemory(file.data(), uint32_t(file.size()), &spec);
        std::string label;
        ColorDataType space = 0;
        IccGetProfileLabel(&spec, &label, &space);
        Check(!label.empty());
    }
    return 0;
}
