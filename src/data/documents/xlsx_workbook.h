#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// A workbook of one sheet ("Sheet1") of text cells: a title row in bold at
// size 10, then plain rows. Every cell is written as a string, so a text
// that starts with "=" stays text and never becomes a formula.
//
// The package is written through QuaZip. libxlsxwriter cannot serve here:
// it and QuaZip both export minizip's zip functions (zipOpen3, ...), and in
// one process libxlsxwriter's calls land in QuaZip's variant and crash.
// The rows are kept here and written in one go by `saveInto`, which may run
// on a worker thread.
class XlsxWorkbook {
public:
    void setTitles(QStringList titles) { m_titles = std::move(titles); }
    void appendRow(QStringList cells) { m_rows.append(std::move(cells)); }
    void reserve(qsizetype rows) { m_rows.reserve(rows); }
    // The title row in bold (the default) or plain like every other cell.
    void setBoldTitles(bool bold) { m_boldTitles = bold; }

    const QStringList &titles() const { return m_titles; }
    const QList<QStringList> &rows() const { return m_rows; }

    // Writes the workbook to a new temporary file in `folder` and renames it
    // to `fileName`, or to "name (1).xlsx", "name (2).xlsx", ... while that
    // name is taken: an existing file is never replaced, and a failure
    // leaves no file behind. Returns the path written. Throws a
    // TextException with a readable text on any failure.
    QString saveInto(const QString &folder, const QString &fileName) const;

    // "name.xlsx" with " (n)" before the extension; n 0 gives the name itself.
    static QString numberedName(const QString &fileName, int n);

    // Runs `build` and saveInto on a worker thread, so a big list never
    // freezes the window; gives the path written. Throws a TextException
    // with a readable text when building or writing fails.
    static QCoro::Task<QString> buildAndSave(std::function<XlsxWorkbook()> build, QString folder, QString fileName);

private:
    QStringList m_titles;
    QList<QStringList> m_rows;
    bool m_boldTitles = true;
};
