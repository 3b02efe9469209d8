#include "app_test_support.h"

#include <QDesktopServices>

namespace app_test {

url_catcher::url_catcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

url_catcher::~url_catcher() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace app_test
