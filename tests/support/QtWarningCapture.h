#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Keeps the warnings Qt reports, from any thread, while it exists; the
// handler it replaced comes back when it goes. One at a time.
class QtWarningCapture
{
public:
    QtWarningCapture() { s_previous = qInstallMessageHandler(&QtWarningCapture::Handle); }
    ~QtWarningCapture() { qInstallMessageHandler(s_previous); }
    QtWarningCapture(const QtWarningCapture&) = delete;
    QtWarningCapture& operator=(const QtWarningCapture&) = delete;

    QStringList Warnings() const
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            QMutexLocker lock(&s_mutex);
            s_warnings.append(message);
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_warnings;
};
