#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// Comma-separated text as RFC 4180 has it, over UTF-8 bytes: fields with a
// comma, a double quote, CR or LF are quoted, quotes inside doubled; rows end
// with CR LF. The reader also takes rows ended by a bare LF.
namespace CsvText {

// Appends fields as one row, ended by CR LF.
void AppendRow(QByteArray& out, const QList<QByteArray>& fields);

// The one way outside text (a team, player or content name, a stage)
// becomes a cell of a file: as UTF-8, with the characters that would break a
// line or reverse what follows written escaped exactly as on screen
// (DisplayText: ESC as "\x1B", a right-to-left override as "\u202E", CR LF
// as "\r\n"), so that no spreadsheet or terminal that shows the file is
// misled by it. A text a spreadsheet would take for a formula (it starts
// with =, +, - or @) is written after an apostrophe, which spreadsheets
// show as text; so is one that starts like such a marked cell, so that it
// reads back as written.
QByteArray Cell(const QString& text);
// The text of a cell Cell wrote: the apostrophe taken off again; the
// escapes stay (DisplayText shows them unchanged).
QString CellText(QByteArrayView cell);

// Cuts text into records one at a time. A record that breaks the format or
// a limit is skipped as a whole physical line: reading goes on at the line
// after the one the record started on, so an unclosed quote costs at most
// MaxRecordLines lines of rereading, never the rest of the text. Time is
// linear in the text (each byte is read at most MaxRecordLines + 1 times);
// memory is one record's fields.
class RecordReader final
{
public:
    struct Limits
    {
        int MaxFields = 64;
        // Physical lines one record may span (quoted line breaks).
        int MaxRecordLines = 16;
        qsizetype MaxFieldBytes = 8192;
    };

    enum class Outcome
    {
        // Fields() holds the record; an empty line is one empty field.
        Record,
        // A damaged line was skipped; Problem() and LineText() tell which.
        Damaged,
        End
    };

    explicit RecordReader(QByteArrayView text) : RecordReader(text, Limits{}) {}
    RecordReader(QByteArrayView text, Limits limits);

    Outcome Next();

    const QList<QByteArray>& Fields() const { return m_fields; }
    // The 1-based number of the physical line the last record or damaged
    // line started on.
    int LineNumber() const { return m_recordLine; }
    // The physical line the last record or damaged line started on, without
    // its line end; a view into the text.
    QByteArrayView LineText() const { return m_lineText; }
    // Why the last record was skipped, in English.
    QString Problem() const { return m_problem; }

private:
    // Reads one record from m_position; false with m_problem set when it
    // breaks the format or a limit.
    bool ReadRecord();
    bool ReadQuoted(QByteArray& field);
    bool ReadUnquoted(QByteArray& field);
    bool Fail(const char* problem);
    // Moves past the end of the physical line the failed record started on.
    void SkipDamagedLine();
    void SetLineText(qsizetype lineEnd);

    QByteArrayView m_text;
    Limits m_limits;
    qsizetype m_position = 0;
    int m_line = 1; // physical line at m_position
    qsizetype m_recordStart = 0;
    int m_recordLine = 1;
    // The first line end seen inside the current record, or -1.
    qsizetype m_firstLineEnd = -1;
    QList<QByteArray> m_fields;
    QByteArrayView m_lineText;
    QString m_problem;
};

} // namespace CsvText
