/*
 * Connects to a content server and sends one queued line, the launch parameters, as soon as the
 * connection is up; Leave sends "leave" on a live connection before closing it, or aborts one that
 * is not yet connected. Socket errors become Failed, except the server closing the connection.
 */
#include "SimulatedContent.h"

SimulatedContent::SimulatedContent(QString host, quint16 port, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port)
{
    connect(&m_socket, &QTcpSocket::connected, this,
            [this] { m_socket.write(std::exchange(m_pending, {})); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket.error() != QAbstractSocket::RemoteHostClosedError) {
            Q_EMIT Failed(m_socket.errorString());
        }
    });
}

void SimulatedContent::Join(const QString& launchParameters)
{
    // A start while the content runs is a restart: leave, then join anew.
    Leave();
    // Kept until the connected handler writes it, since the socket cannot take the line before it
    // has connected.
    m_pending = launchParameters.toUtf8() + '\n';
    m_socket.connectToHost(m_host, m_port);
}

void SimulatedContent::Leave()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.write("leave\n");
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
    m_pending.clear();
}
