// The style names a dialog template may use, with their values.
#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Dialogs/WinStyles.h"

#include <cstring>

namespace {

// One row of the lookup table. The value is a plain 32-bit pattern with no mark of whether it
// belongs to the style or the extended style; that follows from the statement in which the
// template uses the name.
struct StyleName {
    const char* name;
    uint32_t value;
};

// Values repeat across the families: 0x100 is DS_NOIDLEMSG, WS_EX_WINDOWEDGE and BS_LEFT. The
// table can therefore be read from name to value but not back. Some entries cover several bits:
// DS_SHELLFONT is 0x48, that is 0x40 and 0x8, and BS_CENTER is 0x300, the sum of BS_LEFT and
// BS_RIGHT. Since the parser clears the bits of a term after NOT, "NOT BS_CENTER" takes away both.
// A style name missing here makes a template that uses it fail to parse, so a new name needs a row
// before templates may use it.
const StyleName kStyleNames[] = {
    {"WS_OVERLAPPED", kWsOverlapped}, {"WS_POPUP", kWsPopup}, {"WS_CHILD", kWsChild},
    {"WS_MINIMIZE", kWsMinimize}, {"WS_VISIBLE", kWsVisible}, {"WS_DISABLED", kWsDisabled},
    {"WS_CLIPSIBLINGS", kWsClipSiblings}, {"WS_CLIPCHILDREN", kWsClipChildren}, {"WS_MAXIMIZE", kWsMaximize},
    {"WS_CAPTION", kWsCaption}, {"WS_BORDER", kWsBorder}, {"WS_DLGFRAME", kWsDlgFrame},
    {"WS_VSCROLL", kWsVScroll}, {"WS_HSCROLL", kWsHScroll}, {"WS_SYSMENU", kWsSysMenu},
    {"WS_THICKFRAME", kWsThickFrame}, {"WS_GROUP", kWsGroup}, {"WS_TABSTOP", kWsTabStop},
    {"WS_MINIMIZEBOX", kWsMinimizeBox}, {"WS_MAXIMIZEBOX", kWsMaximizeBox},
    {"DS_SETFONT", kDsSetFont}, {"DS_MODALFRAME", kDsModalFrame}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
    {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", kWsExTopmost},
    {"WS_EX_ACCEPTFILES", kWsExAcceptFiles}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", kWsExToolWindow},
    {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", kWsExClientEdge}, {"WS_EX_CONTEXTHELP", 0x400},
    {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000}, {"WS_EX_CONTROLPARENT", 0x10000},
    {"BS_PUSHBUTTON", kBsPushButton}, {"BS_DEFPUSHBUTTON", kBsDefPushButton}, {"BS_CHECKBOX", kBsCheckBox},
    {"BS_AUTOCHECKBOX", kBsAutoCheckBox}, {"BS_RADIOBUTTON", kBsRadioButton}, {"BS_3STATE", kBs3State},
    {"BS_AUTO3STATE", kBsAuto3State}, {"BS_GROUPBOX", kBsGroupBox}, {"BS_AUTORADIOBUTTON", kBsAutoRadioButton},
    {"BS_OWNERDRAW", kBsOwnerDraw}, {"BS_LEFTTEXT", kBsLeftText}, {"BS_FLAT", 0x8000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
    {"SS_LEFT", kSsLeft}, {"SS_CENTER", kSsCenter}, {"SS_RIGHT", kSsRight}, {"SS_ICON", kSsIcon},
    {"SS_BLACKRECT", kSsBlackRect}, {"SS_GRAYRECT", kSsGrayRect}, {"SS_WHITERECT", kSsWhiteRect},
    {"SS_BLACKFRAME", kSsBlackFrame}, {"SS_GRAYFRAME", kSsGrayFrame}, {"SS_WHITEFRAME", kSsWhiteFrame},
    {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", kSsOwnerDraw}, {"SS_BITMAP", kSsBitmap},
    {"SS_ETCHEDHORZ", kSsEtchedHorz}, {"SS_ETCHEDVERT", kSsEtchedVert}, {"SS_ETCHEDFRAME", kSsEtchedFrame},
    {"SS_NOPREFIX", kSsNoPrefix}, {"SS_NOTIFY", kSsNotify}, {"SS_CENTERIMAGE", kSsCenterImage},
    {"SS_SUNKEN", kSsSunken},
    {"ES_LEFT", kEsLeft}, {"ES_CENTER", kEsCenter}, {"ES_RIGHT", kEsRight}, {"ES_MULTILINE", kEsMultiline},
    {"ES_UPPERCASE", kEsUppercase}, {"ES_LOWERCASE", kEsLowercase}, {"ES_PASSWORD", kEsPassword},
    {"ES_AUTOVSCROLL", kEsAutoVScroll}, {"ES_AUTOHSCROLL", kEsAutoHScroll}, {"ES_NOHIDESEL", kEsNoHideSel},
    {"ES_READONLY", kEsReadOnly}, {"ES_WANTRETURN", kEsWantReturn}, {"ES_NUMBER", kEsNumber},
    {"LBS_NOTIFY", kLbsNotify}, {"LBS_SORT", kLbsSort}, {"LBS_NOREDRAW", kLbsNoRedraw},
    {"LBS_MULTIPLESEL", kLbsMultipleSel}, {"LBS_OWNERDRAWFIXED", kLbsOwnerDrawFixed},
    {"LBS_HASSTRINGS", kLbsHasStrings}, {"LBS_USETABSTOPS", kLbsUseTabStops},
    {"LBS_NOINTEGRALHEIGHT", kLbsNoIntegralHeight}, {"LBS_EXTENDEDSEL", kLbsExtendedSel},
    {"LBS_DISABLENOSCROLL", kLbsDisableNoScroll}, {"LBS_NOSEL", kLbsNoSel},
    {"CBS_SIMPLE", kCbsSimple}, {"CBS_DROPDOWN", kCbsDropDown}, {"CBS_DROPDOWNLIST", kCbsDropDownList},
    {"CBS_OWNERDRAWFIXED", kCbsOwnerDrawFixed}, {"CBS_AUTOHSCROLL", kCbsAutoHScroll}, {"CBS_SORT", kCbsSort},
    {"CBS_HASSTRINGS", kCbsHasStrings}, {"CBS_NOINTEGRALHEIGHT", kCbsNoIntegralHeight},
    {"LVS_ICON", kLvsIcon}, {"LVS_REPORT", kLvsReport}, {"LVS_SMALLICON", kLvsSmallIcon}, {"LVS_LIST", kLvsList},
    {"LVS_SINGLESEL", kLvsSingleSel}, {"LVS_SHOWSELALWAYS", kLvsShowSelAlways},
    {"LVS_EDITLABELS", kLvsEditLabels}, {"LVS_NOSORTHEADER", kLvsNoSortHeader},
    {"TBS_AUTOTICKS", kTbsAutoTicks}, {"TBS_VERT", kTbsVert}, {"TBS_HORZ", kTbsHorz}, {"TBS_TOP", kTbsTop},
    {"TBS_BOTTOM", kTbsBottom}, {"TBS_LEFT", kTbsLeft}, {"TBS_RIGHT", kTbsRight}, {"TBS_BOTH", kTbsBoth},
    {"TBS_NOTICKS", kTbsNoTicks},
    {"UDS_WRAP", kUdsWrap}, {"UDS_SETBUDDYINT", kUdsSetBuddyInt}, {"UDS_ALIGNRIGHT", kUdsAlignRight},
    {"UDS_ALIGNLEFT", kUdsAlignLeft}, {"UDS_AUTOBUDDY", kUdsAutoBuddy}, {"UDS_ARROWKEYS", kUdsArrowKeys},
    {"UDS_HORZ", kUdsHorz}, {"UDS_NOTHOUSANDS", kUdsNoThousands},
};

} // namespace

// Returns true and stores the value when the name is in the table. On a miss the caller's value
// stays as it was, so the result must be tested and not the number: a value of zero would not tell
// a miss from a style without bits.
bool DialogStyleValue(const char* name, uint32_t* value)
{
    // Both pointers are tested first because strcmp needs a real string and a hit writes through
    // value.
    if (name == nullptr || value == nullptr) return false;
    // A plain scan from the top, so the order of the rows has no meaning as long as the names stay
    // unique; with a repeated name the earlier row would win.
    for (const StyleName& entry : kStyleNames) {
        // The whole name must match, with its case: "BS_LEFT" does not stop at "BS_LEFTTEXT", and
        // "ws_child" is not found. The parser's keywords and class names, in contrast, ignore
        // case.
        if (std::strcmp(entry.name, name) == 0) {
            *value = entry.value;
            return true;
        }
    }
    // The parser turns this into a format error, so a misspelt style does not slip through as zero
    // bits.
    return false;
}
