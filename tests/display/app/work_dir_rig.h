#pragma once
// A working directory for tests that run the display program's session
// against the real server: a runtime directory of the test's own (its
// channels and presence meet no other test's), the shipped Master.cd and a
// tavrel.Cfg with the given text. VNA_SOURCE_DIR must be defined.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline bool PrepareWorkDir(const QTemporaryDir& dir, const QByteArray& config) {
    QDir(dir.path()).mkdir("runtime");
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.filePath("runtime").toLocal8Bit());
    QFile::copy(VNA_SOURCE_DIR "/data/Master.cd", dir.filePath("Master.cd"));
    QFile cfg(dir.filePath("tavrel.Cfg"));
    return cfg.open(QIODevice::WriteOnly) && cfg.write(config) == config.size();
}
