// Registration of the LT transform classes and their creation by name from a
// property list. Only names registered in the transform categories are
// created: "Type" comes from stored files, and any other component's object
// is no transform.
#include "colorimetry/LT/LTTrafoRegistry.h"

#include <cstring>
#include <new>

#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTUPNTrafo.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace {

// Transforms are made by name here: registration hands the component manager one factory per
// class, and creation looks the name up among the registered entries, checks its category, then
// builds the object and lets it read itself from the list. The category is tested before anything
// is created, because the pointer that comes back is untyped and is cast to LTObject. Registration
// therefore has to run before the first creation by name. Writing needs no registry and goes
// straight to the object's own serialisation.
const char* const kTrafoCategories[] = {"LTTrafo", "Trafo", "ColorTrafo"};

template <typename Trafo>
void* MakeTrafo(const char*)
{
    // The conversion to LTObject before the return matters: CreateTrafoFromTree casts the untyped
    // pointer back to exactly that type, and a class with several bases could otherwise yield a
    // wrong address. A failed allocation gives null.
    LTObject* object = new (std::nothrow) Trafo();
    return object;
}

struct NameSearch {
    const char* name;
    const char* category;  // of the first entry with the name, which Create uses
    bool found;
};

int32_t FindFirstEntry(void* user, const char* name, const char* category)
{
    NameSearch* search = static_cast<NameSearch*>(user);
    if (name == nullptr || std::strcmp(name, search->name) != 0) return 0;
    search->category = category;
    search->found = true;
    return 1;
}

bool IsTrafoComponent(const char* name)
{
    // The name is copied by pointer, so it has to stay valid for the whole walk.
    NameSearch search = {name, nullptr, false};
    ComponentForEach(nullptr, FindFirstEntry, &search);
    if (!search.found || search.category == nullptr) return false;
    for (const char* category : kTrafoCategories)
        if (std::strcmp(search.category, category) == 0) return true;
    return false;
}

}  // namespace

StatusCode RegisterTrafoClasses()
{
    ComponentRegister("LTIdentTrafo", "LTTrafo", MakeTrafo<LTIdentTrafo>);
    ComponentRegister("LTUPNTrafo", "Trafo", MakeTrafo<LTUPNTrafo>);
    ComponentRegister("LTDefaultColorTrafo", "ColorTrafo", MakeTrafo<LTDefaultColorTrafo>);
    ComponentRegister("LTCIEBlackWhiteTrafo", "ColorTrafo", MakeTrafo<LTCIEBlackWhiteTrafo>);
    return ComponentRegister("LTUPNColorTrafo", "ColorTrafo", MakeTrafo<LTUPNColorTrafo>);
}

LTTrafo* CreateTrafoFromTree(const PropertyList* tree)
{
    const char* type = PListGetString(tree, "Type", nullptr);
    if (type == nullptr || !IsTrafoComponent(type)) return nullptr;
    LTObject* object = static_cast<LTObject*>(ComponentCreate(type));
    if (object == nullptr) return nullptr;
    LTTrafo* trafo = dynamic_cast<LTTrafo*>(object);
    // A cast across the bases: a class without the serialising interface gives null here, so
    // "LTIdentTrafo" passes the category test and still creates nothing.
    LTSerializeInterface* serial = dynamic_cast<LTSerializeInterface*>(object);
    if (trafo == nullptr || serial == nullptr || serial->Read(tree) != 0) {
        // The new object's one reference is still held here, so each refusal after creation has to
        // give it back.
        object->Release();
        return nullptr;
    }
    return trafo;
}

LTStatus WriteTrafoToTree(LTTrafo* trafo, PropertyList* tree)
{
    if (trafo == nullptr || tree == nullptr) return kStatusIllegalArgument;
    const LTSerializeInterface* serial = dynamic_cast<const LTSerializeInterface*>(trafo);
    if (serial == nullptr) return kStatusNotDefined;
    return serial->Write(tree);
}
