/*
 * Holds the panel's floor view settings, with a number field kept in step with the port, and
 * mirrors what the controller reports as running. The new-key command only emits a request, and
 * the controller makes the key.
 */
#include "viewmodels/FloorViewConfigViewModel.h"

#include "viewmodels/QrCodeImage.h"

FloorViewConfigViewModel::FloorViewConfigViewModel(QObject* parent) : ObservableObject(parent)
{
    // Edits in the field go through SetPort, so a value outside 1-65535 is dropped; each
    // PortChanged shows the current port in the field again.
    m_portField = new NumberFieldViewModel(
        NumberFieldViewModel::Kind::Port, [this](double v) { SetPort(static_cast<int>(v)); }, this);
    connect(this, &FloorViewConfigViewModel::PortChanged, this, [this] { m_portField->Show(m_port); });
    m_portField->Show(m_port);
}

void FloorViewConfigViewModel::SetPort(int value)
{
    if (value < 1 || value > 65535) {
        return;
    }
    SET_PROPERTY(m_port, value, &FloorViewConfigViewModel::PortChanged);
}

void FloorViewConfigViewModel::Load(const ContentControlSetting& setting)
{
    SetEnabled(setting.FloorViewEnabled);
    SetPort(setting.FloorViewPort);
    // A saved port out of range leaves m_port alone and emits nothing, so the field is refreshed
    // here directly.
    m_portField->Show(m_port);
}

void FloorViewConfigViewModel::Store(ContentControlSetting& setting) const
{
    setting.FloorViewEnabled = m_enabled;
    setting.FloorViewPort = m_port;
}

void FloorViewConfigViewModel::ShowRunning(int port, const QString& address, const QString& pageLink)
{
    m_isRunning = true;
    m_runningPort = port;
    m_address = address;
    m_startError.clear();
    // The QR image is made again only when the link changed, for example after a new key.
    if (pageLink != m_pageLink) {
        m_pageLink = pageLink;
        m_qrImage = QrCodeImage::PngDataUrl(pageLink);
    }
    Q_EMIT LiveChanged();
}

void FloorViewConfigViewModel::ShowStopped(const QString& startError)
{
    // Every live value is reset, so the QR code and the addresses disappear while stopped.
    m_isRunning = false;
    m_runningPort = 0;
    m_address.clear();
    m_pageLink.clear();
    m_qrImage.clear();
    m_startError = startError;
    Q_EMIT LiveChanged();
}

Command* FloorViewConfigViewModel::NewKeyCommand()
{
    // Made on first read and parented to this object.
    if (!m_newKeyCommand) {
        m_newKeyCommand = new RelayCommand([this] { Q_EMIT NewKeyRequested(); }, this);
    }
    return m_newKeyCommand;
}
