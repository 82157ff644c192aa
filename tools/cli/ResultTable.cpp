#include "ResultTable.h"

#include "CliOutput.h"
#include "ServiceLogOptions.h"
#include "TerminalText.h"

#include <QJsonObject>
#include <QVector>

namespace result_table {

QString text(const QStringList &header, const QList<QStringList> &rows)
{
    QVector<int> widths(header.size(), 0);
    // Cells hold what modules, images and log files say: their control
    // characters are shown, never sent to the terminal.
    QList<QStringList> all{header};
    for (const QStringList &row : rows) {
        QStringList shown;
        for (const QString &cell : row)
            shown << cli_output::module_text(cell);
        all << shown;
    }
    // On a terminal no line is wider than it: the first column (the port)
    // is shortened in the middle, and what the last ones do not fit is cut.
    const int columns = cli_output::table_columns();
    if (columns > 0)
        for (QStringList &row : all)
            if (!row.isEmpty())
                row[0] = terminal_text::shortened_in_middle(row.at(0), qMax(12, columns / 4));
    for (const QStringList &row : all)
        for (int column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = qMax(widths[column], terminal_text::width(row.at(column)));
    QString table;
    for (const QStringList &row : all) {
        QString line;
        for (int column = 0; column < widths.size(); ++column)
            line += terminal_text::padded(row.value(column), widths[column] + 2);
        // No trailing blanks, whichever cells are empty.
        while (line.endsWith(' '))
            line.chop(1);
        table += (columns > 0 ? terminal_text::cut(line, columns - 1) : line) + '\n';
    }
    return table;
}

QString summary(const QList<ServiceLogEntry> &entries)
{
    QList<QStringList> rows;
    for (const ServiceLogEntry &entry : entries)
        rows << QStringList{entry.port, entry.result_text, entry.identity, entry.model};
    return text({"PORT", "RESULT", "IDENTITY", "MODEL"}, rows).chopped(1);
}

QJsonArray json(const QList<ServiceLogEntry> &entries)
{
    QJsonArray array;
    for (const ServiceLogEntry &entry : entries) {
        QJsonObject object{{"port", entry.port},
                           {"identity", entry.identity},
                           {"model", entry.model},
                           {"before", entry.before},
                           {"after", entry.after},
                           {"result", entry.result},
                           {"result_text", entry.result_text}};
        // An update's row also names the image and what the module runs.
        if (!entry.image.isEmpty())
            object.insert("image", entry.image);
        // The key is left out rather than empty, for instance after a successful dry run, where
        // the state was cleared.
        if (!entry.module_state.isEmpty())
            object.insert("module_state", entry.module_state);
        array.append(object);
    }
    return array;
}

QString parameter_changes(const QJsonObject &before, const QJsonObject &after)
{
    QStringList changes;
    // In the order of the parameter list, whatever order the objects keep.
    for (const char *key : {"ip", "di_base", "mask", "do_base", "gateway", "ai_base", "keep_time", "ao_base"}) {
        const QJsonValue old_value = before.value(QLatin1String(key));
        const QJsonValue new_value = after.value(QLatin1String(key));
        if (old_value != new_value)
            changes << QStringLiteral("%1 %2\u2192%3")
                           .arg(QLatin1String(key), old_value.toVariant().toString(), new_value.toVariant().toString());
    }
    return changes.join(QStringLiteral(", "));
}

int first_failure(const QList<ServiceLogEntry> &entries)
{
    // The order decides, not the size of the number: results 0, 6, 3 give 6.
    for (const ServiceLogEntry &entry : entries)
        if (entry.result != 0)
            return entry.result;
    return 0;
}

void log_all(const QString &path, const QList<ServiceLogEntry> &entries)
{
    ServiceLog log(path);
    // The entry is a copy, so stamping the run id leaves the caller's list unchanged.
    for (ServiceLogEntry entry : entries) {
        entry.run = service_log_options::run_id();
        log.append(entry);
    }
}

}  // namespace result_table
