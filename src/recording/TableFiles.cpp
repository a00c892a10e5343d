/*
 * Picks a table file's format from the extension of the last path component (.xml, .csv, or text
 * for anything else) and sends saving and loading to that format's reader or writer. Loading reads
 * the whole file into memory first and parses only when the read succeeded. readWholeFile refuses
 * folders and files that are not regular, so a device cannot be read without end.
 */
#include "recording/TableFiles.h"

#include "recording/FileScanning.h"
#include "support/ShownText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool FileScanning::readWholeFile(const QString &path, QByteArray &bytes, QString *error)
{
    // Every failure message names the path in native separators, passed through
    // ShownText::escaped.
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = QString(u"Could not read "_qs
                             + ShownText::escaped(QDir::toNativeSeparators(path), 4096) + u": "_qs
                             + reason);
        return false;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return failed(u"it is a folder"_qs);
    // A device or a pipe may never end (/dev/zero): only a file of known size is read whole.
    if (info.exists() && !info.isFile())
        return failed(u"it is not a regular file"_qs);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    bytes = file.readAll();
    // A read error after opening still fails, even though some bytes may already be in bytes.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    return true;
}

namespace {

// Only the last component has an extension: "dir.xml/data" is a text file.
bool hasExtension(const QString &path, QStringView extension)
{
    // With no slash, slash is -1 and name is the whole path. For example "a.tar.xml" gives ".xml",
    // and "dir.xml/data" gives "data", which has no dot.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The match is case-sensitive, so "DATA.XML" is treated as a text file.
    return dot >= 0 && name.mid(dot) == extension;
}

} // namespace

bool TableFiles::isXmlName(const QString &path)
{
    return hasExtension(path, u".xml");
}

bool TableFiles::isCsvName(const QString &path)
{
    return hasExtension(path, u".csv");
}

bool TableFiles::save(const ReadingTable &table, const QString &path, QString *error)
{
    // XML is checked first; a name that is neither .xml nor .csv is saved as text.
    if (isXmlName(path))
        return saveXml(table, path, error);
    return isCsvName(path) ? saveCsv(table, path, error) : saveText(table, path, error);
}

bool TableFiles::load(ReadingTable &table, const QString &path, QString *error)
{
    if (isXmlName(path))
        return loadXml(table, path, error);
    return isCsvName(path) ? loadCsv(table, path, error) : loadText(table, path, error);
}

bool TableFiles::loadText(ReadingTable &table, const QString &path, QString *error)
{
    QByteArray bytes;
    // The && stops at a failed read, so the parser never sees a partly read file, and error keeps
    // the read's reason.
    return FileScanning::readWholeFile(path, bytes, error) && readText(table, bytes, error);
}

bool TableFiles::loadXml(ReadingTable &table, const QString &path, QString *error)
{
    QByteArray bytes;
    return FileScanning::readWholeFile(path, bytes, error) && readXml(table, bytes, error);
}
