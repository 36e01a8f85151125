// Dialog templates: the dialog resources in their text form (resources/dialogs/
// <number>.rc, UTF-8), modelled on the DIALOGEX statement of resource scripts,
// and the parser that turns one into a record. Geometry is in dialog units.
//
//   101 DIALOGEX 0, 0, 200, 120
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   CAPTION "Settings"
//   FONT 8, "DejaVu Sans"
//   BEGIN
//       CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 100, 50, 14
//   END
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Control kinds of the template classes.
enum class DialogItemClass { Button, Static, Edit, ListBox, ComboBox, ListView, Trackbar, UpDown };

struct DialogItemTemplate {
    std::string text;               // bytes as written (UTF-8)
    int32_t id = 0;                 // the item number (16 bits)
    DialogItemClass itemClass = DialogItemClass::Static;
    std::string className;          // as the template names it
    uint32_t style = 0;             // WS_CHILD | WS_VISIBLE unless removed with NOT
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    int32_t number = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;             // always carries DS_SETFONT
    uint32_t exStyle = 0;
    std::string caption;
    int16_t pointSize = 8;
    std::string face = "DejaVu Sans";
    std::vector<DialogItemTemplate> items; // template order is tab order
};

// At most this many items in one template.
inline constexpr size_t kDialogTemplateMaxItems = 1024;

// Parses a template text. 20203 for anything malformed: an unknown statement,
// style name or class, a number out of its 16-bit range, a missing END, more
// than kDialogTemplateMaxItems items; 20003 for null arguments.
StatusCode DialogTemplateParse(const char* text, size_t size, DialogTemplate* out);

// Finds the template of a dialog number among the resources ("DIALOG" kind,
// the number in decimal as name) and parses it; 20206 when there is none.
StatusCode DialogTemplateLoad(int32_t number, DialogTemplate* out);

// The value of a style name (WS_, DS_, BS_, SS_, ES_, LBS_, CBS_, LVS_, TBS_,
// UDS_, WS_EX_); false for an unknown name.
bool DialogStyleValue(const char* name, uint32_t* value);

// A copy of the template with another dialog font: the face, and the point
// size when it is above 0. 20005 and no copy for a template without
// DS_SETFONT, 20003 for null arguments.
StatusCode RewriteTemplateFont(const DialogTemplate* source, const char* face, int16_t points, DialogTemplate* out);
// The face and size in points of the system's default GUI font.
void GetDefaultGuiFont(std::string* face, int32_t* points);
