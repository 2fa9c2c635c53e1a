#include "CommandLine.h"

#include "SkyloomGlobals.h"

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
        bool flag = param.size() > 1 && param[0] == '-';
        if (flag) param.erase(0, param.rfind("--", 0) == 0 ? 2 : 1);
        info.ParseParam(param, flag, i + 1 == args.size());
    }
}
