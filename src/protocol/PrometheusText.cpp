/*
 * Builds Prometheus text output by appending to one byte buffer. Family writes a metric's HELP and
 * TYPE lines, and each Sample call then adds one line holding the name, at most one label and the
 * value. Nothing reorders the buffer, so callers must write a family's header and then its samples
 * before they start the next family.
 */
#include "protocol/PrometheusText.h"

#include <QLocale>

#include <cmath>

void PrometheusText::Family(std::string_view name, Type type, std::string_view help)
{
    m_text.append("# HELP ").append(name.data(), static_cast<qsizetype>(name.size())).append(' ');
    m_text.append(help.data(), static_cast<qsizetype>(help.size())).append('\n');
    m_text.append("# TYPE ").append(name.data(), static_cast<qsizetype>(name.size()));
    m_text.append(type == Type::Gauge ? " gauge\n" : " counter\n");
}

void PrometheusText::Sample(std::string_view name, double value)
{
    m_text.append(name.data(), static_cast<qsizetype>(name.size())).append(' ');
    Value(value);
}

void PrometheusText::Sample(std::string_view name, std::string_view label, const QString& labelValue,
                            double value)
{
    m_text.append(name.data(), static_cast<qsizetype>(name.size())).append('{');
    m_text.append(label.data(), static_cast<qsizetype>(label.size())).append("=\"");
    // The label value is converted to UTF-8 and escaped, so a backslash, quote or line feed inside
    // it cannot close the quoted value or end the line early.
    m_text.append(EscapeLabelValue(labelValue)).append("\"} ");
    Value(value);
}

QByteArray PrometheusText::EscapeLabelValue(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    // Scanning UTF-8 byte by byte is sound because every byte of a multibyte character is 0x80 or
    // above, so it can never equal one of the three escaped characters.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            escaped.append("\\\\");
            break;
        case '"':
            escaped.append("\\\"");
            break;
        case '\n':
            escaped.append("\\n");
            break;
        default:
            escaped.append(c);
        }
    }
    return escaped;
}

void PrometheusText::Value(double value)
{
    // NaN and the infinities get the format's own tokens, because the number formatter would spell
    // them differently.
    if (std::isnan(value)) {
        m_text.append("NaN\n");
    } else if (std::isinf(value)) {
        m_text.append(value > 0 ? "+Inf\n" : "-Inf\n");
    } else {
        // FloatingPointShortest writes the fewest digits that read back as the same double, so 0.1
        // is written as "0.1" and not as a seventeen-digit form.
        m_text.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest)).append('\n');
    }
}
