// CKeloApp: the program's QApplication. It creates the application object
// and the main frame, runs the start routine and the command line, drives
// the framework's idle processing and ends with the shut-down.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

class SingleInstance;
class TKVSMainObj;

class CKeloApp : public QApplication {
public:
    CKeloApp(int& argc, char** argv);
    ~CKeloApp() override;

    // Start-up of the first instance with the program's arguments (made
    // absolute): true when the program runs; otherwise the start status
    // decides the exit code.
    bool InitInstance(const std::vector<std::string>& args, SingleInstance* instance);
    // Shut-down: the application object's, then the framework settings tree.
    int ExitInstance();
    StatusCode StartStatus() const { return startStatus_; }

private:
    void OnIdle();

    TKVSMainObj* main_ = nullptr;
    PropertyList* settings_ = nullptr;
    std::string appName_;
    bool firstIdleDone_ = false;
    QTimer idleTimer_;
    StatusCode startStatus_ = 0;
};

// The program's arguments with relative paths made absolute against the
// current folder (options beginning with '-' stay as they are).
std::vector<std::string> AbsoluteArguments(int argc, char** argv);
