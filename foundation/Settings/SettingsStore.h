// The settings store: property lists kept under keys in the way of a registry
// (texts, 32-bit numbers and subkeys) for the user and for the machine. Each
// application's key tree "Software\Kelo\<application>" is one property-list
// text file, $XDG_CONFIG_HOME/Kelo/<application>/Settings.txt for the user and
// .../<application>/Machine/Settings.txt for the machine ($HOME/.config when
// XDG_CONFIG_HOME is not set); every change replaces the file atomically. A
// configuration home that belongs to another user is never written into: the
// effective user's own home (from the user database) is used instead. A file
// with a damaged item reads everything else; before such a file is rewritten,
// its original is kept beside it as "Settings.txt.damaged" (and logged on
// channel 0), so that no save silently drops what could not be read.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <string>

// The roots of the store.
enum : int32_t {
    kRegCurrentUser = 1,
    kRegLocalMachine = 2,
};

// A key: a root and the names of the keys below it, separated by backslashes.
// Only keys at or below "Software\Kelo\<application>" can be stored.
struct RegKey {
    int32_t root = kRegCurrentUser;
    std::string path;
};

// Deletes the subkey name (backslashes allowed) of parent with everything
// below it; with a null name every subkey of parent, keeping its values.
// Minus ENOENT when the key does not exist, 20003 for a key outside the
// store, minus errno when the file cannot be replaced, 20204 when it may not
// be written (read-only, or not this user's to write).
StatusCode RegDeleteTree(const RegKey& parent, const char* name);
// PListForEach callback writing one item into a key's image (a PropertyList*
// as user): texts stay texts, booleans and integers become 32-bit integers,
// nested lists subkeys, pointers nothing; any other kind 20001. A null key
// writes nothing and answers 0.
StatusCode RegWriteItem(void* key, const char* itemKey, int32_t kind, PListValue value);
// Replaces the key (parent itself for a null name) with the list in the
// store's typing. All or nothing: an item that cannot be stored (20001) or a
// failing write leaves the stored tree as it was.
StatusCode RegSavePList(const PropertyList* list, const RegKey& parent, const char* name);
// Reads the key (parent itself for a null name) into the list: its values
// first (texts as strings, numbers as integers), then one nested list per
// subkey. Minus ENOENT when the key does not exist; a damaged file gives
// 20214 after everything but its damaged items was read; minus errno when the
// file cannot be read.
StatusCode RegLoadPList(PropertyList* list, const RegKey& parent, const char* name);

// The preference key "Software\Kelo\<application>[\<section>]" (512 bytes at
// most, else 20003). Loading creates the application's folder (minus errno
// when it cannot) and reads the key; a key that is missing is not reported,
// one that cannot be read is (20214 for a damaged file, whose readable items
// are in the list all the same). Saving replaces the key with the list and
// reports every failure (20204 for a file that may not be written, which
// stays as it was).
StatusCode PrefsLoadUser(PropertyList* list, const char* application, const char* section);
StatusCode PrefsLoadMachine(PropertyList* list, const char* application, const char* section);
StatusCode PrefsSaveUser(const PropertyList* list, const char* application, const char* section);
StatusCode PrefsSaveMachine(const PropertyList* list, const char* application, const char* section);
