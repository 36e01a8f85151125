// TMainObj: the base of the application object. The head of the object
// chain and the last receiver of broadcast commands, the holder of the user
// and machine preferences, and the source of the application's name, version
// and About text; it opens the files named on the command line.
#pragma once
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Application flags.
enum : uint32_t {
    kAppShowMainWindow = 0x1,
    kAppStatusBar = 0x2,
    kAppToolbar = 0x4,
    kAppSingleInstance = 0x10,
    kAppAcceptFiles = 0x20,
};

class TMainObj : public TKelObject {
public:
    // Becomes the main object and the head of the chain, named "KeloApp".
    TMainObj();
    ~TMainObj() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnIdle(TKelEvent* event) override;

    virtual StatusCode SendEventShowError(TKelEvent* event);
    virtual StatusCode ReservedMainOp();
    virtual StatusCode Startup();
    virtual StatusCode OnFirstIdle();
    virtual StatusCode Shutdown();
    virtual StatusCode LoadPrefs();
    // Saves and frees both lists; the first failure of a save, else 0.
    virtual StatusCode SavePrefs();
    virtual char* GetAboutText(char* buffer, size_t size);
    virtual StatusCode ShowAbout();
    virtual int32_t ReservedMainQuery();
    virtual StatusCode OpenFile(const char* path);
    virtual StatusCode ReservedMainOp2();
    virtual char* GetVersion(char* buffer);
    virtual char* GetName(char* buffer, size_t size);
    virtual char* GetNameAndVersion(char* buffer, size_t size);
    virtual uint32_t GetFlags();
    virtual StatusCode OnCommandLine(const char* commandLine);
    virtual StatusCode OpenCommandLineFiles(const char* commandLine);
    // Opens the files of an argument list (the program's name first), each
    // argument taken whole as one path or option; the first failure, whose
    // file goes to failedFile when one is given: the argument, or the file
    // that a script among them failed on.
    StatusCode OpenCommandLineArgs(const std::vector<std::string>& args, std::string* failedFile = nullptr);

    PropertyList* GetPrefs() const { return userPrefs_; }
    // How the settings were saved by the last Shutdown (already said there
    // when it failed).
    StatusCode SettingsSaveStatus() const { return settingsSaveStatus_; }
    PropertyList* GetMachinePrefs() const { return machinePrefs_; }

protected:
    uint32_t reserved_[3] = {0, 1, 1};
    PropertyList* userPrefs_ = nullptr;
    PropertyList* machinePrefs_ = nullptr;
    uint32_t flags_ = 15;
    // Whether each list was read (or its tree did not exist yet), so a save
    // never replaces a stored tree that could not be read.
    bool userLoaded_ = false;
    bool machineLoaded_ = false;
    StatusCode settingsSaveStatus_ = kStatusOk;
};

// The last constructed main object; null when none.
TMainObj* UiGetMainObject();
// Its user preferences; null without a main object or preferences.
PropertyList* UiMainPrefs();
