/*
 * Writes and reads comma-separated rows over UTF-8 bytes. Cell makes a cell from outside text:
 * DisplayText escapes, plus an apostrophe guard against formulas. AppendRow quotes and joins
 * cells, and CellText removes the guard. RecordReader is a cursor: Next calls ReadRecord, which
 * hands each field to ReadQuoted or ReadUnquoted, and on failure SkipDamagedLine resumes on the
 * line after the record's first line. Fields, LineText and Problem describe only the last Next
 * call, and LineText points into the text, so that text must outlive its use.
 */
#include "protocol/CsvText.h"

#include "protocol/DisplayText.h"

namespace CsvText {

namespace {

// Only these four bytes force quotes, so an empty field is written bare, as nothing between its
// commas.
bool NeedsQuotes(QByteArrayView field)
{
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

// A spreadsheet takes a cell that starts with one of these for a formula
// (tab and CR never start a cell: they are escaped).
bool StartsLikeAFormula(QByteArrayView cell)
{
    return !cell.isEmpty() && QByteArrayView("=+-@\t\r").contains(cell.front());
}

// Whether CellText takes an apostrophe off this cell.
bool HasTextMark(QByteArrayView cell)
{
    // A cell counts as marked only when a formula start follows the apostrophe: "'=1" is marked,
    // while "'" alone and "'abc" are not and read back unchanged.
    return cell.size() > 1 && cell.front() == '\'' && StartsLikeAFormula(cell.sliced(1));
}

} // namespace

QByteArray Cell(const QString& text)
{
    const QByteArray escaped = DisplayText(text).toUtf8();
    // For example, "=SUM(A1)" is written "'=SUM(A1)" and "-5" is written "'-5"; CellText turns
    // both back into the original text.
    return StartsLikeAFormula(escaped) || HasTextMark(escaped) ? QByteArrayLiteral("'") + escaped : escaped;
}

QString CellText(QByteArrayView cell)
{
    return QString::fromUtf8(HasTextMark(cell) ? cell.sliced(1) : cell);
}

void AppendRow(QByteArray& out, const QList<QByteArray>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const QByteArray& field = fields[i];
        if (!NeedsQuotes(field)) {
            out += field;
            continue;
        }
        // Inside quotes each quote is doubled, so a"b is written "a""b".
        out += '"';
        for (const char c : field) {
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

RecordReader::RecordReader(QByteArrayView text, Limits limits) : m_text(text), m_limits(limits) {}

RecordReader::Outcome RecordReader::Next()
{
    // Once the position reaches the end, a text that ends in a line end yields no extra empty
    // record, and an empty text yields End at once.
    if (m_position >= m_text.size()) {
        return Outcome::End;
    }
    if (ReadRecord()) {
        // LineText covers only the record's first physical line: it ends at the first line end
        // noted, or at m_position, which is then the end of the text.
        SetLineText(m_firstLineEnd >= 0 ? m_firstLineEnd : m_position);
        return Outcome::Record;
    }
    SkipDamagedLine();
    return Outcome::Damaged;
}

bool RecordReader::ReadRecord()
{
    m_fields.clear();
    m_problem.clear();
    m_lineText = {};
    // The record's start and line are kept so that SkipDamagedLine can rewind to them if a later
    // field fails.
    m_recordStart = m_position;
    m_recordLine = m_line;
    m_firstLineEnd = -1;
    const qsizetype size = m_text.size();
    while (true) {
        // This is checked before each field is begun, so a record of exactly MaxFields fields
        // passes, while a comma after its last field fails it.
        if (m_fields.size() >= m_limits.MaxFields) {
            return Fail("too many fields");
        }
        QByteArray& field = m_fields.emplace_back();
        // A quote opens a quoted field only as the field's first byte; anywhere else ReadUnquoted
        // rejects it.
        const bool quoted = m_position < size && m_text[m_position] == '"';
        if (!(quoted ? ReadQuoted(field) : ReadUnquoted(field))) {
            return false;
        }
        // Text that ends without a line end still closes the record.
        if (m_position >= size) {
            return true;
        }
        const char c = m_text[m_position];
        if (c == ',') {
            ++m_position;
            continue;
        }
        // For CR LF the position first steps onto the LF, so m_firstLineEnd always marks the LF;
        // SetLineText then drops the CR.
        if (c == '\n' || (c == '\r' && m_position + 1 < size && m_text[m_position + 1] == '\n')) {
            m_position += c == '\r' ? 1 : 0;
            if (m_firstLineEnd < 0) {
                m_firstLineEnd = m_position;
            }
            ++m_position;
            ++m_line;
            return true;
        }
        if (c == '\r') {
            return Fail("carriage return without line feed");
        }
        // Only a quoted field can stop here, because ReadUnquoted stops only at a comma, CR, LF or
        // the end.
        return Fail("text after a closing quote");
    }
}

bool RecordReader::ReadUnquoted(QByteArray& field)
{
    const qsizetype start = m_position;
    const qsizetype size = m_text.size();
    while (m_position < size) {
        const char c = m_text[m_position];
        if (c == ',' || c == '\r' || c == '\n') {
            break;
        }
        if (c == '"') {
            return Fail("quote inside an unquoted field");
        }
        ++m_position;
    }
    // The length is checked only after the scan, so an oversized unquoted field is read to its end
    // before it fails.
    if (m_position - start > m_limits.MaxFieldBytes) {
        return Fail("field too long");
    }
    field = m_text.sliced(start, m_position - start).toByteArray();
    return true;
}

bool RecordReader::ReadQuoted(QByteArray& field)
{
    ++m_position; // the opening quote
    const qsizetype size = m_text.size();
    while (true) {
        if (m_position >= size) {
            return Fail("quote not closed");
        }
        const char c = m_text[m_position];
        if (c == '"') {
            // A doubled quote stands for one quote character; a single quote closes the field.
            if (m_position + 1 < size && m_text[m_position + 1] == '"') {
                field += '"';
                m_position += 2;
            } else {
                ++m_position;
                return true;
            }
        } else {
            // A quoted LF counts as a physical line. With MaxRecordLines 16, the 16th LF inside
            // the record fails it, so one record spans at most 16 lines.
            if (c == '\n') {
                if (m_firstLineEnd < 0) {
                    m_firstLineEnd = m_position;
                }
                ++m_line;
                if (m_line - m_recordLine >= m_limits.MaxRecordLines) {
                    return Fail("quoted field spans too many lines");
                }
            }
            field += c;
            ++m_position;
        }
        // The size is checked after every byte, so a runaway quoted field uses at most
        // MaxFieldBytes + 1 bytes before it fails.
        if (field.size() > m_limits.MaxFieldBytes) {
            return Fail("field too long");
        }
    }
}

bool RecordReader::Fail(const char* problem)
{
    m_problem = QString::fromLatin1(problem);
    return false;
}

void RecordReader::SkipDamagedLine()
{
    // No line end lies between the record's start and the failure unless
    // one was noted; the rest of the first line is searched from there.
    qsizetype end = m_firstLineEnd;
    if (end < 0) {
        end = m_text.indexOf('\n', m_position);
        if (end < 0) {
            end = m_text.size();
        }
    }
    SetLineText(end);
    m_fields.clear();
    // Steps past the LF; at the end of the text the position stays there, and the next call
    // returns End.
    m_position = end < m_text.size() ? end + 1 : end;
    m_line = m_recordLine + 1;
}

void RecordReader::SetLineText(qsizetype lineEnd)
{
    // Leaves out the CR of a CR LF, so LineText never ends in a line-end byte.
    if (lineEnd > m_recordStart && m_text[lineEnd - 1] == '\r') {
        --lineEnd;
    }
    m_lineText = m_text.sliced(m_recordStart, lineEnd - m_recordStart);
}

} // namespace CsvText
