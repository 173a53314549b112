/*
 * Reads and writes whole files through Qt, returning false with a message that names the file and
 * the cause. Reading refuses a file larger than maxBytes, judged both by its reported size and by
 * what was actually read. Writing goes through QSaveFile, so the target is replaced only after the
 * full content was written, flushed and committed.
 */
#include "display/calib/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

bool ReadWholeFile(const std::string& fileName, std::string& content, std::string& error,
                   std::size_t maxBytes) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Cannot open " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    // The reported size is checked first, so an oversized file is refused before any read.
    if (static_cast<std::size_t>(file.size()) > maxBytes) {
        error = "File " + fileName + " is too large to be read";
        return false;
    }
    // One byte past the limit is asked for, so a file that grew after the size check is caught:
    // with a limit of 100, getting 101 bytes fails.
    const QByteArray data = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError || static_cast<std::size_t>(data.size()) > maxBytes) {
        error = "Cannot read " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    content.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view content,
                         std::string& error) {
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "Cannot write " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    const qint64 n = file.write(content.data(), static_cast<qint64>(content.size()));
    if (n != static_cast<qint64>(content.size())) {
        error = "Cannot write " + fileName + ": " + file.errorString().toStdString();
        // Cancelling keeps commit from replacing the target, which stays as it was.
        file.cancelWriting();
        return false;
    }
    // Flushed here: Qt's commit() takes a write the system refuses at the
    // flush (a full disk) for success and puts an empty file in place.
    if (!file.flush() || !file.commit()) {
        error = "Cannot write " + fileName + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}
