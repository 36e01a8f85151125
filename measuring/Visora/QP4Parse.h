// The replies of the Visora QP4: identification, status, settings, trigger
// answers and spectral lines. Numbers are read in the C locale.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int32_t kQP4SettingCount = 14;
inline constexpr int32_t kQP4RawBands = 40;
// Spectral reply lines: six of 6 values, then one of 4.
inline constexpr int32_t kQP4SpectralLines = 7;

// settings[1] and settings[2].
inline constexpr int32_t kQP4SettingObserver = 1;
inline constexpr int32_t kQP4SettingIlluminant = 2;

// The identification has at least six characters.
bool QP4IdentificationOk(const char* reply);
// The status line says the instrument is ready (calibrated): its first or
// second character is '1'.
bool QP4StatusReady(const char* line);

enum class QP4TriggerAnswer { kTaken, kFailed, kOther };
// "11...": a measurement was taken; "99...": it failed; anything else.
QP4TriggerAnswer QP4ParseTrigger(const char* line);

// The settings reply split at CR and LF: the first 14 pieces as integers,
// the 15th (when text is not null) as text. 20309 when a piece is missing
// or not an integer; values and text are written only on success.
StatusCode QP4ParseSettings(const char* reply, int32_t values[kQP4SettingCount], std::string* text);

// A spectral line of exactly `count` finite numbers, separated by commas or blanks
// (a CR LF ending is allowed); false otherwise, values then untouched.
bool QP4ParseSpectralLine(const char* line, int32_t count, double* values);
// The numbers line `index` (0..6) must hold.
int32_t QP4SpectralLineCount(int32_t index);
