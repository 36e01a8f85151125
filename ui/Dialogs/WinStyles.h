// The window, dialog and control style bits that dialog templates name and the
// framework reads back (the values of the classic window system, so templates
// keep their meaning).
#pragma once
#include <cstdint>

// Supplies the values that are or-ed together into one style word per window, dialog or control.
// The same bit means different things in different families, so a word is read only against the
// kind of item it belongs to: 0x80 is kDsModalFrame for a dialog but kEsAutoHScroll for an edit.
// Even among the window styles kWsGroup equals kWsMinimizeBox and kWsTabStop equals
// kWsMaximizeBox. kWsCaption is kWsBorder and kWsDlgFrame together, so testing for it needs both
// bits.
enum : uint32_t {
    kWsOverlapped = 0x00000000, kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsMinimize = 0x20000000,
    kWsVisible = 0x10000000, kWsDisabled = 0x08000000, kWsClipSiblings = 0x04000000,
    kWsClipChildren = 0x02000000, kWsMaximize = 0x01000000, kWsCaption = 0x00C00000, kWsBorder = 0x00800000,
    kWsDlgFrame = 0x00400000, kWsVScroll = 0x00200000, kWsHScroll = 0x00100000, kWsSysMenu = 0x00080000,
    kWsThickFrame = 0x00040000, kWsGroup = 0x00020000, kWsTabStop = 0x00010000, kWsMinimizeBox = 0x00020000,
    kWsMaximizeBox = 0x00010000,

    kDsSetFont = 0x40, kDsModalFrame = 0x80,

    kWsExTopmost = 0x8, kWsExAcceptFiles = 0x10, kWsExToolWindow = 0x80, kWsExClientEdge = 0x200,

    // The button kinds are numbers in the low four bits, not flags: mask with kBsTypeMask and
    // compare. kBsAutoRadioButton (0x9) also has the bit of kBsDefPushButton (0x1) set.
    kBsPushButton = 0x0, kBsDefPushButton = 0x1, kBsCheckBox = 0x2, kBsAutoCheckBox = 0x3,
    kBsRadioButton = 0x4, kBs3State = 0x5, kBsAuto3State = 0x6, kBsGroupBox = 0x7, kBsAutoRadioButton = 0x9,
    kBsOwnerDraw = 0xB, kBsTypeMask = 0xF, kBsLeftText = 0x20,

    // The static kinds are numbers too, under kSsTypeMask; the flags start above it at 0x80.
    kSsLeft = 0x0, kSsCenter = 0x1, kSsRight = 0x2, kSsIcon = 0x3, kSsBlackRect = 0x4, kSsGrayRect = 0x5,
    kSsWhiteRect = 0x6, kSsBlackFrame = 0x7, kSsGrayFrame = 0x8, kSsWhiteFrame = 0x9, kSsOwnerDraw = 0xD,
    kSsBitmap = 0xE, kSsEtchedHorz = 0x10, kSsEtchedVert = 0x11, kSsEtchedFrame = 0x12, kSsTypeMask = 0x1F,
    kSsNotify = 0x100, kSsCenterImage = 0x200, kSsSunken = 0x1000, kSsNoPrefix = 0x80,

    kEsLeft = 0x0, kEsCenter = 0x1, kEsRight = 0x2, kEsMultiline = 0x4, kEsUppercase = 0x8,
    kEsLowercase = 0x10, kEsPassword = 0x20, kEsAutoVScroll = 0x40, kEsAutoHScroll = 0x80,
    kEsNoHideSel = 0x100, kEsReadOnly = 0x800, kEsWantReturn = 0x1000, kEsNumber = 0x2000,

    kLbsNotify = 0x1, kLbsSort = 0x2, kLbsNoRedraw = 0x4, kLbsMultipleSel = 0x8, kLbsOwnerDrawFixed = 0x10,
    kLbsHasStrings = 0x40, kLbsUseTabStops = 0x80, kLbsNoIntegralHeight = 0x100, kLbsExtendedSel = 0x800,
    kLbsDisableNoScroll = 0x1000, kLbsNoSel = 0x4000,

    kCbsSimple = 0x1, kCbsDropDown = 0x2, kCbsDropDownList = 0x3, kCbsOwnerDrawFixed = 0x10,
    kCbsAutoHScroll = 0x40, kCbsSort = 0x100, kCbsHasStrings = 0x200, kCbsNoIntegralHeight = 0x400,

    kLvsIcon = 0x0, kLvsReport = 0x1, kLvsSmallIcon = 0x2, kLvsList = 0x3, kLvsSingleSel = 0x4,
    kLvsShowSelAlways = 0x8, kLvsEditLabels = 0x200, kLvsNoSortHeader = 0x8000,

    // kTbsTop and kTbsLeft share 0x4; kTbsVert decides which of them is meant.
    kTbsAutoTicks = 0x1, kTbsVert = 0x2, kTbsHorz = 0x0, kTbsTop = 0x4, kTbsBottom = 0x0, kTbsLeft = 0x4,
    kTbsRight = 0x0, kTbsBoth = 0x8, kTbsNoTicks = 0x10,

    kUdsWrap = 0x1, kUdsSetBuddyInt = 0x2, kUdsAlignRight = 0x4, kUdsAlignLeft = 0x8, kUdsAutoBuddy = 0x10,
    kUdsArrowKeys = 0x20, kUdsHorz = 0x40, kUdsNoThousands = 0x80,
};
