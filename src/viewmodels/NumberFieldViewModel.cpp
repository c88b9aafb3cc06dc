/*
 * Checks, parses and formats the text of one number box. Edit keeps the typed text, asks Refusal
 * whether it can be stored, and hands a storable value to the take callback. Show writes a value
 * from the form into the box and marks it with its refusal, unless that value is the echo of an
 * edit in progress. Tidy rewrites a storable text in its formatted form, and Retranslate works out
 * the refusal of the current text again.
 */
#include "viewmodels/NumberFieldViewModel.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

} // namespace

NumberFieldViewModel::NumberFieldViewModel(Kind kind, std::function<void(double)> take, QObject* parent)
    : ObservableObject(parent), m_kind(kind), m_take(std::move(take))
{
}

std::optional<int> NumberFieldViewModel::ParsePort(const QString& text)
{
    const QString trimmed = text.trimmed();
    // At most five characters, so leading zeros such as "00080" still parse, and toInt never sees
    // a digit run that overflows an int.
    if (trimmed.isEmpty() || trimmed.size() > 5) {
        return std::nullopt;
    }
    // Only ASCII digits pass, so a sign, which toInt would accept, is refused here.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    const int port = trimmed.toInt();
    if (port < kMinPort || port > kMaxPort) {
        return std::nullopt;
    }
    return port;
}

std::optional<float> NumberFieldViewModel::ParseFloat(const QString& text)
{
    bool ok = false;
    // C notation, whatever the system's locale: the boxes take "1.5", never "1,5".
    const double value = text.trimmed().toDouble(&ok);
    // Beyond the float's largest value a double would become infinity as a
    // float, and setting.json cannot hold infinity.
    if (!ok || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    // The value is finite and within float range, so the cast may round but cannot overflow.
    return static_cast<float>(value);
}

QString NumberFieldViewModel::FormatFloat(float value)
{
    // Infinity and NaN skip to_chars and show as Qt's number text for them.
    if (!std::isfinite(value)) {
        return QString::number(static_cast<double>(value));
    }
    // Fixed notation: the boxes take no exponent, so what they show can be
    // typed back. 39 digits before the point and 45 after cover every float.
    std::array<char, 128> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc()) {
        return QString::number(static_cast<double>(value));
    }
    QString text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
    // -0 reads as 0 to an operator.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString NumberFieldViewModel::Format(double value) const
{
    // A port shows as a whole number. A float value is narrowed to float first, so a double 0.1
    // shows as "0.1", the shortest text for that float.
    return m_kind == Kind::Port ? QString::number(static_cast<qint64>(value))
                                : FormatFloat(static_cast<float>(value));
}

std::optional<QString> NumberFieldViewModel::Refusal(const QString& text, double* value) const
{
    // A port has one message for any refusal; for a float the message depends on the reason.
    if (m_kind == Kind::Port) {
        if (const std::optional<int> port = ParsePort(text)) {
            *value = *port;
            return std::nullopt;
        }
        return tr("端口须在 1 至 65535 之间");
    }
    if (const std::optional<float> number = ParseFloat(text)) {
        *value = *number;
        return std::nullopt;
    }
    // A text that parses as a double but failed ParseFloat is beyond float range or infinite, such
    // as "1e40" or "inf", so it is too large; NaN and non-numbers fall through to the last
    // message.
    bool isNumber = false;
    const double unbounded = text.trimmed().toDouble(&isNumber);
    if (isNumber && !std::isnan(unbounded)) {
        return tr("数值过大");
    }
    return tr("请输入数字");
}

void NumberFieldViewModel::Retranslate()
{
    // An empty error means the text was storable, and that does not depend on the language.
    if (m_error.isEmpty()) {
        return;
    }
    double value = 0;
    // The parsed value is not used; only the message is said again.
    SetError(Refusal(m_text, &value).value_or(QString()));
}

void NumberFieldViewModel::Edit(const QString& text)
{
    SetText(text);
    double value = 0;
    const std::optional<QString> refusal = Refusal(text, &value);
    SetError(refusal.value_or(QString()));
    // m_editing is set only while the callback runs, so a Show the form sends back from inside it
    // leaves the typed text untouched.
    if (!refusal && m_take) {
        m_editing = true;
        m_take(value);
        m_editing = false;
    }
}

void NumberFieldViewModel::Tidy()
{
    double value = 0;
    // Only a storable text is rewritten; a refused one keeps its text and its error.
    if (!Refusal(m_text, &value)) {
        SetText(Format(value));
    }
}

void NumberFieldViewModel::Show(double value)
{
    if (m_editing) {
        return;
    }
    const QString text = Format(value);
    SetText(text);
    double parsed = 0;
    // A value from the file that this kind cannot store, such as 70000 for a port, shows together
    // with its refusal.
    SetError(Refusal(text, &parsed).value_or(QString()));
}
