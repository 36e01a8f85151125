// System utilities: system errors as status codes, the operating-system code
// with its line end, the program folder and product name, the current folder,
// desktop services (documents, keys, beep, message pump), local time, and a
// few small helpers every layer shares.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Operating-system codes. The Windows family spans 0x20000 to 0x2FFFF, the Mac
// family 0x30000 to 0x3FFFF; any other value is another system.
enum : int32_t {
    kOSWindowsOther = 0x20000,
    kOSWindowsNT = 0x20001,
    kOSWindows95 = 0x20002,
    kOSWin32s = 0x20003,
    kOSMacFirst = 0x30000,
    kOSMacLast = 0x3FFFF,
    kOSLinux = 0x40000, // this system: neither Windows nor Mac
};

// Framework key codes (SysIsKeyDown and the key byte of key events).
enum : int {
    kKeyCapsLock = 1,
    kKeyShift = 2,
    kKeyCtrl = 3,
    kKeyEscape = 4,
    kKeyReturn = 5,
    kKeyAlt = 8,
    kKeyAlt2 = 13, // Alt as well
    kKeyLeft = 14,
    kKeyRight = 15,
    kKeyUp = 16,
    kKeyDown = 17,
    kKeyPageUp = 18,
    kKeyPageDown = 19,
    kKeyDelete = 20,
    kKeyBackspace = 21,
    kKeyF1 = 22, // F1 to F12 are 22 to 33
    kKeyF12 = 33,
    kKeyTab = 34, // key events only
    kKeySpace = 36,
};

// Local date and time; month 1 to 12.
struct DateTimeRecord {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// 0 when success is non-zero; otherwise minus errno when it lies between 1 and
// 0x7FFE, else 21001.
StatusCode StatusFromLastError(int success);

// The operating-system code of the running system (kOSLinux).
int32_t SysGetOSVersion();
// The line end of the texts the system writes: CR LF.
const char* KelGetLineEnd();

// Start and end of the object services: nothing to do on this system; 0.
StatusCode SysOleInit();
StatusCode SysOleExit();

// The folder of the program file (no trailing '/'), into a buffer of size
// bytes (1024 by convention). 20215 when it does not fit (the buffer then
// holds an empty text), minus errno when the program file cannot be found.
StatusCode SysGetExeFolder(char* buffer, size_t size);
// The user's home folder: $HOME when it is an absolute path, else the home
// that the user database gives the effective user; empty when neither names
// an absolute folder. A relative one would be taken in the current folder,
// which is the program's.
std::string SysGetHomeFolder();
// A per-user base folder: the environment variable when it names an absolute
// path, else the folder underHome within SysGetHomeFolder (none when
// underHome is null); empty when neither gives an absolute folder. A relative
// value counts as unset, as the base-directory convention has it, so that no
// per-user file lands in the current folder (the program's).
std::string SysGetUserFolder(const char* variable, const char* underHome);
// The program's product name (see ProductNameForProgramFile), computed once.
const char* SysGetProductName();
// The product name for a program file name: without a final ".exe" (any
// case); one of the product names as the list writes it when it equals it
// ignoring case; otherwise the file name itself.
std::string ProductNameForProgramFile(const std::string& fileName);

// The current folder into a buffer of size bytes; 20215 when it does not fit.
StatusCode SysGetCurrentDir(char* buffer, size_t size);
// Makes the path the current folder; 20003 for null.
StatusCode SysSetCurrentDir(const char* path);

// Opens a document with the desktop's application for it; 20003 for null.
StatusCode SysOpenDocument(const char* path);
// Handles every waiting window-system event.
void SysPumpMessages();
void SysSleep(uint32_t milliseconds);
// A 1000 Hz beep of n x 100 ms.
void SysBeep(int n);
// True while the key of a framework key code is held down; false for codes
// that are not key-state codes (Tab included).
bool SysIsKeyDown(int keyCode);
bool SysIsAltKeyDown();

// Local time (UTC when the local time cannot be had).
void SysGetDateTime(DateTimeRecord* record);
// "MM/DD/YY hh:mm:ss\n" into the buffer when it is shorter than size; 20215
// (buffer untouched) otherwise, 20003 for a null record or buffer.
StatusCode SysFormatDateTime(const DateTimeRecord* record, char* buffer, size_t size);

// Defaults of virtual slots: yes, and no error.
int32_t TrueStub();
StatusCode NoErrorStub();
// The low 16 bits of a value as a status.
StatusCode TruncateStatus(int32_t value);

// base ^ exponent by repeated squaring in 32-bit arithmetic (wrapping on
// overflow). A negative exponent gives 1 / power in integer arithmetic: 0
// unless the power is 1 or -1, and 0 as well when the power is 0 (base 0).
int32_t IntPowerInt(int32_t base, int32_t exponent);
// IntPowerInt as a real.
double IntPower(int32_t base, int32_t exponent);
