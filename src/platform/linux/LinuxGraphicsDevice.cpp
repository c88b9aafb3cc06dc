#include "platform/GraphicsDevice.h"

#include <QDir>

bool MayHaveGraphicsDevice()
{
    // Mesa drivers open a DRM render node; the vendor's NVIDIA driver may
    // come without one but has its own device files.
    const QStringList renderNodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    const QStringList nvidia =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System);
    return !renderNodes.isEmpty() || !nvidia.isEmpty();
}
