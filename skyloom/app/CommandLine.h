#pragma once
// The program's command line: switches start with "-" (or "--"), or with "/" as on
// Windows when a switch's name follows; the first other argument is a file name, and
// after -pt the printer, driver and port follow.
#include <string>
#include <vector>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing };

    explicit CCommandLineInfo(ShellCommand preset = FileNew) : m_nShellCommand(preset) {}

    void ParseParam(const std::string& param, bool flag, bool last);

    ShellCommand m_nShellCommand;
    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;

private:
    void ParseParamFlag(const std::string& flag);
    void ParseParamNotFlag(const std::string& param);
    void ParseLast(bool last);
};

// Parses the arguments after the program name into info.
void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info);
