#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The stages and areas a simulated team walks through, in order.
struct SimStage
{
    QString Name;
    QStringList Areas;
};

struct StageList
{
    QString ContentName;
    std::vector<SimStage> Stages;

    // Reads a stage export file ("ContentName", "StageList" of "StageName"
    // and "AreaList" of "AreaName"); throws std::runtime_error when unreadable.
    static StageList FromFile(const QString& path);
    // Three stages of three areas, for runs without a stage export file.
    static StageList BuiltIn(const QString& contentName);
};
