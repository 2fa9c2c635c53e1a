/*
 * Holds the installed progress factory, and a nesting count shared by all WaitCursor objects.
 * makeProgress gives a NullProgress when no factory is set.
 */
#include "Progress.h"

namespace platform {

namespace {
ProgressFactory& factoryStore() {
    static ProgressFactory factory;
    return factory;
}
std::function<void()> g_begin, g_end;
int g_depth = 0;
}  // namespace

void setProgressFactory(ProgressFactory factory) { factoryStore() = std::move(factory); }

std::unique_ptr<IProgress> makeProgress() {
    if (factoryStore()) return factoryStore()();
    return std::make_unique<NullProgress>();
}

WaitCursor::WaitCursor() {
    // Only the outermost of nested WaitCursors calls the begin hook, and only its destruction
    // calls the end hook.
    if (g_depth++ == 0 && g_begin) g_begin();
}

WaitCursor::~WaitCursor() {
    if (--g_depth == 0 && g_end) g_end();
}

void WaitCursor::setHooks(std::function<void()> begin, std::function<void()> end) {
    g_begin = std::move(begin);
    g_end = std::move(end);
}

int WaitCursor::depth() { return g_depth; }

}  // namespace platform
