#include "UrlRecorder.h"

#include <QDesktopServices>

namespace sky::testing {

// The recorder stands for a browser, so the program takes the desktop as having one.
UrlRecorder::UrlRecorder() : m_browser(qgetenv("BROWSER")) {
    QDesktopServices::setUrlHandler("file", this, "Open");
    qputenv("BROWSER", "sky-test-url-recorder");
}

UrlRecorder::~UrlRecorder() {
    QDesktopServices::unsetUrlHandler("file");
    if (m_browser.isEmpty()) qunsetenv("BROWSER");
    else qputenv("BROWSER", m_browser);
}

void UrlRecorder::Open(const QUrl& url) { urls.push_back(url); }

}  // namespace sky::testing
