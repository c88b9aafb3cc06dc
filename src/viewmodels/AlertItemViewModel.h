#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/Alert.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QString>

// One open alert in the alert list: what happened, what it concerns and
// when it was raised. It does not change once raised, but for the language
// it is told in.
class AlertItemViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the alert list, not by views")
    Q_PROPERTY(QString KindText READ KindText NOTIFY TextsChanged)
    Q_PROPERTY(QString SubjectText READ SubjectText NOTIFY TextsChanged)
    Q_PROPERTY(QString Message READ Message NOTIFY TextsChanged)
    Q_PROPERTY(QString TimeText READ TimeText CONSTANT)

public:
    AlertItemViewModel(Alert alert, QDateTime raisedAt, QObject* parent = nullptr);

    const Alert& Record() const { return m_alert; }
    QDateTime RaisedAt() const { return m_raisedAt; }

    // A short name of the kind of failure, in the operator's language.
    QString KindText() const;
    // Most characters of a headset's serial or a team's id quoted in the subject.
    static constexpr qsizetype kShownSubjectChars = 64;

    // The headset or team it concerns; empty when it concerns the console.
    QString SubjectText() const;
    // Messages may quote names from outside: shown through DisplayText.
    QString Message() const;
    QString TimeText() const;

    // The operator's language changed: the texts are made anew.
    void Retranslate();

Q_SIGNALS:
    void TextsChanged();

private:
    Alert m_alert;
    QDateTime m_raisedAt;
};
