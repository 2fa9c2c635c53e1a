#pragma once
// Test seam: keeps the local files and pages that the program asks the desktop to
// open (QDesktopServices::openUrl) instead of starting a browser, for the lifetime
// of the object.
#include <QObject>
#include <QUrl>

#include <vector>

namespace sky::testing {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    std::vector<QUrl> urls;

public slots:
    void Open(const QUrl& url);

private:
    QByteArray m_browser;  // $BROWSER before the recorder
};

}  // namespace sky::testing
