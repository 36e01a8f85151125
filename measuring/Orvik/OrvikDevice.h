// The drivers of the Orvik instruments. TOrvikDevice drives the hand-helds
// and the TraversoT and Tabloria tables through the library-level protocol
// routines and their shared time-outs. TOrvikBaseDevice speaks the same
// protocol with time-outs of its own and finds its port through the generic
// serial search; TTraversoDevice is the Traverso table on it. Both families
// offer the table operations the table measurement dialogs use.
#pragma once
#include "measuring/Orvik/OrvikOperations.h"
#include "measuring/Orvik/OrvikProtocol.h"
#include "measuring/Serial/SerialDevice.h"

#include <string>

class TOrvikDevice : public TSerialDevice {
public:
    explicit TOrvikDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Connect(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                       float toFraction) override;
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode Close() override;
    StatusCode GetConditionsText(char* buffer, size_t size) override;
    StatusCode CalibrateEmission() override;
    StatusCode Calibrate() override;
    bool IsEventPending() override;
    StatusCode SendCommand(const char* command) override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode Trigger() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
    // The table operations.
    virtual StatusCode ReadAnswer(char* buffer, int32_t size, int32_t code);
    virtual StatusCode GetKeyState(int32_t* outFlag);
    virtual StatusCode MoveHead(OrvikHeadPosition position);

private:
    class Link : public OrvikLink {
    public:
        explicit Link(TOrvikDevice& device) : device_(device) {}
        StatusCode Send(const char* text) override;
        StatusCode ReadAnswer(char* buffer, int32_t size, int32_t code) override;
        StatusCode ReadLine() override;
        int32_t ReadKey() override;
        void Drain() override;
        StatusCode QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver) override;
        uint32_t& ReplyTimeout() override;
        int32_t AnswerSize() const override { return kOrvikAnswerSize; }

    private:
        TOrvikDevice& device_;
    };
    StatusCode OpenSequence(int32_t mode, int16_t portNumber);
    // The read after a poll that found the line gone: 20304.
    StatusCode LostInstrument();
    Link link_{*this};
    // The start of a key answer the last poll's wait cut off.
    std::string cutOffKeyAnswer_;
    // The last poll found the line refusing the query: the instrument went
    // away (unplugged), which the next read says.
    bool lostEvent_ = false;
};

class TOrvikBaseDevice : public TSerialDevice {
public:
    explicit TOrvikBaseDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
    StatusCode GetConditionsText(char* buffer, size_t size) override;
    StatusCode CalibrateEmission() override;
    StatusCode Calibrate() override;
    bool IsEventPending() override;
    StatusCode SendCommand(const char* command) override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode Trigger() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
    StatusCode Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float fromFraction,
                        float toFraction) override;
    // The table operations.
    virtual StatusCode ReadAnswer(char* buffer, int32_t size, int32_t code);
    virtual StatusCode GetKeyState(int32_t* outFlag);
    virtual StatusCode MoveHead(OrvikHeadPosition position);
    // The protocol on the device's own time-outs.
    virtual StatusCode ReadAnswerProgress(char* buffer, int32_t size, int32_t code, DeviceProgressCallback progress,
                                          void* user, float fromFraction, float toFraction);
    virtual StatusCode ReadAnswerOn(char* buffer, int32_t size, int32_t code, SerialPort* port, uint32_t timeoutMs,
                                    DeviceProgressCallback progress, void* user, float fromFraction,
                                    float toFraction);
    virtual StatusCode SendRaw(const char* text);
    virtual StatusCode QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver);
    virtual void Drain();
    virtual StatusCode ReadLine();
    virtual int32_t ReadKey();

protected:
    // Commands each followed by a line.
    StatusCode Commands(const char* const* commands, size_t count);
    uint32_t probeTimeout_ = 400;
    uint32_t replyTimeout_ = 5000;
    // The start of a key answer the last key query's wait cut off.
    std::string cutOffKeyAnswer_;

private:
    class Link : public OrvikLink {
    public:
        explicit Link(TOrvikBaseDevice& device) : device_(device) {}
        StatusCode Send(const char* text) override { return device_.SendRaw(text); }
        StatusCode ReadAnswer(char* buffer, int32_t size, int32_t code) override
        {
            return device_.ReadAnswerProgress(buffer, size, code, nullptr, nullptr, 0.0f, 1.0f);
        }
        StatusCode ReadLine() override { return device_.ReadLine(); }
        int32_t ReadKey() override { return device_.ReadKey(); }
        void Drain() override { device_.Drain(); }
        StatusCode QueryStatus(int32_t* outIllumination, int32_t* outFilter, int32_t* outObserver) override
        {
            return device_.QueryStatus(outIllumination, outFilter, outObserver);
        }
        uint32_t& ReplyTimeout() override { return device_.replyTimeout_; }
        int32_t AnswerSize() const override { return 1024; }

    private:
        TOrvikBaseDevice& device_;
    };
    Link link_{*this};
};

class TTraversoDevice : public TOrvikBaseDevice {
public:
    explicit TTraversoDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
};
