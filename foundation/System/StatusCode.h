// Status codes: the signed 16-bit result of almost every operation. 0 is
// success, a positive value is a message number of the language tables, a
// negative value is minus a system error number. The named constants below are
// the general codes shared by the whole system; their texts live in
// resources/languages/EnglishLanguage.txt.
#pragma once
#include <cstdint>

using StatusCode = int16_t;

// Where a status's own text is an internal name (as "kelFileReadFailed"), the
// text the user is shown in its place is message kPlainStatusTextBase + the
// status.
inline constexpr int32_t kPlainStatusTextBase = 1000000;

enum : StatusCode {
    kStatusOk = 0,

    // Control codes without a message.
    kStatusNoObject = 2001,          // no framework object, or a shared matrix buffer
    kStatusNotHandled = 21303,       // dispatch goes on
    kStatusHandled = 21305,          // dispatch stops, reported as 0

    // Stream codes.
    kStatusFileInvalidDesc = 3001,
    kStatusFileSeekFailed = 3002,
    kStatusFileReadFailed = 3003,
    kStatusFileWriteFailed = 3004,
    kStatusFileLengthFailed = 3005,

    // General.
    kStatusGeneralError = 20001,
    kStatusCancelled = 20002,
    kStatusIllegalArgument = 20003,
    kStatusMiscError = 20004,
    kStatusNotDefined = 20005,
    kStatusStdLibError = 20006,
    kStatusPrefsCannotOpen = 20008,

    // Numerics.
    kStatusMathError = 20101,
    kStatusDivisionByZero = 20102,
    kStatusMathIllegalArgument = 20103,
    kStatusMathSingular = 20104,
    kStatusMathNoConvergence = 20105,
    kStatusMathNoDefinition = 20106,
    kStatusMathDimMismatch = 20107,
    kStatusMathBufferFull = 20108,
    kStatusMathOutOfRange = 20109,
    kStatusMathFuncMismatch = 20110,
    kStatusMathNumberMismatch = 20111,
    kStatusMathNotFound = 20112,
    kStatusMathDivZero = 20113,

    // Files.
    kStatusFileManagerError = 20201,
    kStatusKeywordNotFound = 20202,
    kStatusFileFormat = 20203,
    kStatusFileCannotOpen = 20204,
    kStatusFileCannotLoad = 20205,
    kStatusFileNotFound = 20206,
    kStatusUnexpectedEof = 20207,
    kStatusDecodeError = 20208,
    kStatusFileCannotCreate = 20209,
    kStatusDiskFull = 20210,
    kStatusPermission = 20211,
    kStatusFileInUse = 20212,
    kStatusNameInUse = 20213,
    kStatusFileParse = 20214,
    kStatusBufferTooSmall = 20215,
    kStatusUnsupportedBits = 20217,
    kStatusNavigationLibMissing = 20216,
    kStatusShortcutUnresolved = 20218,
    kStatusAliasUnresolved = 20219,
    kStatusPdfPasswordProtected = 20220,
    kStatusPdfCannotProcess = 20221,

    // Serial interface and instruments.
    kStatusSerialError = 20301,
    kStatusSerialTimeout = 20302,
    kStatusSerialUnexpectedData = 20303,
    kStatusInstrumentNotFound = 20304,
    kStatusPortInUse = 20305,
    kStatusIllegalMeasureMode = 20306,
    kStatusDeviceNotFound = 20307,
    kStatusDeviceNotSupported = 20308,
    kStatusCommunication = 20309,
    kStatusCalibrationFailed = 20310,

    // Dialogs.
    kStatusDialogManager = 20401,
    kStatusTooManyDialogs = 20402,
    kStatusDialogNotFound = 20403,

    // TIFF files.
    kStatusTiffIo = 20501,
    kStatusTiffTagNotFound = 20502,
    kStatusTiffOffsetNotFound = 20503,
    kStatusTiffCompressed = 20504,
    kStatusTiffDataType = 20505,
    kStatusIllegalImageSize = 20506,
    kStatusTiffIfdNotFound = 20507,

    // Colour picking.
    kStatusSwatchelError = 20601,
    kStatusSwatchelIllegalAccess = 20602,
    kStatusSwatchelFull = 20603,

