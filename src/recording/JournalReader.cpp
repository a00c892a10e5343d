// The journal read back: RecordJournal::read.
#include "recording/FileScanning.h"
#include "recording/JournalFormat.h"
#include "recording/RecordJournal.h"
#include "recording/TableFiles.h"

bool RecordJournal::read(ReadingTable &table, const QString &path, QString *error)
{
    QByteArray bytes;
    if (!FileScanning::readWholeFile(path, bytes, error))
        return false;
    const auto damaged = [&](qsizetype line, const QString &reason) {
        if (error)
            *error = path + u": line "_qs + QString::number(line) + u' ' + reason;
        return false;
    };
    const QByteArrayView header = JournalFormat::Header;
    if (!bytes.startsWith(header))
        return damaged(1,
                       u"is not the journal's header: the file is no journal, or its start is "
                       "damaged"_qs);
    // Every line as the journal writes it, up to the first that is not; a last line cut short
    // (the process died while writing it) is left out.
    qsizetype sound = header.size();
    qsizetype line = 1;
    QString damage;
    for (qsizetype at = sound;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            break;
        ++line;
        damage = JournalFormat::lineDamage(QByteArrayView(bytes.constData() + at, end - at));
        if (!damage.isEmpty())
            break;
        at = sound = end + 1;
    }
    if (!TableFiles::readText(table, QByteArrayView(bytes.constData(), sound), error)) {
        if (error)
            *error = path + u": "_qs + *error;
        return false;
    }
    return damage.isEmpty() || damaged(line, damage);
}
