#include "CommandLine.h"

#include "SkyloomGlobals.h"

namespace {

// The switches, as the framework names them; "p", "pt" and "dde" only in the letter
// case given, the others in any case.
struct Switch {
    const char* name;
    bool anyCase;
};
constexpr Switch kSwitches[] = {{"pt", false},         {"p", false},          {"unregister", true}, {"unregserver", true},
                                {"dde", false},        {"embedding", true},   {"automation", true}};

bool IsSwitch(const std::string& name) {
    const std::string lower = sky::app::ToLower(name);
    for (const Switch& s : kSwitches)
        if ((s.anyCase ? lower : name) == s.name) return true;
    return false;
}

// "-name" and "--name" are switches; "/name" too, as on Windows, but only for a
// switch's own name, since "/" starts every absolute path here.
bool TakeSwitch(std::string& param) {
    if (param.size() > 1 && param[0] == '-') {
        param.erase(0, param.rfind("--", 0) == 0 ? 2 : 1);
        return true;
    }
    if (param.size() > 1 && param[0] == '/' && IsSwitch(param.substr(1))) {
        param.erase(0, 1);
        return true;
    }
    return false;
}

}  // namespace

void CCommandLineInfo::ParseParam(const std::string& param, bool flag, bool last) {
    if (flag) ParseParamFlag(param);
    else ParseParamNotFlag(param);
    ParseLast(last);
}

void CCommandLineInfo::ParseParamFlag(const std::string& flag) {
    const std::string lower = sky::app::ToLower(flag);
    // "p" and "pt" are matched in the letter case given; the others in any case.
    if (flag == "pt") {
        m_nShellCommand = FilePrintTo;
    } else if (flag == "p") {
        m_nShellCommand = FilePrint;
    } else if (lower == "unregister" || lower == "unregserver") {
        m_nShellCommand = AppUnregister;
    } else if (flag == "dde") {
        m_nShellCommand = FileDDE;
    } else if (lower == "embedding") {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (lower == "automation") {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const std::string& param) {
    if (m_strFileName.empty()) m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty()) m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.empty()) m_strPortName = param;
}

void CCommandLineInfo::ParseLast(bool last) {
    if (!last) return;
    if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string param = args[i];
        const bool flag = TakeSwitch(param);
        info.ParseParam(param, flag, i + 1 == args.size());
    }
}