    // Colour modules.
    kStatusColorError = 20701,
    kStatusSeparationTableSize = 20702,
    kStatusColorIllegalArgument = 20703,
    kStatusIllegalColorType = 20704,
    kStatusIccTagUnusable = 20705,
    kStatusNotIccProfile = 20706,
    kStatusColorIllegalFunction = 20707,
    kStatusProfileCannotLink = 20708,
    kStatusCalibratorCommunication = 20709,
    kStatusMeasuringError = 20710,
    kStatusMeasureTransmission = 20711,
    kStatusColorTronCommunication = 20712,
    kStatusIllegalColorants = 20713,
    kStatusChartCannotSave = 20714,
    kStatusHighCalcErrors = 20715,
    kStatusColorSyncNotInstalled = 20716,
    kStatusProfileNotCmyk = 20717,
    kStatusChartNotCie = 20718,
    kStatusChartPatchCount = 20719,
    kStatusCannotAverageSpectral = 20721,
    kStatusReferenceNotComparable = 20722,
    kStatusChartNoMeasurement = 20723,
    kStatusSpectraInPercent = 20731,         // reflectance spectra above any reflectance, no SPECTRAL_NORM
    kStatusCompareDeviceAndColor = 20732,    // device values compared with colours (or other device values)
    kStatusPictureFormatNotWritten = 20733,  // a picture saved under a name of a format pictures are not written in
    kStatusPatchesLackDeviceValues = 20736,  // patches without device values added where every patch has them
    kStatusPictureTakesNoPatches = 20737,    // patches pasted, added or measured into a picture's window
    kStatusTooManyPatches = 20739,           // beyond the 32767 patches of a set or places of a layout side

    // Profile calculation.
    kStatusProfileCalc = 20801,
    kStatusMissingDeviceColors = 20802,
    kStatusMissingCieColors = 20803,
    kStatusMissingMonitorCoeffs = 20804,
    kStatusProfileInstrumentNotFound = 20805,
    kStatusAdbCommunication = 20806,
    kStatusMeasurementDataError = 20807,
    kStatusProfileInternalError = 20808,

    // System.
    kStatusSystemError = 21001,
    kStatusOutOfMemory = 21002,
    kStatusClipboardKind = 21003,    // a clipboard kind other than text and CXF
    kStatusNetworkError = 21005,
    kStatusSystemCallFailed = 21201, // a system call gave nothing

    // Colorimeter: 21101 to 21147 are the colorimeter's own error codes, each
    // shown as "ColorTron error: " followed by the instrument's error name.
    kStatusColorTronFirst = 21101,
    kStatusColorTronSystemError = 21101,
    kStatusColorTronBatteryLow = 21106,
    kStatusColorTronDeviceNotOpen = 21110,
    kStatusColorTronLast = 21147,

    // Images, profiles, libraries and folders.
    kStatusInvalidFileName = 21304,
    kStatusJpegColorSpace = 21401,
    kStatusPixmapError = 21501,
    kStatusPixmapSize = 21502,
    kStatusUnknownFileFormat = 21506,
    kStatusSelectedNotRgb = 21507,
    kStatusSelectedNotCmyk = 21508,
    kStatusSelectedNotGray = 21509,
    kStatusSelectedNotLab = 21510,
    kStatusSelectedNoGrayTag = 21511,
    kStatusLibraryTooOld = 21512,
    kStatusLibraryTooNew = 21513,
    kStatusVersionConflict = 21515,
    kStatusFeatureMissing = 21516,
    kStatusGestaltMissing = 21517,
    kStatusFpuMissing = 21518,
    kStatusColorSyncMissing = 21519,
    kStatusDragMgrMissing = 21520,
    kStatusQuickTimeMissing = 21521,
    kStatusAppearanceMissing = 21522,
    kStatusFindFolderMissing = 21523,
    kStatusComponentMissing = 21524,
    kStatusImageColorSpace = 21525,
    kStatusSelectedNotDeviceLink = 21526,
    kStatusSelectedNotProof = 21528,
    kStatusSelectedIsPrinter = 21529,
    kStatusInvalidDestProfile = 21530,
    kStatusSelectedNotAbstract = 21531,
    kStatusInvalidControlStrip = 21532,
    kStatusSelectedNotSource = 21533,

    // Hot folders.
    kStatusHotFolderError = 21600,
    kStatusAlreadyHotFolder = 21601,
    kStatusDoneFolderConflict = 21602,
    kStatusDestFolderConflict = 21603,
    kStatusHotFolderNotDistinct = 21604,
};
