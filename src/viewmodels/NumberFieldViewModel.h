#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/ObservableObject.h"

#include <QString>
#include <functional>
#include <optional>

// One number box of a form: the text the operator typed, and why it cannot
// be stored when it cannot. A storable text (a port from 1 to 65535, or a
// finite number a 32-bit float holds) goes on to the form's value at once;
// any other stays in the box, marked with the reason, and never reaches the
// value, so it is never saved as some other number.
class NumberFieldViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the form it belongs to")
    Q_PROPERTY(QString Text READ Text NOTIFY TextChanged)
    Q_PROPERTY(QString Error READ Error NOTIFY ErrorChanged)

public:
    enum class Kind
    {
        Port,
        Float,
    };

    // take receives every storable number the operator types.
    NumberFieldViewModel(Kind kind, std::function<void(double)> take, QObject* parent = nullptr);

    QString Text() const { return m_text; }
    // Why the text cannot be stored, for the operator; empty when it can.
    // The operator's language changed: a refusal is said anew.
    void Retranslate();
    QString Error() const { return m_error; }
    bool IsValid() const { return m_error.isEmpty(); }

    // The operator typed text.
    Q_INVOKABLE void Edit(const QString& text);
    // Leaving the box: a storable text shows as its stored value reads back
    // ("07" as "7", "1.50" as "1.5"); a refused one stays as typed.
    Q_INVOKABLE void Tidy();
    // The form's value changed from elsewhere (loaded from the file): the box
    // shows it, marked when the file held a value that cannot be saved.
    void Show(double value);

    // The value of a port text, or none outside 1-65535 or for anything but digits.
    static std::optional<int> ParsePort(const QString& text);
    // The 32-bit float a text reads as, or none when it is no number or no
    // finite float ("1e40", "inf", "nan").
    static std::optional<float> ParseFloat(const QString& text);
    // The shortest plain decimal text that reads back as the same float.
    static QString FormatFloat(float value);

Q_SIGNALS:
    void TextChanged();
    void ErrorChanged();

private:
    QString Format(double value) const;
    // The reason a text cannot be stored, or none.
    std::optional<QString> Refusal(const QString& text, double* value) const;
    void SetText(const QString& text) { SET_PROPERTY(m_text, text, &NumberFieldViewModel::TextChanged); }
    void SetError(const QString& error) { SET_PROPERTY(m_error, error, &NumberFieldViewModel::ErrorChanged); }

    Kind m_kind;
    std::function<void(double)> m_take;
    QString m_text = QStringLiteral("");
    QString m_error = QStringLiteral("");
    // While the operator's text goes on to the form, the form's echo must not
    // rewrite the text under the caret.
    bool m_editing = false;
};
