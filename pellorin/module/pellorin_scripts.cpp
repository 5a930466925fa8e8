/*
 * Defines the library's four registry scripts as constant key tables and returns each through an
 * accessor that hands out one entry of kScripts. Each table lists its keys in the order
 * AddRegistration writes them, so a parent such as "CLSID" or a ProgID always comes before its
 * subkeys. The note on a key decides what happens to it: shared roots are Kept, some class keys
 * are Replaced before they are written, and the rest are Plain. Placeholders such as %APPID%,
 * %MODULE%, %OLEMISC% and %HELPDIR% stay as text here and are filled in only when a script is
 * applied.
 */
#include "pellorin/module/pellorin_scripts.h"

namespace pellorin::module {
namespace {

// These paths are joined to their subkey names by string-literal concatenation, as in
// KVD_CONTROL_KEY "\\ProgID". The same GUID text is repeated in the CLSID and TypeLib values
// below, so any change must be made in both places.
#define KVD_CONTROL_KEY "CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}"
#define KVD_DUMMY_KEY "CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}"
#define KVD_TYPELIB_KEY "TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0"

// "AppID" is Kept because other applications share it. The %APPID% key holds the name as its
// default value, and "AppID\\Pellorin.DLL" points back to that id through its named "AppID" value.
constexpr ScriptKey kApplication[] = {
    {"AppID", KeyNote::Kept, {}},
    {"AppID\\%APPID%", KeyNote::Plain, {{{"", "Pellorin"}}}},
    {"AppID\\Pellorin.DLL", KeyNote::Plain, {{{"AppID", "%APPID%"}}}},
};

// The control's class key is Replaced, as are its Programmable, Control and ToolboxBitmap32
// subkeys, so registering deletes whatever an earlier registration left under them. A values slot
// left out keeps a null name and writes nothing, so {} creates only the key.
constexpr ScriptKey kControl[] = {
    {"Pellorin.KVDPlayerCtrl.1", KeyNote::Plain, {{{"", "KVDPlayerCtrl Class"}}}},
    {"Pellorin.KVDPlayerCtrl.1\\CLSID", KeyNote::Plain, {{{"", "{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}"}}}},
    {"Pellorin.KVDPlayerCtrl", KeyNote::Plain, {{{"", "KVDPlayerCtrl Class"}}}},
    {"Pellorin.KVDPlayerCtrl\\CLSID", KeyNote::Plain, {{{"", "{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}"}}}},
    {"Pellorin.KVDPlayerCtrl\\CurVer", KeyNote::Plain, {{{"", "Pellorin.KVDPlayerCtrl.1"}}}},
    {"CLSID", KeyNote::Kept, {}},
    {KVD_CONTROL_KEY, KeyNote::Replaced, {{{"", "KVDPlayerCtrl Class"}, {"AppID", "%APPID%"}}}},
    {KVD_CONTROL_KEY "\\ProgID", KeyNote::Plain, {{{"", "Pellorin.KVDPlayerCtrl.1"}}}},
    {KVD_CONTROL_KEY "\\VersionIndependentProgID", KeyNote::Plain, {{{"", "Pellorin.KVDPlayerCtrl"}}}},
    {KVD_CONTROL_KEY "\\Programmable", KeyNote::Replaced, {}},
    {KVD_CONTROL_KEY "\\InprocServer32", KeyNote::Plain, {{{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}}},
    {KVD_CONTROL_KEY "\\Control", KeyNote::Replaced, {}},
    {KVD_CONTROL_KEY "\\ToolboxBitmap32", KeyNote::Replaced, {{{"", "%MODULE%, 102"}}}},
    {KVD_CONTROL_KEY "\\MiscStatus", KeyNote::Plain, {{{"", "0"}}}},
    {KVD_CONTROL_KEY "\\MiscStatus\\1", KeyNote::Plain, {{{"", "%OLEMISC%"}}}},
    {KVD_CONTROL_KEY "\\TypeLib", KeyNote::Plain, {{{"", "{1B74C517-6F7F-41A4-9840-265D26CB1ACA}"}}}},
    {KVD_CONTROL_KEY "\\Version", KeyNote::Plain, {{{"", "1.0"}}}},
};

// This follows the control's layout, but the class key is Plain and has no AppID value. It also
// has no Control, ToolboxBitmap32 or MiscStatus keys.
constexpr ScriptKey kDummy[] = {
    {"Pellorin.Dummy.1", KeyNote::Plain, {{{"", "Dummy Class"}}}},
    {"Pellorin.Dummy.1\\CLSID", KeyNote::Plain, {{{"", "{335C7B84-7665-4172-8E9B-68A34C645345}"}}}},
    {"Pellorin.Dummy", KeyNote::Plain, {{{"", "Dummy Class"}}}},
    {"Pellorin.Dummy\\CLSID", KeyNote::Plain, {{{"", "{335C7B84-7665-4172-8E9B-68A34C645345}"}}}},
    {"Pellorin.Dummy\\CurVer", KeyNote::Plain, {{{"", "Pellorin.Dummy.1"}}}},
    {"CLSID", KeyNote::Kept, {}},
    {KVD_DUMMY_KEY, KeyNote::Plain, {{{"", "Dummy Class"}}}},
    {KVD_DUMMY_KEY "\\ProgID", KeyNote::Plain, {{{"", "Pellorin.Dummy.1"}}}},
    {KVD_DUMMY_KEY "\\VersionIndependentProgID", KeyNote::Plain, {{{"", "Pellorin.Dummy"}}}},
    {KVD_DUMMY_KEY "\\Programmable", KeyNote::Replaced, {}},
    {KVD_DUMMY_KEY "\\InprocServer32", KeyNote::Plain, {{{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}}},
    {KVD_DUMMY_KEY "\\TypeLib", KeyNote::Plain, {{{"", "{1B74C517-6F7F-41A4-9840-265D26CB1ACA}"}}}},
    {KVD_DUMMY_KEY "\\Version", KeyNote::Plain, {{{"", "1.0"}}}},
};

// The type library's registration as the platform lays it out: its name
// under the version, the file for its locale (0x409) and the word size,
// its flags and its help folder. The library is its own type library file.
constexpr ScriptKey kTypeLibrary[] = {
    {KVD_TYPELIB_KEY, KeyNote::Replaced, {{{"", "Pellorin 1.0 Type Library"}}}},
    {KVD_TYPELIB_KEY "\\409\\win32", KeyNote::Plain, {{{"", "%MODULE%"}}}},
    {KVD_TYPELIB_KEY "\\FLAGS", KeyNote::Plain, {{{"", "0"}}}},
    {KVD_TYPELIB_KEY "\\HELPDIR", KeyNote::Plain, {{{"", "%HELPDIR%"}}}},
};

// The accessors below pick scripts by position (0 to 3), so reordering this array changes which
// script each accessor returns. Each span takes its length from its table.
constexpr RegistryScript kScripts[] = {{101, kApplication}, {103, kControl}, {104, kDummy}, {1, kTypeLibrary}};

}  // namespace

// Each accessor returns a reference into a static constant array, so the reference stays valid for
// the whole run of the program.
const RegistryScript& ApplicationScript() { return kScripts[0]; }
const RegistryScript& ControlScript() { return kScripts[1]; }
const RegistryScript& DummyScript() { return kScripts[2]; }
const RegistryScript& TypeLibraryScript() { return kScripts[3]; }

}  // namespace pellorin::module
