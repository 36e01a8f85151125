// The operations that separation and chart code use on a description of an
// ink set, so that they work on a colorant list as on any other description
// (the chart generator has its own). Only colour-data types appear here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

struct SepSettings;

// The common base of every description of an ink set.
class TColorantListBaseInfos {
public:
    virtual ~TColorantListBaseInfos() = default;
};

// The operations that separation and chart code use on a description of an
// ink set. Channel arguments are channel indices; "clamped" is 0..100.
class TColorantListInterface : public TColorantListBaseInfos {
public:
    virtual bool GetUseCMYKSeparation() const = 0;
    virtual ColorDataType GetColorDataType() const = 0;
    virtual int32_t GetInkControl() const = 0;
    virtual int16_t GetChannelCount() const = 0;
    // Stores the flag. Set: with resetNames the first four channels become
    // Cyan, Magenta, Yellow and Black, and channels 1 to 3 take channel 0's
    // priority. Cleared with resetNames: the first four channels are reset.
    virtual void SetUseCMYKSeparation(bool use, bool resetNames) = 0;
    // With separation the separation's total, else the smaller of the sum of
    // the ink limits and 200.
    virtual double GetTotalInkLimit() const = 0;
    // With separation the separation's total plus the clamped limits of the
    // enabled channels from 4 on; else the clamped limits of all enabled
    // channels.
    virtual double GetSumOfInkLimits() const = 0;
    virtual void SetInkControl(int32_t mode) = 0;
    virtual bool IsNColorType() const = 0;
    // Keeps a copy of the settings (null is ignored).
    virtual void SetSeparation(const SepSettings* settings) = 0;
    // A new copy of the settings into *out; nothing when there are none.
    virtual void GetSeparation(SepSettings** out) const = 0;
    // The separation's display name into text (size bytes, terminated).
    virtual void GetSeparationName(char* text, size_t size, int32_t detail) const = 0;
    virtual void InitForColorDataType(ColorDataType space) = 0;
    virtual bool IsCMYKPlusType() const = 0;
    // Light i (held to 0..1): its 36 values and name.
    virtual void SetMetamerismLight(int32_t i, const double* values, const char* name) = 0;
    // 20001 when the light has no spectrum.
    virtual StatusCode GetMetamerismLight(int32_t i, double* values, char* name, size_t size) const = 0;
    virtual bool AllChannelsHaveSpectra() const = 0;
    virtual int16_t CountEnabledChannels() const = 0;
    virtual void SaveBackup() = 0;
    virtual void RestoreBackup() = 0;
    virtual void SetFullToneLab(int16_t channel, const double* lab) = 0;
    virtual void GetFullToneLab(int16_t channel, double* lab, double step) const = 0;
    virtual void GetPaperLab(int16_t channel, double* lab) const = 0;
    virtual void SetInkSpectrum(int16_t channel, const double* values) = 0;
    // 20001 without sample, 20003 for a channel outside the list.
    virtual StatusCode GetInkSpectrum(int16_t channel, double* values) const = 0;
    virtual void SetPaperSpectrum(int16_t channel, const double* values) = 0;
    virtual bool HasInkSpectrum(int16_t channel) const = 0;
    virtual void SetChannelName(int16_t channel, const char* name) = 0;
    virtual void GetChannelName(int16_t channel, char* text, size_t size) const = 0;
    // With separation, a priority of one of the first four channels goes to
    // all four.
    virtual void SetInkPriority(int16_t channel, double priority) = 0;
    virtual double GetInkPriority(int16_t channel) const = 0;
    virtual void SetInkLimit(int16_t channel, double limit) = 0;
    virtual double GetInkLimit(int16_t channel) const = 0;
    virtual void SetChannelEnabled(int16_t channel, bool enabled) = 0;
    virtual bool IsChannelEnabled(int16_t channel) const = 0;
    virtual bool IsSeparationChannel(int16_t channel) const = 0;
    virtual StatusCode ImportInk(int16_t channel, const char* path) = 0;
    virtual int16_t GetChannelNumber(int16_t channel) const = 0;
    // Exchanges the channel numbers a and b; 20003 unless both are channels
    // of the list.
    virtual StatusCode SwapChannels(int16_t a, int16_t b) = 0;
    // The index of the colorant with channel number n; n when none has it.
    virtual int16_t IndexOfChannelNumber(int16_t n) const = 0;
    virtual bool IsStandardColorType() const = 0;
    virtual bool IsCMYKSeparated() const = 0;
    virtual bool IsValid() const = 0;
};
