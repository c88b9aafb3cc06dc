#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// The content a simulated headset runs: it joins the content's server (a
// bridge-sim started with --content-port) with the launch parameters the
// console handed over, so that the simulated bridge reports the launched
// team and player ids. Closing the content leaves the game; a headset that
// ends without closing it drops out, as a real one does.
//
// Join protocol, one line each, LF-terminated: the launch parameters as the
// console sent them (one JSON object); later "leave" when the content closes.
class SimulatedContent final : public QObject
{
    Q_OBJECT
public:
    SimulatedContent(QString host, quint16 port, QObject* parent = nullptr);

    void Join(const QString& launchParameters);
    void Leave();

Q_SIGNALS:
    void Failed(const QString& reason);

private:
    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    QByteArray m_pending;
};
