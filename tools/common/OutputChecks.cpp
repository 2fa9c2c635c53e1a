#include "OutputChecks.h"

#include "raster/core/SafeReplace.h"

#include <algorithm>

namespace tools {

void COutputConsent::Agree(const std::string& path) {
    if (!path.empty()) m_agreed.push_back(path);
}

bool COutputConsent::MayWrite(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) const {
    // Every refusal before any question: nothing is asked about a run that cannot go.
    for (const std::string& output : outputs)
        if (raster::RefuseOutputOverInput(output, inputs)) return false;
    for (const std::string& output : outputs) {
        const bool agreed = std::find(m_agreed.begin(), m_agreed.end(), output) != m_agreed.end();
        if (!agreed && !raster::MayReplace(output)) return false;
    }
    return true;
}

}  // namespace tools
