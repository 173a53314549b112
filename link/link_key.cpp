/*
 * Creates and reads the file that holds the link key. MakeKeyFile draws random bytes and writes
 * them as hex into a new owner-only file. If that write fails, it removes the partial file.
 * LoadKeyFile checks, in order, existence, file type, owner, group/other permission bits, size,
 * line format and byte variety, and returns the raw key bytes. Both report failures through Say,
 * which fills `error` only when the caller passed one.
 */
#include "link/link_key.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <set>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lnk {

namespace {

// The read in LoadKeyFile takes one byte more than this, so a larger file is detected without
// reading all of it.
constexpr qint64 kMaxKeyFileSize = 4096; // a key file is some 90 bytes

void Say(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Turns Qt's permission flags into octal mode text, e.g. ReadOwner, WriteOwner and ReadGroup give
// 0640 and the text "0640".
QString Mode(QFileDevice::Permissions p) {
    int m = 0;
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto& [bit, value] : bits)
        if (p & bit)
            m |= value;
    // Field width 4, base 8, zero padding, so 0600 prints as "0600" rather than "600".
    return QStringLiteral("%1").arg(m, 4, 8, QLatin1Char('0'));
}

} // namespace

bool MakeKeyFile(const QString& path, QString* error) {
    // exists() follows links, so a link whose target is missing reads as absent; the isSymLink
    // test refuses it as well.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        Say(error, QStringLiteral("key file %1 exists already: it is not overwritten (remove it "
                                  "first if you really want a new key; both machines then need "
                                  "the new file)")
                       .arg(path));
        return false;
    }
    QByteArray key(kKeyBytes, '\0');
    // Fills 32-bit words between two pointers; kKeyBytes is 32, a multiple of 4, so 8 words fill
    // the buffer exactly.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                         reinterpret_cast<quint32*>(key.data() + key.size()));
    // The comment line, then 64 lowercase hex digits, each line ended by a newline.
    const QByteArray text = QByteArray(kKeyFileComment) + '\n' + key.toHex() + '\n';
    // NewOnly makes open fail if the file appeared after the check above, so nothing is
    // overwritten even then.
    QFile f(path);
    // Created private: the key is never readable by others, not even briefly.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        Say(error, QStringLiteral("cannot create key file %1: %2").arg(path, f.errorString()));
        return false;
    }
    // A short write or a failed flush removes the file, so no malformed key stays behind to block
    // the next MakeKeyFile.
    if (f.write(text) != text.size() || !f.flush()) {
        Say(error, QStringLiteral("cannot write key file %1: %2").arg(path, f.errorString()));
        f.close();
        QFile::remove(path);
        return false;
    }
    f.close();
    return true;
}

std::optional<QByteArray> LoadKeyFile(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        Say(error, QStringLiteral("key file %1 does not exist (make one with brindlev1 --make-key "
                                  "FILE and copy it to both machines)")
                       .arg(path));
        return std::nullopt;
    }
    if (!info.isFile()) {
        Say(error, QStringLiteral("key file %1 is not a regular file").arg(path));
        return std::nullopt;
    }
#ifdef Q_OS_UNIX
    // Compares with the real user id of the process.
    if (info.ownerId() != uint(::getuid())) {
        Say(error, QStringLiteral("key file %1 belongs to another user (%2); it must belong to the "
                                  "user who runs the program")
                       .arg(path, info.owner().isEmpty() ? QString::number(info.ownerId()) : info.owner()));
        return std::nullopt;
    }
#endif
    // Any group or other read or write bit refuses the file, e.g. 0604; execute bits are not
    // checked, so 0700 passes.
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (info.permissions() & open) {
        Say(error, QStringLiteral("key file %1 can be read or written by others (mode %2): make it "
                                  "private with: chmod 600 %1")
                       .arg(path, Mode(info.permissions())));
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Say(error, QStringLiteral("cannot read key file %1: %2").arg(path, f.errorString()));
        return std::nullopt;
    }
    // A 5000-byte file yields 4097 bytes here, which exceeds the limit and is reported as
    // malformed.
    const QByteArray text = f.read(kMaxKeyFileSize + 1);
    const QString malformed =
        QStringLiteral("key file %1 is not a link key: it must hold one line of %2 hexadecimal "
                       "digits (make a new one with brindlev1 --make-key FILE)")
            .arg(path)
            .arg(2 * kKeyBytes);
    if (text.size() > kMaxKeyFileSize) {
        Say(error, malformed);
        return std::nullopt;
    }
    QByteArray hex;
    // Lines are trimmed, so CRLF endings and indentation pass. The key line may sit anywhere among
    // comments and blank lines, but a second one is malformed.
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (!hex.isEmpty()) { // a second key line
            Say(error, malformed);
            return std::nullopt;
        }
        hex = line;
    }
    // A file with only comments leaves hex empty; all_of is then true, but the size test below
    // fails because 0 is not 64.
    const bool allHex = std::all_of(hex.begin(), hex.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (hex.size() != 2 * kKeyBytes || !allHex) {
        Say(error, malformed);
        return std::nullopt;
    }
    const QByteArray key = QByteArray::fromHex(hex);
    // A key typed by hand or zeroed is no secret: random bytes have some 30
    // different values in 32.
    const int distinct = int(std::set<char>(key.begin(), key.end()).size());
    // std::set<char> counts distinct byte values, e.g. a key repeating 8 values gives 8, below 16,
    // and is refused.
    if (distinct < kMinDistinctKeyBytes) {
        Say(error, QStringLiteral("key file %1 holds a weak key (%2 different byte values of %3, "
                                  "%4 at least are needed): make a new one with brindlev1 "
                                  "--make-key FILE")
                       .arg(path)
                       .arg(distinct)
                       .arg(kKeyBytes)
                       .arg(kMinDistinctKeyBytes));
        return std::nullopt;
    }
    return key;
}

} // namespace lnk
