#include "services/ReplayDayFile.h"

#include "platform/FileSync.h"
#include "protocol/ReplayFileReader.h"
#include "protocol/ReplayFormat.h"

#include <QDir>

namespace {

constexpr char kPrefix[] = "replay_";
constexpr char kDayFormat[] = "yyyy-MM-dd";

} // namespace

ReplayDayFile::ReplayDayFile(QString folder) : m_folder(std::move(folder)) {}

QString ReplayDayFile::FileName(QDate day)
{
    return QLatin1String(kPrefix) + day.toString(QLatin1String(kDayFormat)) + QLatin1Char('.') +
           QLatin1String(ReplayFormat::kExtension);
}

QDate ReplayDayFile::DayOf(const QString& fileName)
{
    const QString suffix = QLatin1Char('.') + QLatin1String(ReplayFormat::kExtension);
    if (!fileName.startsWith(QLatin1String(kPrefix)) || !fileName.endsWith(suffix)) {
        return {};
    }
    const QString day =
        fileName.mid(sizeof kPrefix - 1, fileName.size() - (sizeof kPrefix - 1) - suffix.size());
    const QDate date = QDate::fromString(day, QLatin1String(kDayFormat));
    return date.isValid() && FileName(date) == fileName ? date : QDate();
}

ReplayDayFile::Opened ReplayDayFile::Open(QDate day, std::int64_t createdMs)
{
    Close();
    Opened opened;
    if (!QDir().mkpath(m_folder)) {
        opened.Error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return opened;
    }
    m_file.setFileName(QDir(m_folder).filePath(FileName(day)));
    // Unbuffered: a chunk the disk refused must not linger in a buffer and
    // reach the file behind the cut.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        opened.Error = m_file.errorString();
        return opened;
    }
    if (m_file.size() == 0) {
        const QByteArray header = ReplayFormat::EncodeHeader(createdMs);
        // A new day's file is on the disk, entry and all, before its first chunk.
        if (m_file.write(header) != header.size() || !m_file.flush() || !FileSync::SyncData(m_file) ||
            !FileSync::SyncFolder(m_folder)) {
            opened.Error = m_file.errorString();
            m_file.resize(0);
            m_file.close();
            return opened;
        }
    } else {
        ReplayFileReader reader(m_file);
        if (!reader.ReadHeader()) {
            opened.Error = reader.Error();
            m_file.close();
            return opened;
        }
        QList<ReplayEvent> events;
        ReplayFileReader::Step step = ReplayFileReader::Step::Chunk;
        while ((step = reader.Next(events)) == ReplayFileReader::Step::Chunk) {
            for (const ReplayEvent& event : std::as_const(events)) {
                opened.LastSession = std::max(opened.LastSession, event.Session);
            }
        }
        if (step == ReplayFileReader::Step::Damaged) {
            opened.CutBytes = reader.SkippedBytes();
            if (!m_file.resize(reader.GoodEnd())) {
                opened.Error = m_file.errorString();
                m_file.close();
                return opened;
            }
        }
    }
    if (!m_file.seek(m_file.size())) {
        opened.Error = m_file.errorString();
        m_file.close();
        return opened;
    }
    m_day = day;
    opened.Ok = true;
    return opened;
}

bool ReplayDayFile::Append(const QByteArray& chunk)
{
    if (!m_file.isOpen()) {
        return false;
    }
    const qint64 before = m_file.size();
    // The chunk is on the disk before the next second's is made: a power cut
    // loses at most the second being recorded.
    if (m_file.write(chunk) == chunk.size() && m_file.flush() && m_file.size() == before + chunk.size() &&
        FileSync::SyncData(m_file)) {
        return true;
    }
    // Whatever part reached the disk goes again; the next chunk follows a good one.
    m_file.unsetError();
    m_file.resize(before);
    m_file.seek(before);
    return false;
}

void ReplayDayFile::Close()
{
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
    m_day = QDate();
}
