#include "UrlRecorder.h"

#include <QDesktopServices>

namespace sky::testing {

UrlRecorder::UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler("file"); }

void UrlRecorder::Open(const QUrl& url) { urls.push_back(url); }

}  // namespace sky::testing
