// The application's icon, drawn rather than shipped as a file.
#pragma once

#include <QIcon>

namespace kvqt {
QIcon appIcon();
}
