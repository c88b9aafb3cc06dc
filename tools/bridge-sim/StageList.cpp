/*
 * Builds the stage list that SimulatedVenue steps through, either from a stage export JSON file or
 * as a fixed built-in set. Each stage ends up with at least one area, so each stage counts as at
 * least one step.
 */
#include "StageList.h"

#include <QFile>

#include <nlohmann/json.hpp>
#include <stdexcept>

StageList StageList::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    QByteArray text = file.readAll();
    // A leading UTF-8 byte order mark is removed before parsing.
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    }
    // Malformed JSON makes the parser throw its own exception, not the runtime_error above.
    const auto json = nlohmann::json::parse(text.constBegin(), text.constEnd());
    StageList list;
    // Missing keys fall back to empty names and empty lists.
    list.ContentName = QString::fromStdString(json.value("ContentName", std::string()));
    for (const auto& stage : json.value("StageList", nlohmann::json::array())) {
        SimStage s;
        s.Name = QString::fromStdString(stage.value("StageName", std::string()));
        for (const auto& area : stage.value("AreaList", nlohmann::json::array())) {
            s.Areas.append(QString::fromStdString(area.value("AreaName", std::string())));
        }
        // A stage without areas gets one unnamed area, so it still takes one step.
        if (s.Areas.isEmpty()) {
            s.Areas.append(QString());
        }
        list.Stages.push_back(s);
    }
    // An empty list is refused, so every loaded list has a first stage.
    if (list.Stages.empty()) {
        throw std::runtime_error(path.toStdString() + " lists no stages");
    }
    return list;
}

StageList StageList::BuiltIn(const QString& contentName)
{
    StageList list;
    list.ContentName = contentName;
    // Nine steps in all: Stage1 to Stage3, each with Area1 to Area3.
    for (int s = 1; s <= 3; ++s) {
        SimStage stage;
        stage.Name = QStringLiteral("Stage") + QString::number(s);
        for (int a = 1; a <= 3; ++a) {
            stage.Areas.append(QStringLiteral("Area") + QString::number(a));
        }
        list.Stages.push_back(stage);
    }
    return list;
}
