/*
 * Forwards each IIdSource call to an IDGenerate held by reference, which must outlive this object;
 * NextId advances the same Snowflake that NextStringId draws from.
 */
#pragma once

#include "services/IDGenerate.h"
#include "services/IIdSource.h"

// The launch flows' identifiers from the process-wide generator.
class IdGenerateSource final : public IIdSource
{
public:
    explicit IdGenerateSource(IDGenerate& ids) : m_ids(ids) {}

    QString NextStringId() override { return m_ids.NextStringId(); }
    std::int64_t NextId() override { return m_ids.Generator().NextId(); }
    std::int64_t NextIntId() override { return m_ids.NextIntId(); }

private:
    IDGenerate& m_ids;
};
