// Status codes: the signed 16-bit result of almost every operation. 0 is
// success, a positive value is a message number of the language tables, a
// negative value is minus a system error number. The named constants below are
// the general codes shared by the whole system; their texts live in
// resources/languages/EnglishLanguage.txt.
#pragma once
#include <cstdint>

using StatusCode = int16_t;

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
    kStatusShortcutUnresolved = 20218,

    // Serial interface and instruments.
    kStatusSerialError = 20301,
    kStatusSerialTimeout = 20302,
    kStatusSerialUnexpectedData = 20303,
    kStatusInstrumentNotFound = 20304,
    kStatusPortInUse = 20305,
    kStatusCalibrationFailed = 20310,

    // Colour modules.
    kStatusColorError = 20701,
    kStatusColorIllegalArgument = 20703,
    kStatusIllegalColorType = 20704,
    kStatusNotIccProfile = 20706,

    // System.
    kStatusSystemError = 21001,
    kStatusOutOfMemory = 21002,
    kStatusSystemCallFailed = 21201, // a window-system call gave nothing

    // Libraries and components.
    kStatusInvalidFileName = 21304,
    kStatusUnknownFileFormat = 21506,
    kStatusLibraryTooOld = 21512,
    kStatusLibraryTooNew = 21513,
    kStatusVersionConflict = 21515,
    kStatusComponentMissing = 21524,
};
