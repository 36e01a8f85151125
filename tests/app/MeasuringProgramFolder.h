// A private program folder for runs of the program with the instrument
// library and the chart-measuring test plug-in: copies of the program and the
// library, the shipped Resources and data files, a Modules folder holding the
// plug-in, and the simulated instrument SDK when asked for. The program's
// preferences (the chosen instrument) and the library's port map (COM1..COM8
// to pseudo-terminal slaves) go into a configuration folder of its own, which
// the runs get as XDG_CONFIG_HOME.
#pragma once
#include "AppTestSupport.h"
#include "support/TempFolder.h"

#include <QStringList>

#include <string>

class MeasuringProgramFolder {
public:
    // withSdk: the simulated Lumivis SDK joins the program folder.
    explicit MeasuringProgramFolder(bool withSdk = false);
    // False when a part could not be laid out (the test fails already).
    bool Ready() const { return ready_; }
    // A file in the folder of the run's own files (beside the program folder).
    std::string File(const std::string& name) const { return folder_.File("work/" + name); }
    // Writes a file there and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return folder_.Write("work/" + name, bytes);
    }
    // Stores the instrument choice as the program's settings dialog does.
    void ChooseDevice(const std::string& moduleName, int mode, int port);
    // Maps COMn to a path; every other port leads nowhere.
    void MapPort(int port, const std::string& path);
    // Runs the program headless over a command script; the measured chart is
    // saved to MeasuredChart().
    ProgramRun RunScript(const std::string& scriptText, const QStringList& extraEnvironment = {});
    std::string MeasuredChart() const { return File("measured.txt"); }

private:
    void SavePorts();

    TempFolder folder_;
    bool ready_ = false;
    std::string ports_[9];
};
