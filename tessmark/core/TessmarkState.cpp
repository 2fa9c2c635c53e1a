/*
 * Keeps GCP numbers in step with the list: each new record takes the counter's next value,
 * dropping the record being picked takes that value back, and the first record accepted into an
 * empty list becomes 1 whatever the counter held.
 */
#include "tessmark/core/TessmarkState.h"

#include <algorithm>
#include <limits>

namespace tessmark {

CGcpData& NewCurrentGcp(TessmarkState& state) {
    CGcpData g;
    // A loaded list may end with the largest id there is; the counter stops there.
    if (state.nextGcpId < std::numeric_limits<int>::max()) ++state.nextGcpId;
    g.m_id = state.nextGcpId;
    state.currentGcp = g;
    return *state.currentGcp;
}

void DropCurrentGcp(TessmarkState& state) {
    if (!state.currentGcp) return;
    state.currentGcp.reset();
    --state.nextGcpId;
}

void RestartGcpCollection(TessmarkState& state) {
    state.gcpList.clear();
    state.nextGcpId = 0;
    state.fitReady = false;
    state.gcpsUnsaved = false;
    // An empty text clears the RMS shown, and only while a dialog has set the callback.
    if (state.showRms) state.showRms({});
}

bool GcpsAtRisk(const TessmarkState& state) { return state.gcpsUnsaved && !state.gcpList.empty(); }

bool AcceptCurrentGcp(TessmarkState& state) {
    if (!state.currentGcp) return false;
    if (state.gcpList.empty()) {
        state.nextGcpId = 1;
        state.currentGcp->m_id = 1;
    }
    state.gcpList.push_back(*state.currentGcp);
    state.gcpsUnsaved = true;
    // The next record is numbered at once, so after accepting 1 the record being picked is 2.
    NewCurrentGcp(state);
    return true;
}

int NonCheckGcpCount(const TessmarkState& state) {
    return static_cast<int>(
        std::count_if(state.gcpList.begin(), state.gcpList.end(), [](const CGcpData& g) { return g.m_checkPoint != 1; }));
}

}  // namespace tessmark
