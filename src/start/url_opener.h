#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

namespace zal {

// Opens a web page or a file with the desktop's own opener, and tells when nothing could open
// it. The toolkit's opener reports success as soon as the desktop's launcher has started, so
// on a desktop without a browser the user saw nothing at all; here the launcher's own answer
// decides.
class UrlOpener : public QObject {
    Q_OBJECT

public:
    explicit UrlOpener(QObject* parent);
    // Launchers still waiting for the program they started are let go; that program stays.
    ~UrlOpener() override;

    // `failed` runs later, on the GUI thread, once it is known that no program opened `url`.
    void open(const QUrl& url, std::function<void()> failed);
};

} // namespace zal
