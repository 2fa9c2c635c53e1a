#pragma once
// A document bound to a format handler, with scripted message boxes and dialogs and a
// recorded progress window, for the tests of the product readers and loaders.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/doc/tests/FixedWindow.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <memory>
#include <string>

namespace products::testing {

using sky::testing::FixedWindow;

struct Harness {
    sky::testing::ScriptedUi ui;
    sky::testing::ProgressRecorder progress;  // before the format handler, which makes its window
    sky::testing::TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    FixedWindow window{600};
    CFileFormats formats;

    Harness() {
        doc->m_pDisplayWnd = &window;
        formats.m_pDoc = doc.get();
    }
    // What opening a file records in the document.
    void Open(const std::string& path) {
        doc->m_strImagePath = path;
        doc->m_state.strPath = path;
        auto dot = path.find_last_of('.');
        std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        doc->m_strExtension = ext;
    }
    std::string Folder() const { return dir.path().string(); }
};

// Limits the size of files this process writes, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace products::testing
