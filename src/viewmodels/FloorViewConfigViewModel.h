#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentControlSetting.h"
#include "viewmodels/Command.h"
#include "viewmodels/NumberFieldViewModel.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>

// The floor view's section of the configuration panel: whether the console
// serves the floor view and on which port (edited with the panel's other
// settings and saved with them), and, while it runs, the page's address
// with the venue's key as text and as a QR code for a tablet's camera, and
// "生成新密钥", which ends every open page.
class FloorViewConfigViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(int Port READ Port WRITE SetPort NOTIFY PortChanged)
    Q_PROPERTY(NumberFieldViewModel* PortField READ PortField CONSTANT)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY LiveChanged)
    Q_PROPERTY(QString Address READ Address NOTIFY LiveChanged)
    Q_PROPERTY(QString PageLink READ PageLink NOTIFY LiveChanged)
    Q_PROPERTY(QString QrImage READ QrImage NOTIFY LiveChanged)
    Q_PROPERTY(QString StartError READ StartError NOTIFY LiveChanged)
    Q_PROPERTY(int RunningPort READ RunningPort NOTIFY LiveChanged)
    Q_PROPERTY(Command* NewKeyCommand READ NewKeyCommand CONSTANT)

public:
    // Made by the configuration panel, which owns it.
    explicit FloorViewConfigViewModel(QObject* parent);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { SET_PROPERTY(m_enabled, value, &FloorViewConfigViewModel::EnabledChanged); }
    int Port() const { return m_port; }
    // Ignores a value outside 1-65535.
    void SetPort(int value);
    NumberFieldViewModel* PortField() const { return m_portField; }

    bool IsRunning() const { return m_isRunning; }
    // "http://<this PC's address>:<port>/", for the operator to read out.
    QString Address() const { return m_address; }
    // The address with the key: what the QR code holds.
    QString PageLink() const { return m_pageLink; }
    // The QR code of PageLink as a PNG data URL; empty while not running.
    QString QrImage() const { return m_qrImage; }
    // Why the floor view does not run although enabled (the system's words).
    QString StartError() const { return m_startError; }
    int RunningPort() const { return m_runningPort; }

    // The panel's copy of the settings, loaded once and written back on save.
    void Load(const ContentControlSetting& setting);
    void Store(ContentControlSetting& setting) const;
    bool IsStorable() const { return m_portField->IsValid(); }
    // The panel saved: the floor view follows the saved settings.
    void Saved() { Q_EMIT ApplyRequested(); }
    void Retranslate() { m_portField->Retranslate(); }

    // What runs now, as the floor view's controller says.
    void ShowRunning(int port, const QString& address, const QString& pageLink);
    void ShowStopped(const QString& startError);

    Command* NewKeyCommand();

Q_SIGNALS:
    void EnabledChanged();
    void PortChanged();
    void LiveChanged();
    void ApplyRequested();
    void NewKeyRequested();

private:
    bool m_enabled = false;
    int m_port = 8088;
    NumberFieldViewModel* m_portField = nullptr;
    bool m_isRunning = false;
    int m_runningPort = 0;
    QString m_address;
    QString m_pageLink;
    QString m_qrImage;
    QString m_startError;
    QPointer<Command> m_newKeyCommand;
};
