#pragma once

#include "protocol/FrameDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// Connects to a real bridge server like the console does (heartbeat every
// 3 s) and writes every snapshot frame it receives to a recording file.
class SnapshotRecorder final : public QObject
{
    Q_OBJECT
public:
    SnapshotRecorder(QString host, quint16 port, const QString& path, QObject* parent = nullptr);
    // False when the file cannot be written.
    bool Start();

Q_SIGNALS:
    void Failed(const QString& reason);

private:
    void HandleReadyRead();

    QString m_host;
    quint16 m_port;
    QFile m_file;
    QTcpSocket m_socket;
    QTimer m_heartbeat;
    QTimer m_report;
    QElapsedTimer m_clock;
    FrameDecoder m_decoder;
    qint64 m_snapshots = 0;
    qint64 m_bytes = 0;
};
