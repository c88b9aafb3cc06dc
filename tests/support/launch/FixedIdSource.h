/*
 * Keeps three independent counters, each incremented before it is formatted, so calls of one kind
 * never advance the others.
 */
#pragma once

#include "services/IIdSource.h"

// Predictable identifiers: "u1", "u2", ... ; 1001, 1002, ... ; 501, 502, ...
class FixedIdSource final : public IIdSource
{
public:
    QString NextStringId() override { return QStringLiteral("u%1").arg(++m_string); }
    std::int64_t NextId() override { return 1000 + ++m_id; }
    std::int64_t NextIntId() override { return 500 + ++m_int; }

private:
    int m_string = 0;
    int m_id = 0;
    int m_int = 0;
};
