#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

// Writes metrics in Prometheus's text exposition format (version 0.0.4):
// one HELP and TYPE line per family, then its samples. Label values are
// escaped as the format requires (backslash, double quote, line feed), so
// a headset that reports a serial with any of them cannot add a line.
class PrometheusText
{
public:
    static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

    enum class Type
    {
        Gauge,
        Counter,
    };

    // Starts a family; its samples follow.
    void Family(std::string_view name, Type type, std::string_view help);
    void Sample(std::string_view name, double value);
    void Sample(std::string_view name, std::string_view label, const QString& labelValue, double value);

    const QByteArray& Text() const { return m_text; }

    static QByteArray EscapeLabelValue(const QString& value);

private:
    void Value(double value);
    QByteArray m_text;
};
